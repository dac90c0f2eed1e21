// The window's side of fresh elements beside the data-server download: importing an element
// file (the "导入" button or a file dropped on the window), taking what the public source
// sent, and showing how old the elements in use are.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "netservice/ElementSets.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/TransitStrip.h"
#include "tracking/Settings.h"
#include "ui/Controls.h"
#include "ui/MainForm.h"
#include "ui/Messages.h"

namespace ui {

namespace {

constexpr double kStaleDays = 3.0; // the age shows in red, and the status line says so once

// Files dropped on the window go to the import; anything else is left to the window.
class ElementDropFilter : public QObject {
public:
    ElementDropFilter(TMainForm* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != form_) return false;
        if (event->type() == QEvent::DragEnter) {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (LocalFile(e->mimeData()).isEmpty()) return false;
            e->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            const QString path = LocalFile(e->mimeData());
            if (path.isEmpty()) return false;
            e->acceptProposedAction();
            // After the drop has finished: the import may show a message.
            QTimer::singleShot(0, form_, [form = form_, path] { form->ImportElementFile(path); });
            return true;
        }
        return false;
    }

private:
    static QString LocalFile(const QMimeData* data)
    {
        if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
        const QUrl url = data->urls().front();
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    TMainForm* form_;
};

} // namespace

void TMainForm::BuildImportControls()
{
    // In the gap between "手动刷新" and "使用说明": no other control moves.
    Button16 = PlaceButton(this, "Button16", 925, 16, 40, 25, "导入");
    Button16->setToolTip(QString::fromUtf8("从文件导入轨道参数(两行或三行格式,可含多颗卫星),也可把文件拖到窗口上"));
    connect(Button16, &QPushButton::clicked, this, [this] { Button16Click(); });
    // Above the download button's top edge, right of the element date.
    Label16 = PlaceLabel(this, "Label16", 0, 3, "");
    QFont small = Label11->font();
    small.setPointSize(9);
    Label16->setFont(small);
    setAcceptDrops(true);
    installEventFilter(new ElementDropFilter(this));
}

void TMainForm::Button16Click()
{
    QString path;
    if (env_.openElementFile) {
        path = env_.openElementFile();
    } else {
        path = QFileDialog::getOpenFileName(this, QString::fromUtf8("导入轨道参数"), {},
                                            QString::fromUtf8("轨道参数 (*.tle *.txt *.3le *.2le);;所有文件 (*)"));
    }
    if (!path.isEmpty()) ImportElementFile(path);
}

bool TMainForm::ImportElementFile(const QString& path)
{
    const std::filesystem::path file = platform::PathFromUtf8(path.toStdString());
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::optional<std::string> text;
    if (!ec && size <= netservice::kMaxElementFile) text = platform::ReadFileBytes(file);
    if (!text) {
        ShowStatus(ec || size <= netservice::kMaxElementFile
                       ? "无法读取文件" + path.toStdString()
                       : "文件太大,不是轨道参数文件:" + path.toStdString(),
                   netservice::kColourRed);
        return false;
    }
    auto updates = netservice::ImportElements(state.elementList, *text);
    const bool any = !updates.empty();
    ApplyElementUpdates(std::move(updates));
    return any;
}

void TMainForm::ApplyElementUpdates(std::vector<netservice::TargetUpdate> updates)
{
    const netservice::SaveOutcome saved = netservice::SaveUpdatedElements(
        state.elementList, updates, &tracking::TryLoadTarget, state.appFolder / "kjz.dat");
    if (saved.changed) {
        TimerPause pause(*Timer1);
        state.elementList = saved.list;
        // Every updated record loaded on a scratch state, so the current one loads here too.
        if (tracking::LoadTarget(state, state.elementList, state.currentTarget) == 1) {
            ShowElementDate();
            tracking::SaveSettings(state);
            RebuildTrackingObjects();
            PostMessage(UM_RECOMPUTE);
        }
        RefreshTargetNames();
    }
    const auto status = netservice::UpdateStatusText(updates, saved.changed && !saved.saved,
                                                     state.zone.OffsetAt(NowUtc()), NowUtc());
    ShowStatus(status.text, status.colour);
    ShowElementAge();
}

void TMainForm::ShowElementAge()
{
    if (!Label16) return;
    // Read from the element lines: at start-up the propagator is not built yet.
    std::optional<orbit::DateTime> epoch;
    double speed = predict::kUnknown;
    try {
        orbit::SGP4 sgp4(orbit::Tle("", state.tleLine1, state.tleLine2));
        epoch = sgp4.Elements().epoch;
        speed = predict::StationSpeedKmPerS(sgp4, *epoch);
    } catch (const std::exception&) {
    }
    if (!epoch) {
        Label16->clear();
        Label16->setToolTip({});
        return;
    }
    const double days = (NowUtc() - *epoch).TotalDays();
    const QString text = days < 1.0
                             ? QString::fromUtf8("(不到1天)")
                             : QString::fromStdString("(" + predict::AgeDaysText(days) + "前)");
    Label16->setText(text);
    Label16->setToolTip(QString::fromStdString(predict::AgeToolTip(speed)));
    Label16->setStyleSheet(days > kStaleDays ? "color: #ff0000;" : "color: #000000;");
    Label16->adjustSize();
    Label16->move(Label11->x() + Label11->width() + 2, 3);
    if (days > kStaleDays && !staleNoticeShown_) {
        staleNoticeShown_ = true;
        ShowStatus(ElementAgeStatus(days, speed), netservice::kColourRed);
    }
}

std::string ElementAgeStatus(double ageDays, double speedKmPerS)
{
    if (predict::Expired(ageDays)) return predict::ExpiredStatusText(ageDays);
    return predict::AgeSentence(ageDays, speedKmPerS) + ",请点手动刷新或导入新的轨道参数";
}

} // namespace ui
