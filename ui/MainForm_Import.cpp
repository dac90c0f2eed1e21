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
#include <QToolButton>
#include <QUrl>

#include <algorithm>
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
// The automatic refresh: a set older than this is refreshed at start, and the window asks
// again as often while it runs. The public source's two-hour wait per target still holds.
constexpr double kRefreshAgeHours = 12.0;
constexpr int kRefreshEveryMs = 12 * 3600 * 1000;
// How often the window looks whether another process saved kjz.dat. The file is a few
// kilobytes: its bytes are compared, which a coarse file clock or an equal size cannot fool.
constexpr int kElementWatchMs = 2000;

std::string FileStamp(const std::filesystem::path& file)
{
    return platform::ReadFileBytes(file).value_or(std::string());
}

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
    auto updates = netservice::ImportElements(state.elementList, *text, NowUtc());
    const bool any = !updates.empty();
    ApplyElementUpdates(std::move(updates));
    return any;
}

void TMainForm::ApplyElementUpdates(std::vector<netservice::TargetUpdate> updates)
{
    const std::filesystem::path file = state.appFolder / "kjz.dat";
    const netservice::SaveOutcome saved = netservice::SaveUpdatedElements(
        state.elementList, updates, &tracking::TryLoadTarget, file, NowUtc());
    // The saved list is kjz.dat as read again under its lock: what another process saved
    // meanwhile comes in with this run's sets.
    if (saved.list != state.elementList) AdoptElementList(saved.list);
    elementStamp_ = FileStamp(file);
    const auto status = netservice::UpdateStatusText(updates, saved.changed && !saved.saved,
                                                     state.zone.OffsetAt(NowUtc()), NowUtc());
    ShowStatus(status.text, status.colour);
    ShowElementAge();
}

void TMainForm::AdoptElementList(const std::vector<std::string>& list)
{
    TimerPause pause(*Timer1);
    // The target in use stays chosen when the list moved it: found by its name.
    const std::vector<std::string> oldNames = tracking::TargetNames(state.elementList);
    const std::vector<std::string> newNames = tracking::TargetNames(list);
    int index = state.currentTarget < int(newNames.size()) ? state.currentTarget : 0;
    if (size_t(state.currentTarget) < oldNames.size()) {
        const auto at =
            std::find(newNames.begin(), newNames.end(), oldNames[size_t(state.currentTarget)]);
        if (at != newNames.end()) index = int(at - newNames.begin());
    }
    // Every record saved loaded on a scratch state; a list left broken by hand is not taken.
    if (tracking::TryLoadTarget(list, index) != 1 || tracking::LoadTarget(state, list, index) != 1)
        return;
    state.elementList = list;
    state.currentTarget = index;
    RefreshTargetNames();
    SpeedButton1->setEnabled(state.transitButtonsEnabled);
    SpeedButton2->setEnabled(state.transitButtonsEnabled);
    ShowElementDate();
    tracking::SaveSettings(state);
    RebuildTrackingObjects();
    PostMessage(UM_RECOMPUTE);
}

void TMainForm::StartAutomaticRefresh()
{
    if (!RefreshTimer) {
        RefreshTimer = new QTimer(this);
        RefreshTimer->setObjectName("RefreshTimer");
        RefreshTimer->setInterval(kRefreshEveryMs);
        connect(RefreshTimer, &QTimer::timeout, this, [this] { AutomaticRefreshDue(); });
        RefreshTimer->start();
        elementWatch_ = new QTimer(this);
        elementWatch_->setInterval(kElementWatchMs);
        connect(elementWatch_, &QTimer::timeout, this, [this] { ReloadChangedElements(); });
        elementWatch_->start();
        elementStamp_ = FileStamp(state.appFolder / "kjz.dat");
    }
    AutomaticRefreshDue();
}

void TMainForm::AutomaticRefreshDue()
{
    if (windowClosing || !state.autoUpdate || downloadRunning_) return;
    if (ElementsWantRefresh()) StartElementDownload();
}

bool TMainForm::ElementsWantRefresh()
{
    std::optional<orbit::DateTime> epoch;
    try {
        epoch = orbit::Tle("", state.tleLine1, state.tleLine2).Epoch();
    } catch (const std::exception&) {
        return true;
    }
    const double hours = (NowUtc() - *epoch).TotalDays() * 24.0;
    // Dated far ahead of the clock counts as broken: any fresh set replaces it.
    return hours > kRefreshAgeHours || hours < -24.0 * netservice::kMaxDaysAhead;
}

void TMainForm::ReloadChangedElements()
{
    if (windowClosing || searchRunning_ || downloadRunning_) return;
    const std::filesystem::path file = state.appFolder / "kjz.dat";
    const std::string stamp = FileStamp(file);
    if (stamp == elementStamp_) return;
    elementStamp_ = stamp;
    const auto lines = platform::ReadLines(file, true);
    if (!lines || *lines == state.elementList) return;
    const std::vector<std::string> before = state.elementList;
    AdoptElementList(*lines);
    if (state.elementList != before) {
        ShowStatus("轨道参数文件kjz.dat已被另一个程序更新,已重新载入", netservice::kColourGreen);
        ShowElementAge();
    }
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
    // Dated after the clock: said as such, never as "less than a day".
    const bool ahead = days <= -1.0;
    const QString text = ahead ? QString::fromUtf8("(比现在晚%1天)").arg(int(std::floor(-days)))
                         : days < 1.0
                             ? QString::fromUtf8("(不到1天)")
                             : QString::fromStdString("(" + predict::AgeDaysText(days) + "前)");
    Label16->setText(text);
    Label16->setToolTip(QString::fromStdString(predict::AgeToolTip(speed)));
    Label16->setStyleSheet(days > kStaleDays || ahead ? "color: #ff0000;" : "color: #000000;");
    Label16->adjustSize();
    Label16->move(Label11->x() + Label11->width() + 2, 3);
    if (-days > netservice::kMaxDaysAhead && !staleNoticeShown_) {
        staleNoticeShown_ = true;
        ShowStatus("轨道参数的历元比本机时钟晚" + std::to_string(int(std::floor(-days))) +
                       "天,不可信,请点手动刷新或导入新的轨道参数",
                   netservice::kColourRed);
    }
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
