// The live view and replay, the three lists and the selection of a list row.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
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
#include "mappages/MapSettings.h"
#include "mappages/TransitMap.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/TransitSearch.h"
#include "tracking/NearbyRadius.h"
#include "ui/MainForm.h"
#include "ui/Messages.h"

namespace ui {

namespace {

constexpr const char* kMapTipText =
    "接着会打开地图网页,在地图里会显示凌日点的路径,在这个路径上找到合适的地点,将地图放大到最大("
    "需要准确到10米级),"
    "点击得到经纬度,按软件界面上 设置观测位置 按钮修改成这个新的位置,然后再点 凌日 "
    "按钮得到准确的凌日细节信息。"
    "可以将此网页文件通过微信等发送到手机上用浏览器打开查看, 找到合适的观测点点击定位,"
    "然后点击定位标记可以打开百度地图APP导航到标记点。文件路径如下(我的文档 文件夹下 眺穹 "
    "文件夹里) ";

} // namespace

// The previous state is recorded before stopping, so the destructor can restore it.
TimerPause::TimerPause(QTimer& timer) : timer_(timer), wasActive_(timer.isActive())
{
    timer_.stop();
}

TimerPause::~TimerPause()
{
    // Restores the state the timer had before the pause. The else-stop also undoes a start made
    // during the pause: with nested pauses, the inner one sees the timer inactive and leaves it
    // stopped, and only the outer one restarts it.
    if (wasActive_)
        timer_.start();
    else
        timer_.stop();
}

// ---------------------------------------------------------------------------------------
// Drawing

void TMainForm::SyncChart()
{
    // Maps the session's list and mode onto the chart's own values. Passes gives Passes, anything
    // IsSolar reports gives Solar, and every other kind gives Lunar.
    charts::ChartState& c = *chart;
    const view::ListKind list = session.List();
    c.listKind = list == view::ListKind::Passes ? charts::ListKind::Passes
                 : view::IsSolar(list)          ? charts::ListKind::Solar
                                                : charts::ListKind::Lunar;
    switch (session.Mode()) {
    case view::DisplayMode::Live:
        c.viewMode = charts::kRealTime;
        break;
    case view::DisplayMode::PassReplay:
        c.viewMode = charts::kForecastReplay;
        break;
    case view::DisplayMode::TransitReplay:
        // A transit replay picks the solar or lunar replay from the same IsSolar test.
        c.viewMode = view::IsSolar(list) ? charts::kSolarReplay : charts::kLunarReplay;
        break;
    }
    // Copied at every sync, so the chart always draws the session's current row.
    c.selectedRow = session.SelectedRow();
}

void TMainForm::Button4Click()
{
    // Drawn at the session's displayed instant, which is live or replay time depending on the
    // mode.
    DrawMap(session.Displayed());
}

void TMainForm::DrawMap(const orbit::DateTime& instant)
{
    // Both the drawing and the printed text use the same local value t.
    const double t = LocalValue(instant);
    const std::string text = platform::DateTimeToText(t);
    // The drawing runs inside Guarded under the name "map"; Image1 is updated whether or not it
    // finished.
    Guarded("map", [&] {
        platform::Canvas canvas(mapFrame);
        charts::DrawWorldMap(canvas, worldMap.image, mapLayers, state, t, text, chart->viewMode);
    });
    Image1->update();
}

void TMainForm::DrawPicture(const orbit::DateTime& instant, bool redrawChart)
{
    Guarded("picture", [&] {
        platform::Canvas canvas(pictureArea);
        charts::DrawPictureArea(canvas, LocalValue(instant), *chart, redrawChart);
    });
    Image2->update();
}

void TMainForm::Timer1Timer()
{
    if (windowClosing) return;
    // The predicate tells the session whether the station is at or above the horizon at t. The
    // returned frame holds the instant to draw and whether the sky needs a redraw.
    const view::Frame frame = session.Tick(NowUtc(), [this](const orbit::DateTime& t) {
        // NaN (no tracking objects, or a propagator failure) counts as below the horizon.
        return charts::StationElevation(*chart, LocalValue(t)) >= 0;
    });
    DrawMap(frame.instant);
    DrawPicture(frame.instant, frame.redrawSky);
    ShowTime();
}

void TMainForm::Button11Click()
{
    // GoLive first, so the map and the sky area are both drawn at the live instant, at scale 1.
    GoLive();
    Button4Click();
    const double t = LocalValue(session.Displayed());
    Guarded("picture", [&] {
        platform::Canvas canvas(pictureArea);
        charts::DrawSkyArea(canvas, pictureArea.Width(), pictureArea.Height(), t, 1, *chart);
    });
    Image2->update();
}

void TMainForm::Button12Click()
{
    // The timer stays paused through the dialog and the save.
    TimerPause pause(*Timer1);
    const QString suggested = QString::fromStdString(charts::SuggestedFileName(*chart));
    QString path;
    if (env_.saveFile) {
        path = env_.saveFile(suggested);
    } else {
        // The window's own save dialog is reused with the suggested name preselected; path stays
        // empty unless it is accepted with a file.
        SaveDialog1->selectFile(suggested);
        if (SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
            path = SaveDialog1->selectedFiles().front();
    }
    if (path.isEmpty()) return;
    bool saved = false;
    Guarded("save", [&] {
        saved = charts::SavePicture(*chart, pictureArea, doubleSizeCanvas,
                                    platform::PathFromUtf8(path.toStdString()));
    });
    // saved starts false, so a save that never reaches the assignment also counts as failed.
    if (!saved) Message(QString::fromUtf8("保存文件失败"));
}

// ---------------------------------------------------------------------------------------
// Lists

void TMainForm::ShowListControls(view::ListKind kind)
{
    const bool passes = kind == view::ListKind::Passes;
    const bool solar = view::IsSolar(kind);
    // The button that stays pressed marks the list shown: SpeedButton3 for passes, SpeedButton1
    // for solar, SpeedButton2 for lunar.
    QToolButton* down = passes ? SpeedButton3 : solar ? SpeedButton1 : SpeedButton2;
    down->setChecked(true);
    const char* caption = passes ? "过境列表(点击列表中相应条目右侧会显示预报详情)"
                          : solar ? "凌日列表(点击列表中相应条目右侧会显示预报详情)"
                                  : "凌月列表(点击列表中相应条目右侧会显示预报详情)";
    Label6->setText(QString::fromUtf8(caption));
    Label6->adjustSize();
    // The checkbox goes with the pass list only, and the radius label and box with every other
    // list.
    CheckBox1->setVisible(passes);
    Label17->setVisible(!passes);
    SpinEdit1->setVisible(!passes);
}

void TMainForm::BuildRadiusControls()
{
    Label17 = new QLabel(QString::fromUtf8("附近查询半径"), this);
    Label17->setObjectName("Label17");
    Label17->setGeometry(330, 443, 76, 17);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setGeometry(408, 439, 96, 22);
    // The limits come from tracking, so the box cannot hold a value outside them.
    SpinEdit1->setRange(int(tracking::kMinNearbyRadiusKm), int(tracking::kMaxNearbyRadiusKm));
    SpinEdit1->setSingleStep(50);
    SpinEdit1->setSuffix(QString::fromUtf8(" 公里"));
    SpinEdit1->setValue(int(tracking::kDefaultNearbyRadiusKm));
    // Typing a number changes the radius on Enter or leaving the box, not at every digit.
    SpinEdit1->setKeyboardTracking(false);
    SpinEdit1->setToolTip(QString::fromUtf8(
        "点此查询附近的凌日/凌月时, 列出中心线离本地多远以内的凌日凌月 (10-2000公里)"));
    Label17->setToolTip(SpinEdit1->toolTip());
    Label17->hide();
    SpinEdit1->hide();
    // A single-shot 800 ms timer that each change restarts: a burst of spin clicks gives one
    // search 800 ms after the last click.
    radiusSettle_ = new QTimer(this);
    radiusSettle_->setSingleShot(true);
    radiusSettle_->setInterval(800);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int km) { NearbyRadiusChanged(km); });
    connect(radiusSettle_, &QTimer::timeout, this, [this] { NearbyRadiusSettled(); });
}

