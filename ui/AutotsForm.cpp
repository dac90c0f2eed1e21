/*
 * A modal tip whose text the user can silence for good. The constructor reads the whole store file
 * into memory; IsTipSuppressed searches it for the tip's GBK bytes; SetTipText shows the text and
 * arms it for storing; Button2Click appends the armed text and rewrites the file.
 * ShowUnlessSuppressed runs these steps in order on a fresh dialog, so each call rereads the file
 * and sees texts stored by earlier tips.
 */
#include "ui/AutotsForm.h"

#include "platform/Files.h"
#include "platform/Gbk.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <optional>

namespace ui {

TAutotsForm::TAutotsForm(QWidget* parent, std::filesystem::path appFolder)
    : QDialog(parent), storePath_(appFolder / "tishin.dat")
{
    setObjectName("AutotsForm");
    setWindowTitle(QString::fromUtf8("提示"));
    setFixedSize(484, 198);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(3, 3, 478, 158);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    Memo4 = new QPlainTextEdit(Panel1);
    Memo4->setObjectName("Memo4");
    Memo4->setGeometry(10, 13, 447, 132);
    Memo4->setReadOnly(true);
    Memo4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo4->setFrameShape(QFrame::NoFrame);
    Memo4->setFocusPolicy(Qt::NoFocus);
    Memo4->setStyleSheet("QPlainTextEdit { color: blue; background: transparent; }");

    CheckBox1 = new QCheckBox(QString::fromUtf8("知道了，以后不要再提示"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(8, 168, 177, 17);

    Button2 = new QPushButton(QString::fromUtf8("确定(&Y)"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(408, 168, 73, 25);
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    // With no readable file, store_ stays empty, so no non-empty text is found in it.
    if (std::optional<std::string> bytes = platform::ReadFileBytes(storePath_))
        store_ = std::move(*bytes);
}

bool TAutotsForm::IsTipSuppressed(const std::string& utf8Text) const
{
    const std::optional<std::string> gbk = platform::Utf8ToGbk(utf8Text);
    return gbk && store_.find(*gbk) != std::string::npos;
}

void TAutotsForm::SetTipText(const std::string& utf8Text)
{
    QString shown = QString::fromStdString(utf8Text);
    // Only the displayed copy has its \r\n turned into \n. The GBK bytes are made from the
    // unchanged text, so suppression matches the text exactly as the caller passed it.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo4->setPlainText(shown);
    const std::optional<std::string> gbk = platform::Utf8ToGbk(utf8Text);
    // A text that cannot be suppressed must not leave an earlier one armed.
    currentText_ = gbk && gbk->size() <= kMaxTipBytes ? *gbk : std::string();
}

void TAutotsForm::Button2Click()
{
    // An empty currentText_ (the text was too long or not GBK-encodable) stores nothing, even with
    // the box checked. Texts are joined with no separator, and a tip counts as suppressed when its
    // bytes occur anywhere in the joined store.
    if (CheckBox1->isChecked() && !currentText_.empty()) {
        store_ += currentText_;
        platform::WriteFileAtomic(storePath_, store_);
    }
    accept();
}

bool TAutotsForm::ShowUnlessSuppressed(QWidget* parent, const std::filesystem::path& appFolder,
                                       const std::string& utf8Text)
{
    // A new dialog per call reloads tishin.dat, so a text stored by an earlier tip in the same run
    // is seen here.
    TAutotsForm tip(parent, appFolder);
    if (tip.IsTipSuppressed(utf8Text)) return false;
    tip.SetTipText(utf8Text);
    tip.exec();
    return true;
}

void TAutotsForm::showEvent(QShowEvent* event)
{
    // The box is cleared on every showing, so a tick never carries over from an earlier tip.
    CheckBox1->setChecked(false);
    // Only a showing the program asks for recentres the dialog, on the parent's screen or else the
    // primary one. A spontaneous show event from the window system keeps the place the user left
    // it at.
    if (!event->spontaneous()) {
        if (QScreen* screen =
                parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

std::string StartupNoticeText()
{
    // The two paragraphs are joined by \r\n, which SetTipText turns into one newline for display
    // but keeps in the stored bytes.
    return "    进入主界面后请先点 设置观测位置 按钮,设置你所在的位置。不同位置观测的情况不同。\r\n"
           "    本软件完全免费,保存的预报图不做修改可以用于发布到网络上等各种用途不需经作者同意。";
}

} // namespace ui
