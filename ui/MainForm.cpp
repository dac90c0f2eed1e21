/*
 * Builds and drives the main tracking window: labels and buttons at fixed positions, a map view
 * and a picture view over two bitmaps, and a pass list grid. The constructor sizes the bitmaps,
 * binds the chart state to the tracking state, the sky and the session rows, builds the controls
 * and runs FormCreate. FormCreate loads the start-up state, fills the controls and loads the map
 * and star data. After that, work flows through posted messages: the first activation posts a
 * recompute and an automatic update, and HandleMessage queues all but the busy message while a
 * nearby search runs. Tracking failures are caught by Guarded and reported once per element set
 * through Message. An injected environment can replace Message, the clock, the browser and the
 * folders.
 */
#include "ui/MainForm.h"
#include "tracking/LocalTime.h"
#include "ui/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <array>
#include <chrono>
#include <cmath>

#include "buildconfig.h"
#include "charts/ForecastPicture.h"
#include "charts/SkyDrawing.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "tracking/NearbyRadius.h"
#include "tracking/Settings.h"
#include "tracking/Startup.h"
#include "ui/Messages.h"

namespace ui {

namespace {

// Left edge of the picture view. FormCreate adds the picture width and an 8-pixel margin to it to
// get the window width.
constexpr int kImage2Left = 749;
// Window height, both before and after FormCreate narrows the width.
constexpr int kClientHeight = 723;

// The list's designed column widths; the last column, the chaser's line, fits its texts.
constexpr std::array<int, lists::kGridColumns> kColumnWidths = {85, 276, 94, 95, 85, 64, 120};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Faces as the designer asked for them, then the system's Chinese fonts.
QFont FontOf(const char* face, int pixels)
{
    // Sizes are set in pixels to match the fixed pixel layout. The designer's face comes first,
    // with the Chinese faces as fallbacks.
    QFont f;
    QStringList families{QString::fromUtf8(face)};
    for (const char* cjk : platform::ChineseFontFaces()) families.append(QString::fromUtf8(cjk));
    f.setFamilies(families);
    f.setPixelSize(pixels);
    return f;
}

} // namespace

BitmapView::BitmapView(const platform::Bitmap32& bitmap, QWidget* parent)
    : QWidget(parent), bitmap_(bitmap)
{
    // Every paint covers the whole widget, with white or the bitmap, so the background need not be
    // erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BitmapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (bitmap_.Empty()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // ScanLine clears the fourth bytes the canvas may have left, so the memory is plain RGB32.
    const auto* bits = reinterpret_cast<const uchar*>(bitmap_.ScanLine(0));
    const QImage image(bits, bitmap_.Width(), bitmap_.Height(), qsizetype(bitmap_.Width()) * 4,
                       QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
}

void BitmapView::mousePressEvent(QMouseEvent*)
{
    // Any button press emits pressed; the position and the button are not used.
    emit pressed();
}

TMainForm::TMainForm(MainFormEnvironment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      env_(std::move(environment))
{
    // The bitmaps get their sizes before BuildControls makes the views over them. chart is bound
    // to state, sky and the session rows before FormCreate fills them.
    mapFrame.SetSize(charts::kMapWidth, charts::kMapHeight);
    pictureArea.SetSize(charts::kPictureWidth, charts::kPictureHeight);
    chart = std::make_unique<charts::ChartState>(state, sky);
    chart->events = &session.Rows();
    receiver_ = std::make_unique<WorkerReceiverGuard>(this);
    BuildControls();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::BuildControls()
{
    setObjectName("MainForm");
    // An empty web address leaves only the program name and version in the title.
    const std::string web = TQ_WEB_ADDRESS;
    setWindowTitle(QString::fromUtf8("眺穹之空间站追踪 " TQ_VERSION) +
                   (web.empty() ? QString() : "  " + Q(web)));
    setFont(FontOf("MS Sans Serif", 11));
    const QFont labelFont = FontOf("宋体", 13);
    const QFont checkFont = FontOf("宋体", 12);

    // PlaceLabel sized the label with the default font, so it is sized again after the font is
    // set.
    auto label = [&](QLabel*& member, const char* name, int x, int y, const char* text) {
        member = PlaceLabel(this, name, x, y, text);
        member->setFont(labelFont);
        member->adjustSize();
    };
    auto button = [&](QPushButton*& member, const char* name, int x, int y, int w, int h,
                      const char* text) { member = PlaceButton(this, name, x, y, w, h, text); };
    // Checkable tool buttons in one row at y 440, each 57 by 20.
    auto speedButton = [&](QToolButton*& member, const char* name, int x, const char* text) {
        member = new QToolButton(this);
        member->setObjectName(name);
        member->setText(QString::fromUtf8(text));
        member->setCheckable(true);
        member->setGeometry(x, 440, 57, 20);
    };

    label(Label13, "Label13", 8, 4, "城市");
    label(Label1, "Label1", 8, 20, "经度:");
    label(Label3, "Label3", 48, 20, "");
    label(Label2, "Label2", 8, 35, "纬度:");
    label(Label4, "Label4", 48, 35, "");
    label(Label14, "Label14", 8, 50, "海拔:");
    label(Label15, "Label15", 48, 50, "");
    button(Button10, "Button10", 144, 16, 105, 25, "设置观测位置");
    label(Label8, "Label8", 272, 12, "时区:");
    label(Label9, "Label9", 312, 12, "");
    label(Label5, "Label5", 272, 36, "时间:");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Edit1->setGeometry(312, 32, 113, 21);
    button(Button11, "Button11", 432, 16, 73, 25, "实时");
    label(Label7, "Label7", 520, 20, "目标:");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(560, 16, 105, 21);
    ComboBox1->addItem(QString::fromUtf8("中国空间站"));
    label(Label10, "Label10", 680, 4, "参数更新日期:");
    label(Label11, "Label11", 768, 4, "");
    CheckBox2 = new QCheckBox(QString::fromUtf8("自动更新轨道参数"), this);
    CheckBox2->setObjectName("CheckBox2");
    CheckBox2->setFont(checkFont);
    CheckBox2->setGeometry(680, 22, 129, 17);
    label(Label12, "Label12", 680, 44, "");
    button(Button14, "Button14", 848, 16, 73, 25, "手动刷新");
    button(Button8, "Button8", 968, 16, 89, 25, "使用说明");
    button(Button12, "Button12", 1064, 16, 89, 25, "保存预报图");
    button(Button13, "Button13", 1160, 16, 89, 25, "关于");
    BuildImportControls();

    Image1 = new BitmapView(mapFrame, this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 64, charts::kMapWidth, charts::kMapHeight);
    Image2 = new BitmapView(pictureArea, this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(kImage2Left, 64, charts::kPictureWidth, charts::kPictureHeight);

    label(Label6, "Label6", 0, 444, "过境列表(点击列表中相应条目右侧会显示预报详情)");
    CheckBox1 = new QCheckBox(QString::fromUtf8("只显示可见过境"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setFont(checkFont);
    CheckBox1->setGeometry(320, 440, 113, 17);
    CheckBox1->setChecked(true);
    BuildRadiusControls();
    speedButton(SpeedButton3, "SpeedButton3", 552, "过境");
    speedButton(SpeedButton1, "SpeedButton1", 616, "凌日");
    speedButton(SpeedButton2, "SpeedButton2", 680, "凌月");
    // The exclusive group makes the three list kinds act as radio buttons; clicking the button
    // that is already down keeps it down.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QToolButton* b : {SpeedButton3, SpeedButton1, SpeedButton2}) group->addButton(b);
    SpeedButton3->setChecked(true);

    // The list's row 0 lives in the horizontal header items, so list row r is table row r-1 (see
    // GridText and FillGrid). The table starts with one data row.
    StringGrid1 = new QTableWidget(1, int(lists::kGridColumns), this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setGeometry(0, 464, 745, 257);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGrid1->horizontalHeader()->setStretchLastSection(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setWordWrap(false);
    for (int c = 0; c < int(lists::kGridColumns); ++c) {
        StringGrid1->setColumnWidth(c, kColumnWidths[size_t(c)]);
        StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    }
    BuildCalendarMenu();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // A one-second tick for Timer1Timer; it is not started here.
    Timer1->setInterval(1000);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix("jpg");
    SaveDialog1->setNameFilter("*.jpg");
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // Pictures go to the pictures folder, never beside the program.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Falls back to the home folder when the pictures folder does not exist.
    SaveDialog1->setDirectory(QDir(pictures).exists() ? pictures : QDir::homePath());

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    connect(Button13, &QPushButton::clicked, this, [this] { Button13Click(); });
    connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    // clicked, not toggled: loading the settings sets the boxes without running the handlers.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    // activated passes the chosen index. Programmatic changes made with setCurrentIndex do not
    // reach ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ComboBox1Change(index); });
    connect(StringGrid1, &QTableWidget::cellClicked, this,
            [this](int, int) { StringGrid1Click(); });
    connect(Image2, &BitmapView::pressed, this, [this] { Image2MouseDown(); });

    setFixedSize(1028, kClientHeight); // as designed; FormCreate narrows it to the picture area
}

// ---------------------------------------------------------------------------------------
// Start-up

bool TMainForm::FormCreate()
{
    // An empty appFolder in the environment means the folder of the running program.
    state.appFolder =
        env_.appFolder.empty()
            ? platform::PathFromUtf8(QCoreApplication::applicationDirPath().toStdString())
            : env_.appFolder;
    state.shareFolder = env_.shareFolder;
    // The window is narrowed to end 8 pixels past the picture view.
    setFixedSize(kImage2Left + charts::kPictureWidth + 8, kClientHeight);
    state.elementSource.clear();

    const tracking::StartupResult startup = tracking::LoadStartupState(state, true);
    // A missing file, unreadable elements and a required upgrade each set exitRequested_ with code
    // 0 and return before any control is filled; FormActivate then does nothing.
    switch (startup.outcome) {
    case tracking::StartupOutcome::FileMissing:
    case tracking::StartupOutcome::ElementsUnreadable:
        Message(Q(startup.message));
        exitRequested_ = true;
        exitCode_ = 0;
        return false;
    case tracking::StartupOutcome::MustUpgrade:
        ShowForcedUpgradeAtStartup(startup.notice.latestVersion, startup.notice.text);
        exitRequested_ = true;
        exitCode_ = 0;
        return false;
    case tracking::StartupOutcome::Ready:
        break;
    }
    // Reached only on Ready. The target list comes from the loaded elements, and the first target
    // is chosen.
    RefreshTargetNames();
    ComboBox1->setCurrentIndex(0);
    state.currentTarget = 0;
    SpeedButton1->setEnabled(state.transitButtonsEnabled);
    SpeedButton2->setEnabled(state.transitButtonsEnabled);
    noticeFetchResult = 0;
    noticeBuffer.reset();
    windowClosing = false;

    ShowStartupNotice();

    SyncChart();

    // The boxes are set without their click handlers, so loading neither saves nor recomputes.
    CheckBox2->setChecked(state.autoUpdate);
    CheckBox1->setChecked(state.onlyVisible);
    nearbyRadiusKm_ = tracking::LoadNearbyRadius(state.appFolder);
    {
        // The blocker keeps setting the saved radius from running the spin box's value handler.
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setValue(int(std::lround(nearbyRadiusKm_)));
    }
    // A data host from the environment replaces the loaded one, and its default request line
    // replaces the loaded request line.
    if (!env_.dataHost.empty()) {
        state.dataHost = env_.dataHost;
        state.requestLine = netservice::DefaultRequestLine(env_.dataHost);
    }

    ShowSiteLabels(platform::FloatToText(state.siteAltitude));
    ShowElementDate();

    downloadResult = 0;
    // The zone label shows the standard offset and adds the daylight mark when daylight saving is
    // in force at this moment.
    QString zone = Q(orbit::OffsetText(state.zone.StandardOffset()));
    if (state.zone.DaylightAt(NowUtc())) zone += QString::fromUtf8(" 夏令时");
    Label9->setText(zone);
    Label9->adjustSize();

    // The displayed time becomes now before the tracking objects are built.
    GoLive();
    RebuildTrackingObjects();

    worldMap = charts::LoadWorldMap(tracking::DataFile(state, "e.jpg"));
    // A map that fails to decode is reported, and start-up goes on.
    if (!worldMap.decoded) Message("error1");
    aboutPicture = charts::MakeAboutPicture();
    chart->aboutPicture = &aboutPicture;

    // A catalogue that fails to load is emptied before the sky chart is built from it.
    if (!charts::LoadStarCatalog(tracking::DataFile(state, "xs.dat"), catalog))
        catalog.records.clear();
    sky = charts::BuildSkyChart(tracking::DataFile(state, "xzcn.dat"),
                                tracking::DataFile(state, "zx.dat"), catalog);
    chart->catalog = &catalog;
    return true;
}

void TMainForm::FormActivate()
{
    // Runs once. Later activations, and any activation after a failed start, do nothing. Both
    // showEvent and WindowActivate call it, so whichever comes first starts the work.
    if (!firstActivation_ || exitRequested_) return;
    firstActivation_ = false;
    GoLive();
    // Posted rather than handled at once, so the recompute and the update run from the event loop.
    PostMessage(UM_RECOMPUTE);
    PostMessage(UM_AUTO_UPDATE);
}

void TMainForm::FormClose()
{
    windowClosing = true;
    Timer1->stop();
}

void TMainForm::FormDestroy()
{
    // The tick is stopped before the tracking objects are freed.
    if (Timer1) Timer1->stop();
    tracking::FreeTrackingObjects(state);
}

bool TMainForm::event(QEvent* e)
{
    // Posted messages arrive as a custom event type and are handled here without reaching
    // QWidget::event.
    if (e->type() == MessageEventType()) {
        const auto* m = static_cast<MessageEvent*>(e);
        HandleMessage(m->message(), m->wParam());
        return true;
    }
    // Activation is passed on to QWidget as well.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(e);
}

void TMainForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Without a window manager a shown window may never be activated; the first showing
    // starts the work all the same.
    FormActivate();
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

// ---------------------------------------------------------------------------------------
// Messages

void TMainForm::PostMessage(int message, long long wParam)
{
    PostMessageTo(this, message, wParam);
}

void TMainForm::SendMessage(int message, long long wParam)
{
    HandleMessage(message, wParam);
}

void TMainForm::HandleMessage(int message, long long wParam)
{
    // The nearby search lets messages through while it holds the tracking objects and fills
    // the list; what would rebuild, recompute or open a dialog waits until it is done.
    if (searchRunning_ && message != UM_DOWNLOAD_BUSY) {
        // Queued messages keep their order and their wParam.
        deferredMessages_.emplace_back(message, wParam);
        return;
    }
    switch (message) {
    case UM_RECOMPUTE:
        RecomputeMessage();
        break;
    case UM_DOWNLOAD_DONE:
        ShowDownloadOutcome();
        break;
    case UM_DOWNLOAD_BUSY:
        DownloadBusyMessage();
        break;
    case UM_AUTO_UPDATE:
        AutoUpdateMessage();
        break;
    case UM_NOTICE_RECEIVED:
        NoticeReceivedMessage();
        break;
    case UM_ROW_SELECTED:
        RowSelected(int(wParam));
        break;
    default:
        break;
    }
}

void TMainForm::RecomputeMessage()
{
    // A recompute first goes live (Button11Click) and then rebuilds the list (Button6Click). The
    // notice fetch starts each time while noticeFetchResult is not 1.
    Button11Click();
    // The list made after a start or an update leaves the status line to what that said.
    recomputing_ = true;
    Button6Click();
    recomputing_ = false;
    Timer1->start();
    if (noticeFetchResult != 1) StartNoticeFetch();
}

void TMainForm::AutoUpdateMessage()
{
    StartAutomaticRefresh();
}

void TMainForm::DownloadBusyMessage()
{
    // The manual refresh button is disabled here and not re-enabled by this handler.
    Button14->setEnabled(false);
    const auto s = netservice::DownloadBusyText();
    ShowStatus(s.text, s.colour);
}

// ---------------------------------------------------------------------------------------
// Small handlers

void TMainForm::Button5Click()
{
    Timer1->start();
}

void TMainForm::Button8Click()
{
    // The manual ships with the program, so it opens offline.
    const std::filesystem::path manual = tracking::DataFile(state, "help/index.html");
    std::error_code ec;
    // A missing manual is reported with its full path, and nothing is opened.
    if (!std::filesystem::is_regular_file(manual, ec)) {
        Message(QString::fromUtf8("找不到使用说明 ") + Q(platform::PathToUtf8(manual)) +
                QString::fromUtf8(",请重新安装软件"));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(Q(platform::PathToUtf8(manual)));
    // When no browser opens, the address is shown percent-encoded so it can be typed or pasted.
    if (!OpenUrl(url))
        Message(QString::fromUtf8("没能打开浏览器,请在浏览器地址栏里输入 ") +
                url.toString(QUrl::FullyEncoded));
}

void TMainForm::Button14Click()
{
    StartElementDownload();
}

void TMainForm::CheckBox1Click()
{
    state.onlyVisible = CheckBox1->isChecked();
    // The list is recomputed with the new filter before the settings are saved.
    SendMessage(UM_RECOMPUTE);
    tracking::SaveSettings(state);
}

void TMainForm::CheckBox2Click()
{
    state.autoUpdate = CheckBox2->isChecked();
    // Ticking the box starts a download at once unless one is running; unticking starts nothing.
    if (state.autoUpdate && !downloadRunning_) StartElementDownload();
    tracking::SaveSettings(state);
}

void TMainForm::ComboBox1Change(int index)
{
    // Choosing the target that is already loaded, or no item, does nothing.
    if (index == state.currentTarget || index < 0) return;
    TimerPause pause(*Timer1);
    // A result of zero or less leaves the earlier target and its tracking objects in place.
    if (tracking::LoadTarget(state, state.elementList, index) <= 0) {
        Message(QString::fromUtf8(tracking::kLoadTargetFailedMessage));
        // The chooser keeps naming the target that is still loaded.
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(state.currentTarget);
        return;
    }
    SpeedButton1->setEnabled(state.transitButtonsEnabled);
    SpeedButton2->setEnabled(state.transitButtonsEnabled);
    ShowElementDate();
    // currentTarget changes only after a successful load, which is why a failed choice can put the
    // combo box back to it.
    state.currentTarget = index;
    const std::vector<std::string> names = tracking::TargetNames(state.elementList);
    chart->targetName = size_t(index) < names.size() ? names[size_t(index)] : std::string();
    RebuildTrackingObjects();
    SendMessage(UM_RECOMPUTE);
}

void TMainForm::Button10Click()
{
    TimerPause pause(*Timer1);
    // Nothing changes when the dialog was cancelled.
    if (!RunPositionDialog()) return;
    // The altitude label shows the text as typed, while FormCreate shows the saved number
    // formatted.
    ShowSiteLabels(altitudeText_);
    RebuildTrackingObjects();
    tracking::SaveSettings(state);
    SendMessage(UM_RECOMPUTE);
}

// ---------------------------------------------------------------------------------------
// Helpers

void TMainForm::ShowSiteLabels(const std::string& altitudeText)
{
    Label3->setText(Q(platform::FloatToText(state.siteLongitude)));
    Label4->setText(Q(platform::FloatToText(state.siteLatitude)));
    Label13->setText(Q(state.siteCity));
    Label15->setText(Q(altitudeText) + QString::fromUtf8("千米"));
    for (QLabel* l : {Label3, Label4, Label13, Label15}) l->adjustSize();
}

void TMainForm::ShowStatus(const std::string& text, uint32_t colour)
{
    Label12->setText(Q(text));
    // Only the low 24 bits are used, as six hex digits: 0xFF becomes #0000ff.
    Label12->setStyleSheet(QString("color: #%1;").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
    Label12->adjustSize();
}

void TMainForm::ShowElementDate()
{
    chart->elementDateText = platform::DateToText(state.elementDate);
    Label11->setText(Q(chart->elementDateText));
    Label11->adjustSize();
    ShowElementAge();
}

void TMainForm::ShowTime()
{
    Edit1->setText(Q(platform::DateTimeToText(LocalValue(session.Displayed()))));
}

void TMainForm::GoLive()
{
    session.GoLive(NowUtc());
    SyncChart();
    ShowTime();
}

orbit::DateTime TMainForm::NowUtc()
{
    // With an injected clock, the chart's now is also set from it; the system clock path leaves
    // chart->now unchanged.
    if (env_.now) {
        const orbit::DateTime now = env_.now();
        chart->now = LocalValue(now);
        return now;
    }
    using namespace std::chrono;
    // Microseconds since 1970 are added to the 1970 epoch to give the current UTC date-time.
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return orbit::DateTime(1970, 1, 1) + orbit::Duration(us);
}

double TMainForm::LocalValue(const orbit::DateTime& utc) const
{
    return tracking::UtcToLocal(utc, state.zone);
}

orbit::DateTime TMainForm::UtcOf(double localValue) const
{
    return tracking::LocalToUtc(localValue, state.zone);
}

void TMainForm::RefreshTargetNames()
{
    const std::vector<std::string> names = tracking::TargetNames(state.elementList);
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const std::string& name : names) ComboBox1->addItem(Q(name));
    // The stored target is clamped into the new list. With no names the index is 0 and the chart's
    // target name is empty.
    const int index = std::clamp(state.currentTarget, 0, std::max(0, int(names.size()) - 1));
    ComboBox1->setCurrentIndex(index);
    chart->targetName = names.empty() ? std::string() : names[size_t(index)];
}

bool TMainForm::HasObjects() const
{
    return tracking::HasTrackingObjects(state);
}

bool TMainForm::RebuildTrackingObjects()
{
    tracking::FreeTrackingObjects(state);
    lastFailure_.clear(); // new elements: their failures are news again
    // A site off the globe (set.dat edited by hand, say) or elements a year or more from
    // now give lists without meaning: none are computed, and the user is told why.
    trackingProblem_ = tracking::SiteProblemMessage(state);
    if (trackingProblem_.empty()) {
        // A build that throws returns false at once, with Guarded's message in place of the status
        // line.
        if (!Guarded("build", [this] { tracking::BuildTrackingObjects(state); })) return false;
        trackingProblem_ = tracking::ElementAgeProblemMessage(state, NowUtc());
        if (trackingProblem_.empty()) return true;
        // Objects built from elements too far from now are freed again, so none stay in use.
        tracking::FreeTrackingObjects(state);
    }
    ShowStatus(trackingProblem_, netservice::kColourRed);
    // Recording the reason already told as the last failure keeps Guarded from telling it again.
    lastFailure_ = trackingProblem_;
    Message(Q(trackingProblem_));
    return false;
}

bool TMainForm::Guarded(const char* what, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        // A tick repeats every second; a failure is reported once per element set.
        // Without tracking objects for a known reason, that reason was told already.
        const std::string key =
            trackingProblem_.empty() ? std::string(what) + e.what() : trackingProblem_;
        // With no known problem the key is the step name followed by the exception text, so a new
        // step or a new text is reported again.
        if (key != lastFailure_) {
            lastFailure_ = key;
            Message(QString::fromUtf8(
                        "当前轨道参数无法计算空间站位置,请点 手动刷新 按钮获取最新轨道参数。(") +
                    QString::fromUtf8(e.what()) + ")");
        }
        return false;
    }
}

void TMainForm::Message(const QString& text)
{
    if (env_.showMessage) {
        env_.showMessage(text);
        return;
    }
    // The box is parented to the window only when the window is visible, so messages raised during
    // FormCreate stand alone.
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.exec();
}

bool TMainForm::OpenUrl(const QUrl& url)
{
    if (env_.openUrl) return env_.openUrl(url);
    return QDesktopServices::openUrl(url);
}

QString TMainForm::DocumentsFolder() const
{
    if (!env_.documentsFolder.isEmpty()) return env_.documentsFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform names no documents folder.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

std::string TMainForm::NoticeModulus() const
{
    return env_.noticeModulus.empty() ? std::string(TQ_NOTICE_MODULUS) : env_.noticeModulus;
}

std::string TMainForm::GridText(int row, int column) const
{
    // Row 0 reads the header item, and row r reads table row r-1. Out-of-range columns and missing
    // items give an empty string.
    if (column < 0 || column >= StringGrid1->columnCount()) return {};
    const QTableWidgetItem* item =
        row == 0 ? StringGrid1->horizontalHeaderItem(column) : StringGrid1->item(row - 1, column);
    return item ? item->text().toStdString() : std::string();
}

int TMainForm::GridRowCount() const
{
    // One more than the table's rows, counting the header.
    return StringGrid1->rowCount() + 1;
}

void TMainForm::FillGrid(const lists::Grid& grid)
{
    StringGrid1->clearContents();
    // A grid with only a header, or none, still leaves one empty table row.
    StringGrid1->setRowCount(std::max<int>(1, int(grid.size()) - 1));
    constexpr int kLast = int(lists::kGridColumns) - 1;
    for (size_t r = 0; r < grid.size(); ++r) {
        // The chaser's line also shows over the whole row, for when it is scrolled away.
        const QString tip = r == 0 ? QString() : Q(grid[r][size_t(kLast)]);
        for (int c = 0; c <= kLast; ++c) {
            auto* item = new QTableWidgetItem(Q(grid[r][size_t(c)]));
            if (r == 0) {
                // The flag column's header turns red when IsExpired judges the list expired.
                if (c == int(lists::kFlagColumn) && lists::IsExpired(grid))
                    item->setForeground(QColor(0xff, 0, 0));
                StringGrid1->setHorizontalHeaderItem(c, item);
            } else {
                item->setToolTip(tip);
                StringGrid1->setItem(int(r) - 1, c, item);
            }
        }
    }
    // The pass list keeps the designed widths. A transit list's columns fit their texts and
    // its empty ones give their room, so that its last column, the chaser's line, shows
    // without scrolling; the last column is as wide as its longest text.
    const bool fit = session.List() != view::ListKind::Passes;
    // A column counts as empty when every row, header included, is empty there. A transit list
    // hides such columns and fits the others to their text; the pass list shows every column at
    // its designed width.
    for (int c = 0; c < kLast; ++c) {
        bool empty = true;
        for (const lists::GridRow& row : grid) empty = empty && row[size_t(c)].empty();
        StringGrid1->setColumnHidden(c, fit && empty);
        if (fit && !empty)
            StringGrid1->resizeColumnToContents(c);
        else
            StringGrid1->setColumnWidth(c, kColumnWidths[size_t(c)]);
    }
    // The last column always fits its longest text, whatever the list kind.
    StringGrid1->resizeColumnToContents(kLast);
}

} // namespace ui
