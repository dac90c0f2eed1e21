/*
 * Builds the upgrade dialog's fixed layout and fills its labels and notice text from plain
 * strings, from a notice decision, or from a version number for the must-upgrade form. Whether the
 * form is forced is kept only as Label5's visibility, and Forced() reads it back. The two
 * postponing buttons record a Choice and accept the dialog. The page button opens upgradePage_
 * through the openUrl member and then shows the address through showMessage. Both of those are
 * public std::function members with defaults set here, so a caller can replace them after
 * construction.
 */
#include "ui/SjForm.h"
#include "ui/Controls.h"

#include "netservice/UpgradeNotice.h"
#include "tracking/TrackingState.h"

#include <QDesktopServices>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace ui {

TSjForm::TSjForm(QWidget* parent)
    : QDialog(parent),
      // Known before any notice arrives, so the start-up gate's form can open the page too.
      upgradePage_("http://" + tracking::BuiltInDataHost() + "/sjxz.htm")
{
    setObjectName("SjForm");
    setWindowTitle(QString::fromUtf8("升级通知"));
    setFixedSize(379, 271);

    // Both helpers place widgets on this dialog, and every button gets the same 169 by 25 size.
    auto label = [this](const char* name, int x, int y, const char* text) {
        return PlaceLabel(this, name, x, y, text);
    };
    auto button = [this](const char* name, int x, int y, const char* text) {
        return PlaceButton(this, name, x, y, 169, 25, text);
    };

    Label6 = label("Label6", 8, 14, "当前版本号：");
    Label3 = label("Label3", 80, 14, "");
    Label5 = label("Label5", 152, 14, "版本太老必须升级否则软件无法使用");
    // adjustSize runs after the style change so the label's size fits the bold text; the label
    // stays hidden until a forced SetNotice.
    Label5->setStyleSheet("QLabel { color: red; font-weight: bold; }");
    Label5->adjustSize();
    Label5->hide();
    Label1 = label("Label1", 8, 38, "最新版本号：");
    Label4 = label("Label4", 80, 38, "");
    Label2 = label("Label2", 8, 62, "升级内容：");

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(16, 80, 353, 113);
    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet("QPlainTextEdit { color: blue; }");

    Button1 = button("Button1", 104, 209, "访问升级网页");
    Button2 = button("Button2", 16, 241, "不再提示这次升级");
    Button3 = button("Button3", 192, 241, "下次提示");

    showMessage = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), text);
    };
    openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TSjForm::SetNotice(const std::string& currentVersion, const std::string& latestVersion,
                        const std::string& noticeText, bool forced)
{
    // Each version label is resized after its text changes, so a longer version string is not
    // clipped.
    Label3->setText(QString::fromStdString(currentVersion));
    Label3->adjustSize();
    Label4->setText(QString::fromStdString(latestVersion));
    Label4->adjustSize();
    Memo1->setPlainText(QString::fromStdString(noticeText));
    // Forced() reads this visibility back, and in the forced form the only ways out are the page
    // button and closing the window, which leaves choice_ unchanged.
    Label5->setVisible(forced);
    Button2->setEnabled(!forced);
    Button3->setEnabled(!forced);
}

void TSjForm::SetNotice(const netservice::UpgradeNoticeDecision& decision)
{
    SetNotice(decision.currentVersionText, decision.latestText, decision.noticeText,
              decision.forced);
    // An empty page in the decision keeps the address already held, either the built-in default or
    // one set by SetUpgradePage.
    if (!decision.upgradePage.empty()) upgradePage_ = decision.upgradePage;
}

void TSjForm::SetMustUpgrade(int latestVersion, const std::string& noticeText)
{
    // Both versions are shown as decimal text, for example a latestVersion of 305 becomes "305".
    SetNotice(std::to_string(tracking::programVersion), std::to_string(latestVersion), noticeText,
              true);
}

bool TSjForm::Forced() const
{
    // isHidden rather than isVisible, so the answer is right even before the dialog has been
    // shown.
    return !Label5->isHidden();
}

void TSjForm::Button1Click()
{
    // openUrl's result is not checked, so the address is always shown as well.
    openUrl(QString::fromStdString(upgradePage_));
    showMessage(QString::fromUtf8("如果网页没有自动打开,请在浏览器地址栏里手工输入下面网页访问 ") +
                QString::fromStdString(upgradePage_));
}

void TSjForm::Button2Click()
{
    // Both postponing buttons accept the dialog, so the caller tells them apart only by Choice().
    choice_ = DontRemind;
    accept();
}

void TSjForm::Button3Click()
{
    choice_ = RemindNextTime;
    accept();
}

} // namespace ui
