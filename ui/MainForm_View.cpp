// The live view and replay, the three lists and the selection of a list row.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "buildconfig.h"
#include "charts/EarthMap.h"
#include "charts/ForecastPicture.h"
#include "charts/SkyDrawing.h"
#include "charts/TransitView.h"
#include "mappages/MapPagePath.h"
#include "mappages/TransitMap.h"
#include "platform/FrameworkDate.h"
#include "platform/Text.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/TransitSearch.h"
#include "ui/MainForm.h"
#include "ui/Messages.h"

namespace ui {

namespace {

constexpr double kFiveSecondsDays = 0.00005787037037037037;
constexpr double kHundredthSecondDays = 1.1574074074074074e-7;

constexpr const char* kNearbySolarQuery = "点此查询附近的凌日";
constexpr const char* kNearbyLunarQuery = "点此查询附近的凌月";

constexpr const char* kMapTipText =
    "接着会打开地图网页,在地图里会显示凌日点的路径,在这个路径上找到合适的地点,将地图放大到最大("
    "需要准确到10米级),"
    "点击得到经纬度,按软件界面上 设置观测位置 按钮修改成这个新的位置,然后再点 凌日 "
    "按钮得到准确的凌日细节信息。"
    "可以将此网页文件通过微信等发送到手机上用浏览器打开查看, 找到合适的观测点点击定位,"
    "然后点击定位标记可以打开百度地图APP导航到标记点。文件路径如下(我的文档 文件夹下 眺穹 "
    "文件夹里) ";

} // namespace

TimerPause::TimerPause(QTimer& timer) : timer_(timer), wasActive_(timer.isActive())
{
    timer_.stop();
}

TimerPause::~TimerPause()
{
    if (wasActive_)
        timer_.start();
    else
        timer_.stop();
}

// ---------------------------------------------------------------------------------------
// Drawing

void TMainForm::Button4Click()
{
    const double t = Edit1Time();
    const std::string text = Edit1->text().toStdString();
    Guarded("map", [&] {
        platform::Canvas canvas(mapFrame);
        charts::DrawWorldMap(canvas, worldMap.image, mapLayers, state, t, text, chart->viewMode);
    });
    Image1->update();
}

void TMainForm::DrawPicture(double t, bool redrawChart)
{
    Guarded("picture", [&] {
        platform::Canvas canvas(pictureArea);
        charts::DrawPictureArea(canvas, t, *chart, redrawChart);
    });
    Image2->update();
}

void TMainForm::Timer1Timer()
{
    if (windowClosing) return;
    charts::ChartState& c = *chart;
    switch (c.viewMode) {
    case charts::kRealTime: {
        const double t = Now();
        SetEdit1(t);
        Button4Click();
        bool redraw = false;
        // NaN (no tracking objects, or a propagator failure) counts as below the horizon.
        if (charts::StationElevation(c, t) >= 0) {
            redraw = true;
        } else {
            ++idleTicks;
            if (lastTickMode != c.viewMode) idleTicks = 60;
            if (idleTicks >= 60) {
                redraw = true;
                idleTicks = 0;
            }
        }
        DrawPicture(t, redraw);
        break;
    }
    case charts::kForecastReplay: {
        double t = Edit1Time() + kFiveSecondsDays;
        SetEdit1(t);
        Button4Click();
        DrawPicture(t, true);
        if (const predict::EventRecord* row = c.Row(c.selectedRow)) {
            if (row->visibleFlag) {
                if (t >= row->endTime) t = row->startTime;
            } else if (t >= row->setTime) {
                t = row->riseTime;
            }
            SetEdit1(t);
        }
        break;
    }
    case charts::kSolarReplay:
    case charts::kLunarReplay: {
        c.replayTime += kHundredthSecondDays;
        SetEdit1(c.replayTime);
        Button4Click();
        DrawPicture(c.replayTime, true);
        if (const predict::EventRecord* row = c.Row(c.selectedRow);
            row && c.replayTime >= row->endTime) {
            c.replayTime = row->startTime;
            SetEdit1(c.replayTime);
        }
        break;
    }
    default:
        break;
    }
    lastTickMode = c.viewMode;
}

void TMainForm::Button11Click()
{
    chart->viewMode = charts::kRealTime;
    chart->selectedRow = -1;
    SetEdit1Now();
    Button4Click();
    const double t = Edit1Time();
    Guarded("picture", [&] {
        platform::Canvas canvas(pictureArea);
        charts::DrawSkyArea(canvas, pictureArea.Width(), pictureArea.Height(), t, 1, *chart);
    });
    Image2->update();
}

void TMainForm::Button12Click()
{
    TimerPause pause(*Timer1);
    const QString suggested = QString::fromStdString(charts::SuggestedFileName(*chart));
    QString path;
    if (env_.saveFile) {
        path = env_.saveFile(suggested);
    } else {
        SaveDialog1->selectFile(suggested);
        if (SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
            path = SaveDialog1->selectedFiles().front();
    }
    if (path.isEmpty()) return;
    bool saved = false;
    Guarded("save", [&] {
        saved = charts::SavePicture(*chart, pictureArea, doubleSizeCanvas,
                                    std::filesystem::path(path.toStdString()));
    });
    if (!saved) Message(QString::fromUtf8("保存文件失败"));
}

// ---------------------------------------------------------------------------------------
// Lists

void TMainForm::SetListMode(charts::ListKind kind)
{
    chart->listKind = kind;
    QToolButton* down = kind == charts::ListKind::Passes  ? SpeedButton3
                        : kind == charts::ListKind::Solar ? SpeedButton1
                                                          : SpeedButton2;
    down->setChecked(true);
    const char* caption =
        kind == charts::ListKind::Passes ? "过境列表(点击列表中相应条目右侧会显示预报详情)"
        : kind == charts::ListKind::Solar ? "凌日列表(点击列表中相应条目右侧会显示预报详情)"
                                          : "凌月列表(点击列表中相应条目右侧会显示预报详情)";
    Label6->setText(QString::fromUtf8(caption));
    Label6->adjustSize();
    CheckBox1->setVisible(kind == charts::ListKind::Passes);
}

void TMainForm::Button6Click()
{
    if (searchRunning_) return;
    const double start = Edit1Time();
    eventList.Clear();
    const bool onlyVisible = CheckBox1->isChecked();
    predict::Grid grid;
    Guarded("passes", [&] {
        if (!HasObjects()) throw std::runtime_error("no element set");
        auto c = predict::ContextOf(state);
        predict::PassSearch(c, start, eventList, onlyVisible);
        grid = predict::PassListCells(c, eventList, onlyVisible);
    });
    if (grid.empty()) eventList.Clear();
    FillGrid(grid.empty() ? predict::Grid{predict::GridRow{}} : grid);
}

void TMainForm::SpeedButton3Click()
{
    if (searchRunning_) return;
    SetListMode(charts::ListKind::Passes);
    Button11Click();
    Button6Click();
}

void TMainForm::SpeedButton1Click()
{
    TransitList(true);
}

void TMainForm::SpeedButton2Click()
{
    TransitList(false);
}

void TMainForm::TransitList(bool solar)
{
    if (searchRunning_) return;
    SetListMode(solar ? charts::ListKind::Solar : charts::ListKind::Lunar);
    SetEdit1Now();
    chart->viewMode = charts::kRealTime;
    chart->selectedRow = -1;
    const double start = Edit1Time();
    const auto body = solar ? predict::TransitBody::Sun : predict::TransitBody::Moon;
    eventList.Clear();
    predict::Grid grid;
    Guarded("transits", [&] {
        if (!HasObjects()) throw std::runtime_error("no element set");
        auto c = predict::ContextOf(state);
        predict::TransitSearch(c, body, start, eventList);
        grid = predict::TransitListCells(c, body, eventList);
    });
    if (grid.empty()) eventList.Clear();
    FillGrid(grid.empty() ? predict::Grid{predict::GridRow{}} : grid);
}

void TMainForm::Button15Click()
{
    NearbyList(true);
}

void TMainForm::Button7Click()
{
    NearbyList(false);
}

void TMainForm::NearbyList(bool solar)
{
    if (searchRunning_) return;
    // The progress dialog lets pending messages through; a second list command, a row
    // selection or a finished download arriving meanwhile must not run inside this search.
    searchRunning_ = true;
    SetEdit1Now();
    const double start = Edit1Time();
    const auto body = solar ? predict::TransitBody::Sun : predict::TransitBody::Moon;
    eventList.Clear();
    predict::Grid grid;
    Guarded("nearby", [&] {
        if (!HasObjects()) throw std::runtime_error("no element set");
        auto c = predict::ContextOf(state);
        RunWithProgress([&](predict::Progress& progress) {
            predict::NearbyTransits(c, body, start, predict::kSearchDays, predict::kNearbyRadiusKm,
                                    centreLine, eventList, progress);
        });
        grid = predict::NearbyListCells(c, body, eventList);
    });
    searchRunning_ = false;
    if (grid.empty()) eventList.Clear();
    FillGrid(grid.empty() ? predict::Grid{predict::GridRow{}} : grid);
    for (const auto& [message, wParam] : deferredMessages_) PostMessage(message, wParam);
    deferredMessages_.clear();
}

// ---------------------------------------------------------------------------------------
// Row selection

void TMainForm::StringGrid1Click()
{
    const int r = StringGrid1->currentRow() + 1; // the header is row 0
    if (r > 0) PostMessage(UM_ROW_SELECTED, r);
}

void TMainForm::SelectWholeRow(int r)
{
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QSignalBlocker block(StringGrid1);
    StringGrid1->selectRow(r - 1);
}

void TMainForm::RowSelected(int r)
{
    if (searchRunning_ || r <= 0) return;
    const int a = r - 1;
    const int n = eventList.count;
    switch (chart->listKind) {
    case charts::ListKind::Passes: {
        if (a >= n) return;
        SelectWholeRow(r);
        chart->viewMode = charts::kForecastReplay;
        chart->selectedRow = a;
        const predict::EventRecord& row = eventList.records[size_t(a)];
        const double t = row.visibleFlag ? row.startTime : row.riseTime;
        Guarded("picture", [&] {
            platform::Canvas canvas(pictureArea);
            const int W = pictureArea.Width(), H = pictureArea.Height(), cx = W / 2, cy = H / 2;
            charts::DrawSkyArea(canvas, W, H, t, 1, *chart);
            charts::DrawEventTrack(canvas, cx, cy, cx - 15, a, row.visibleFlag, 1, *chart);
            charts::DrawForecastTexts(canvas, W, H, a, row.visibleFlag, 1, *chart);
        });
        Image2->update();
        SetEdit1(t);
        Button4Click();
        break;
    }
    case charts::ListKind::Solar:
        SelectTransitRow(r, true);
        break;
    case charts::ListKind::Lunar:
        SelectTransitRow(r, false);
        break;
    }
}

void TMainForm::SelectTransitRow(int r, bool solar)
{
    const int a = r - 1;
    const int n = eventList.count;
    const std::string query = solar ? kNearbySolarQuery : kNearbyLunarQuery;
    const bool ownList = GridText(n + 1, 1) == query;
    if (a == n) {
        if (ownList) {
            chart->viewMode = charts::kRealTime;
            SetEdit1Now();
            NearbyList(solar);
        } else {
            TransitList(solar);
        }
        return;
    }
    if (a > n) return;
    SelectWholeRow(r);
    const predict::EventRecord& row = eventList.records[size_t(a)];
    if (ownList) {
        chart->viewMode = solar ? charts::kSolarReplay : charts::kLunarReplay;
        chart->selectedRow = a;
        chart->replayTime = row.startTime;
        SetEdit1(chart->replayTime);
        Button4Click();
        return;
    }
    // A crossing of the nearby list: replay it from the row's centre-line point and write
    // the page of its path on the map.
    chart->viewMode = charts::kForecastReplay;
    chart->selectedRow = a;
    SetEdit1(row.riseTime);
    const auto kind = solar ? mappages::TransitKind::Solar : mappages::TransitKind::Lunar;
    const std::string path =
        mappages::MapPagePath(DocumentsFolder().toStdString(),
                              ComboBox1->currentText().toStdString(), kind, row.peakTime);
    // The grid's date and time name the crossing; a lunar row's " 白天" suffix would not read
    // back as a time, so the row's own instant stands in then (it is the same second).
    const auto shown = platform::TextToDateTime(GridText(r, 0) + " " + GridText(r, 1));
    const double time = shown ? *shown : row.peakTime;
    const mappages::MapSite site{state.siteLongitude, state.siteLatitude};
    const auto result = mappages::WriteTransitMap(
        centreLine, site, solar ? "附近的凌日" : "附近的凌月", time, path, kind, TQ_WEB_ADDRESS);
    if (result == mappages::PageResult::SaveFailed)
        Message(QString::fromUtf8(mappages::kSaveFailedMessage));
    mapPagePath = path;
}

void TMainForm::Image2MouseDown()
{
    if (!chart->mapPageLinkShown) return;
    ShowTip(std::string(kMapTipText) + mapPagePath);
    OpenUrl(QUrl::fromLocalFile(QString::fromStdString(mapPagePath)));
}

} // namespace ui