void TMainForm::NearbyRadiusChanged(int km)
{
    // Clamped and saved at every change; only the search waits for the settle timer.
    nearbyRadiusKm_ = tracking::ClampNearbyRadius(double(km));
    // A failed write keeps the radius for this session; set.dat is not touched.
    tracking::SaveNearbyRadius(state.appFolder, nearbyRadiusKm_);
    radiusSettle_->start();
}

void TMainForm::NearbyRadiusSettled()
{
    // During a search the timer is started again, so the change is retried 800 ms later instead of
    // lost.
    if (searchRunning_) {
        radiusSettle_->start(); // after the search that is running
        return;
    }
    // Searches only when a nearby list is shown and the radius differs from the one it was
    // searched with. Going 500 → 550 → 500 within 800 ms searches nothing.
    if (view::IsNearby(session.List()) && nearbyRadiusKm_ != shownNearbyRadiusKm_)
        SearchList(session.List());
}

void TMainForm::Button6Click()
{
    SearchList(view::ListKind::Passes);
}

void TMainForm::SpeedButton3Click()
{
    // Guarded here because Button11Click would go live and redraw in the middle of a search;
    // SearchList only guards itself.
    if (searchRunning_) return;
    Button11Click();
    Button6Click();
}

void TMainForm::SpeedButton1Click()
{
    SearchList(view::ListKind::SolarTransits);
}

void TMainForm::SpeedButton2Click()
{
    SearchList(view::ListKind::LunarTransits);
}

void TMainForm::Button15Click()
{
    SearchList(view::ListKind::SolarNearby);
}

void TMainForm::Button7Click()
{
    SearchList(view::ListKind::LunarNearby);
}

void TMainForm::SearchList(view::ListKind kind)
{
    // A second call during a search returns at once.
    if (searchRunning_) return;
    // The progress dialog lets pending messages through; a second list command, a row
    // selection or a finished download arriving meanwhile must not run inside the search.
    searchRunning_ = true;
    ShowListControls(kind);
    GoLive();
    // Taken after GoLive, so every list starts at the current time.
    const orbit::DateTime start = session.Displayed();
    const auto body = view::IsSolar(kind) ? predict::TransitBody::Sun : predict::TransitBody::Moon;
    // The name under which Guarded reports a failure of this search.
    const char* what = kind == view::ListKind::Passes ? "passes"
                       : view::IsNearby(kind)         ? "nearby"
                                                      : "transits";
    predict::EventLists rows;
    lists::Grid grid;
    Guarded(what, [&] {
        // A throw here leaves grid empty, which the code below turns into an empty list.
        if (!HasObjects()) throw std::runtime_error("no element set");
        auto c = predict::ContextOf(state);
        if (kind == view::ListKind::Passes) {
            rows.passes = predict::PassSearch(c, start, predict::kSearchDays, state.onlyVisible);
            predict::AddChaserNumbers(c, rows.passes);
            grid = lists::PassListCells(c, state.zone, rows.passes, state.onlyVisible);
        } else if (view::IsNearby(kind)) {
            // Only the nearby search runs inside the progress window; passes and transits run
            // without it.
            RunWithProgress([&](predict::Progress& progress) {
                rows.nearby =
                    predict::NearbyTransits(c, body, start, predict::kSearchDays,
                                            nearbyRadiusKm_, centreLine, progress);
            });
            // Recorded only by a nearby search, and before the chaser numbers, which
            // NearbyRadiusSettled compares against.
            shownNearbyRadiusKm_ = nearbyRadiusKm_;
            predict::AddChaserNumbers(c, rows.nearby);
            grid = lists::NearbyListCells(c, state.zone, body, rows.nearby);
        } else {
            rows.transits = predict::TransitSearch(c, body, start, predict::kSearchDays);
            predict::AddChaserNumbers(c, rows.transits);
            grid = lists::TransitListCells(c, state.zone, body, rows.transits);
        }
    });
    // Cleared after Guarded returns, before the rows are shown.
    searchRunning_ = false;
    // An empty grid clears the rows, so the session and the calendar see no events. The grid then
    // shows a single empty row.
    if (grid.empty()) rows.Clear();
    session.ShowList(kind, std::move(rows));
    SyncChart();
    FillGrid(grid.empty() ? lists::Grid{lists::GridRow{}} : grid);
    // The expiry notice is skipped while recomputing_ is set.
    if (lists::IsExpired(grid) && state.tle && !recomputing_)
        ShowStatus(ElementAgeStatus((start - state.tle->Epoch()).TotalDays(), predict::kUnknown),
                   netservice::kColourRed);
    // Messages put off during the search are posted again now, in the order stored, then dropped.
    for (const auto& [message, wParam] : deferredMessages_) PostMessage(message, wParam);
    deferredMessages_.clear();
}

// ---------------------------------------------------------------------------------------
// Row selection

void TMainForm::StringGrid1Click()
{
    // currentRow is -1 with no current row, which gives r = 0, and nothing is posted.
    const int r = StringGrid1->currentRow() + 1; // the header is row 0
    if (r > 0) PostMessage(UM_ROW_SELECTED, r);
}

void TMainForm::SelectWholeRow(int r)
{
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With the grid's signals blocked, the programmatic selection fires no grid handlers during
    // selectRow.
    const QSignalBlocker block(StringGrid1);
    StringGrid1->selectRow(r - 1);
}

void TMainForm::RowSelected(int r)
{
    // Ignored during a search; r = 0 is the header.
    if (searchRunning_ || r <= 0) return;
    const int a = r - 1; // grid row r is list row r - 1
    const view::ListKind list = session.List();
    // Select decides the outcome: nothing, a jump to the nearby list, a jump to the site's
    // transits, or a replay of row a.
    switch (session.Select(a)) {
    case view::RowAction::None:
        return;
    case view::RowAction::NearbySearch:
        SearchList(view::IsSolar(list) ? view::ListKind::SolarNearby : view::ListKind::LunarNearby);
        return;
    case view::RowAction::SiteTransits:
        SearchList(view::IsSolar(list) ? view::ListKind::SolarTransits
                                       : view::ListKind::LunarTransits);
        return;
    case view::RowAction::Replay:
        break;
    }
    SyncChart();
    SelectWholeRow(r);
    ShowTime();
    // A nearby row writes its map page and returns, without the sky redraw or the map redraw
    // below.
    if (view::IsNearby(list)) {
        WriteCrossingPage(a, view::IsSolar(list));
        return;
    }
    if (list == view::ListKind::Passes) {
        // A pass shows its whole track at once, before the replay's first tick.
        const bool visible = session.Rows().passes[size_t(a)].visible;
        const double t = LocalValue(session.Displayed());
        Guarded("picture", [&] {
            platform::Canvas canvas(pictureArea);
            // The track is centred on the area with radius cx - 15, for example 185 px in a 400 px
            // wide area.
            const int W = pictureArea.Width(), H = pictureArea.Height(), cx = W / 2, cy = H / 2;
            charts::DrawSkyArea(canvas, W, H, t, 1, *chart);
            charts::DrawEventTrack(canvas, cx, cy, cx - 15, a, visible, 1, *chart);
            charts::DrawForecastTexts(canvas, W, H, a, visible, 1, *chart);
        });
        Image2->update();
    }
    // The map is redrawn at the replay's displayed instant.
    Button4Click();
}

// The page of a nearby crossing's path on the map, which a press on the picture opens.
void TMainForm::WriteCrossingPage(int index, bool solar)
{
    // index is the list row, so it reads the same nearby crossing that the session selected.
    const predict::NearbyCrossing& crossing = session.Rows().nearby[size_t(index)];
    const double time = LocalValue(crossing.time);
    const auto kind = solar ? mappages::TransitKind::Solar : mappages::TransitKind::Lunar;
    const std::string path =
        mappages::MapPagePath(DocumentsFolder().toStdString(), chart->targetName, kind, time);
    mappages::PageSettings settings = mappages::BuildPageSettings();
    settings.site = {state.siteLongitude, state.siteLatitude, state.zone};
    settings.kind = kind;
    settings.webAddress = TQ_WEB_ADDRESS;
    // Problems with the settings file are shown only when the page was saved; a save failure takes
    // precedence.
    const auto problems = mappages::ApplyMapSettingsFile(state.appFolder, settings.tiles);
    const auto result =
        mappages::WriteCrossingMap(centreLine, time, platform::PathFromUtf8(path), settings,
                                   mappages::BandsOf(crossing.chaser));
    if (result == mappages::PageResult::SaveFailed)
        Message(QString::fromUtf8(mappages::kSaveFailedMessage) + "\n" +
                QString::fromStdString(path));
    else if (!problems.empty())
        Message(QString::fromStdString(problems.front()));
    // The path is kept even when the save failed, and Image2MouseDown opens it.
    mapPagePath = path;
}

void TMainForm::Image2MouseDown()
{
    // A press does nothing unless the chart shows the page link.
    if (!chart->mapPageLinkShown) return;
    // The tip, ending with the page's path, comes before the page is opened in the browser.
    ShowTip(std::string(kMapTipText) + mapPagePath);
    OpenUrl(QUrl::fromLocalFile(QString::fromStdString(mapPagePath)));
}

} // namespace ui
