// The main window driven as a user would, headless on Qt's offscreen platform: start-up,
// the first activation, the three lists, replays, the nearby search with its map page, the
// element download and the upgrade notice. Each test runs in a folder of its own holding
// copies of the data files, with the clock fixed at a moment with a known solar transit.
#include "buildconfig.h"
#include "charts/ChartState.h"
#include "charts/ForecastPicture.h"
#include "mappages/PageText.h"
#include "mappages/TransitMap.h"
#include "netservice/ElementDownload.h"
#include "netservice/UpgradeNotice.h"
#include "orbit/DateTime.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/ElementAge.h"
#include "predict/TransitStrip.h"
#include "server/Publish.h"
#include "tests/netservice/LoopbackServer.h"
#include "tests/ui/WindowTest.h"
#include "tracking/LocalTime.h"
#include "tracking/Startup.h"
#include "tracking/TrackingState.h"
#include "ui/AutotsForm.h"
#include "ui/InputjwdForm.h"
#include "ui/MainForm.h"
#include "ui/Messages.h"
#include "ui/SjForm.h"
#include "view/ViewSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using windowtest::WaitFor;

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// Lets posted messages run.
void Pump()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Plays the user of the next modal dialog: inspects it, then closes it.
void HandleNextModal(std::function<void(QWidget*)> inspect)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, inspect = std::move(inspect)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        poll->stop();
        poll->deleteLater();
        inspect(modal);
        modal->close();
    });
    poll->start(5);
}

const std::string kTestKeyPath =
    std::string(TQ_FIXTURE_DIR) + "/../netservice/testonly_notice_key.pem";

const server::RsaKey& TestKey()
{
    static const server::RsaKey key =
        server::ReadRsaPrivateKey(platform::ReadFileBytes(kTestKeyPath).value_or(""));
    return key;
}

// The station's record of the shipped element file: the tests count targets from one.
std::vector<std::string> ElementFileLines()
{
    auto lines = platform::ReadLines(fs::path(TQ_DATA_DIR) / "kjz.dat", true).value();
    lines.resize(7);
    return lines;
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowtest::EnsureApplication();
        docs = root / "home" / "Documents"; // a new account's: not there yet
        ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", ElementFileLines(), true));
        // Xining: a solar transit on 2026-09-21 at 02:59:30 UTC with the committed elements.
        const auto lines = ElementFileLines();
        ASSERT_TRUE(platform::WriteLinesAtomic(app / "set.dat",
                                               {"101.76792", "36.63887", "46283", lines[3],
                                                lines[4], "0", "1", "西宁", "localhost",
                                                "GET http://localhost/kjz.txt HTTP/1.1", "", "0"},
                                               true));
        zone = orbit::Zone::Host();
        clock = orbit::DateTime(2026, 9, 21, 2, 50, 0);
    }
    void TearDown() override
    {
        form.reset();
        Pump();
    }

    ui::MainFormEnvironment Environment()
    {
        ui::MainFormEnvironment env = account.QuietEnvironment(docs);
        env.showMessage = [this](const QString& text) { messages.push_back(text.toStdString()); };
        env.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        env.showTip = [this](const std::string& text) { tips.push_back(text); };
        env.saveFile = [this](const QString&) { return QString::fromStdString(savePath.string()); };
        env.now = [this] { return clock; };
        env.fetchNotice = [this] {
            ++noticeFetches;
            return noticeReply;
        };
        env.fetchElements = [this] {
            ++elementFetches;
            return elementReply;
        };
        return env;
    }

    void Start() { form = std::make_unique<ui::TMainForm>(Environment()); }

    // Start and show; the first activation computes the pass list and starts the timer.
    void StartShown()
    {
        Start();
        ASSERT_FALSE(form->ExitRequested());
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->Timer1->isActive(); }));
        Pump();
    }

    // Clicks grid row r (row 0 is the header) and lets the posted selection run.
    void ClickRow(int r)
    {
        form->StringGrid1->setCurrentCell(r - 1, 1);
        form->StringGrid1Click();
        Pump();
    }

    charts::ChartState& Chart() { return *form->chart; }
    view::ViewSession& Session() { return form->session; }
    std::string Edit1() { return form->Edit1->text().toStdString(); }
    std::string Shown(const orbit::DateTime& utc)
    {
        return platform::DateTimeToText(tracking::UtcToLocal(utc, zone));
    }
    orbit::DateTime Utc(double local) { return tracking::LocalToUtc(local, zone); }
    std::string Status() { return form->Label12->text().toStdString(); }
    double Local(int y, int mo, int d, int h, int mi, int s)
    {
        return tracking::UtcToLocal(orbit::DateTime(y, mo, d, h, mi, s), zone);
    }

    windowtest::ScratchAccount account{"tq_mainform", TQ_DATA_DIR};
    const fs::path& root = account.root;
    const fs::path& app = account.app;
    fs::path docs, savePath;
    orbit::Zone zone;
    // Rows of the list on show (each search empties the others).
    int Rows() const
    {
        const auto& e = form->session.Rows();
        return int(e.passes.size() + e.transits.size() + e.nearby.size());
    }
    double L(const orbit::DateTime& utc) { return tracking::UtcToLocal(utc, zone); }
    orbit::DateTime clock;
    std::unique_ptr<ui::TMainForm> form;
    std::vector<std::string> messages, tips;
    std::vector<QUrl> opened;
    std::atomic<int> noticeFetches = 0; // counted on the worker threads
    std::atomic<int> elementFetches = 0;
    netservice::NoticeFetchResult noticeReply{-3, {}};
    netservice::ElementListResult elementReply{-3, {}};
};

// ---------------------------------------------------------------------------------------

// "10:59:30.55" or "8:41:59.49": a clock to the hundredth. (std::regex is left out: GCC 12
// warns inside it in the sanitizer builds.)
namespace {
bool IsClockHundredths(std::string text)
{
    for (char& c : text)
        if (c >= '0' && c <= '9') c = '9';
    return text == "9:99:99.99" || text == "99:99:99.99";
}
} // namespace

TEST_F(MainFormTest, EachMissingDataFileEndsTheStartWithItsMessage)
{
    for (const char* name : {"kjz.dat", "set.dat", "e.jpg", "xs.dat", "xzcn.dat", "zx.dat"}) {
        SCOPED_TRACE(name);
        const fs::path hidden = root / "hidden";
        fs::rename(app / name, hidden);
        messages.clear();
        Start();
        EXPECT_TRUE(form->ExitRequested());
        EXPECT_EQ(form->ExitCode(), 0);
        EXPECT_EQ(messages, std::vector<std::string>{tracking::FileMissingMessage()});
        EXPECT_FALSE(form->Timer1->isActive());
        form.reset();
        fs::rename(hidden, app / name);
    }
}

TEST_F(MainFormTest, UnreadableFirstRecordEndsTheStart)
{
    auto lines = ElementFileLines();
    lines.resize(5); // the first record lacks its publisher line
    ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", lines, true));
    Start();
    EXPECT_TRUE(form->ExitRequested());
    EXPECT_EQ(messages, std::vector<std::string>{tracking::ElementsUnreadableMessage()});
}

TEST_F(MainFormTest, CachedForcedNoticeShowsTheMustUpgradeDialogAndEndsTheStart)
{
    ASSERT_TRUE(
        platform::WriteLinesAtomic(app / "sj.dat", {"20230101", "20221112", "必须升级"}, true));
    bool sawForcedDialog = false;
    HandleNextModal([&](QWidget* w) {
        auto* sj = qobject_cast<ui::TSjForm*>(w);
        ASSERT_NE(sj, nullptr);
        sawForcedDialog = sj->Forced() && !sj->Button2->isEnabled() && !sj->Button3->isEnabled() &&
                          sj->Label4->text() == "20230101" &&
                          sj->Memo1->toPlainText() == QString::fromUtf8("必须升级");
    });
    Start();
    EXPECT_TRUE(sawForcedDialog);
    EXPECT_TRUE(form->ExitRequested());
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, FirstActivationComputesThePassListAndGoesLive)
{
    StartShown();
    EXPECT_EQ(tips, std::vector<std::string>{ui::StartupNoticeText()});
    EXPECT_TRUE(messages.empty()) << messages.front();

    // Settings and site shown; the window is fixed at the width of the picture area.
    EXPECT_EQ(form->Label3->text().toStdString(), "101.76792");
    EXPECT_EQ(form->Label4->text().toStdString(), "36.63887");
    EXPECT_EQ(form->Label13->text().toStdString(), "西宁");
    EXPECT_EQ(form->Label15->text().toStdString(), "0千米");
    EXPECT_EQ(form->Label11->text().toStdString(), "2026/9/18");
    EXPECT_EQ(form->width(), 749 + 500 + 8);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    for (const char* hidden : {"Button4", "Button5", "Button6", "Button7", "Button15"})
        EXPECT_EQ(form->findChild<QWidget*>(hidden), nullptr) << hidden;

    // Pass mode, live, list filled, the notice fetch started once.
    EXPECT_TRUE(form->SpeedButton3->isChecked());
    EXPECT_TRUE(form->CheckBox1->isVisible());
    EXPECT_EQ(form->Label6->text().toStdString(), "过境列表(点击列表中相应条目右侧会显示预报详情)");
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_EQ(Chart().viewMode, charts::kRealTime);
    EXPECT_GT(Rows(), 0);
    EXPECT_EQ(form->GridRowCount(), Rows() + 1);
    EXPECT_EQ(form->GridText(0, 0), "日期");
    EXPECT_EQ(form->GridText(0, 4), "星等");
    EXPECT_TRUE(WaitFor([&] { return noticeFetches == 1; }));
    EXPECT_TRUE(form->Button14->isEnabled()); // automatic update is off in set.dat

    // A network failure of the notice leaves it to the next recompute, which tries again.
    form->SendMessage(ui::UM_RECOMPUTE);
    EXPECT_TRUE(WaitFor([&] { return noticeFetches == 2; }));

    // A real-time tick shows the clock.
    form->Timer1Timer();
    EXPECT_EQ(Edit1(), Shown(clock));
    EXPECT_EQ(Session().Mode(), view::DisplayMode::Live);
    EXPECT_EQ(Chart().viewMode, charts::kRealTime);
}

// "使用说明" opens the manual shipped with the program as a local file (an installed program
// finds it among the shipped files), and says where it should be when it is missing.
TEST_F(MainFormTest, HelpOpensTheShippedManualOffline)
{
    const fs::path share = root / "share";
    fs::create_directories(share / "help");
    ASSERT_TRUE(platform::WriteFileAtomic(share / "help" / "index.html", "<html></html>"));
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "no manual");
        messages.clear();
        opened.clear();
        auto env = Environment();
        env.shareFolder = installed ? share : fs::path();
        form = std::make_unique<ui::TMainForm>(std::move(env));
        ASSERT_FALSE(form->ExitRequested());
        EXPECT_NE(Status(), "轨道参数状态"); // no placeholder in the status line
        form->Button8Click();
        if (installed) {
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(
                                     (share / "help" / "index.html").string())));
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("找不到使用说明"), std::string::npos);
            EXPECT_NE(messages[0].find((app / "help" / "index.html").string()), std::string::npos);
        }
        form.reset();
    }
}

TEST_F(MainFormTest, TheThreeListModes)
{
    StartShown();
    form->SpeedButton1->click();
    EXPECT_TRUE(form->SpeedButton1->isChecked());
    EXPECT_FALSE(form->SpeedButton3->isChecked());
    EXPECT_EQ(form->Label6->text().toStdString(), "凌日列表(点击列表中相应条目右侧会显示预报详情)");
    EXPECT_FALSE(form->CheckBox1->isVisible());
    ASSERT_GE(Rows(), 1);
    EXPECT_EQ(form->GridText(0, 3), "视大小");
    EXPECT_EQ(form->GridText(Rows() + 1, 1), "点此查询附近的凌日");
    // The transit over the site at 02:59:30 UTC; a transit lasts well under a second here.
    const auto& first = form->session.Rows().transits[0];
    EXPECT_NEAR(L(first.start), Local(2026, 9, 21, 2, 59, 30), 1.0 * kSecond);
    EXPECT_LT(first.end - first.start, orbit::Duration(orbit::TicksPerSecond));

    form->SpeedButton2->click();
    EXPECT_EQ(form->Label6->text().toStdString(), "凌月列表(点击列表中相应条目右侧会显示预报详情)");
    EXPECT_EQ(form->GridText(Rows() + 1, 1), "点此查询附近的凌月");
    EXPECT_EQ(Session().List(), view::ListKind::LunarTransits);

    form->SpeedButton3->click();
    EXPECT_EQ(Session().List(), view::ListKind::Passes);
    EXPECT_EQ(Chart().listKind, charts::ListKind::Passes);
    EXPECT_TRUE(form->CheckBox1->isVisible());
    EXPECT_EQ(form->GridText(0, 2), "最大仰角");
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, PassRowReplaysAtFiveSecondsPerTickAndLoops)
{
    StartShown();
    ASSERT_GT(Rows(), 0);
    // Neither the extra line of a pass list nor the header does anything.
    form->SendMessage(ui::UM_ROW_SELECTED, Rows() + 1);
    form->SendMessage(ui::UM_ROW_SELECTED, 0);
    EXPECT_EQ(Session().Mode(), view::DisplayMode::Live);

    ClickRow(1);
    const predict::PassEvent pass = form->session.Rows().passes[0];
    ASSERT_TRUE(pass.visible); // only visible passes are listed
    const struct {
        double startTime, endTime;
    } row{L(pass.shownStart), L(pass.shownEnd)};
    EXPECT_EQ(Session().Mode(), view::DisplayMode::PassReplay);
    EXPECT_EQ(Session().SelectedRow(), 0);
    EXPECT_EQ(Chart().viewMode, charts::kForecastReplay);
    EXPECT_EQ(Chart().selectedRow, 0);
    EXPECT_EQ(Edit1(), platform::DateTimeToText(row.startTime));
    EXPECT_EQ(form->StringGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(Chart().pictureTitle.empty());

    const double t0 = *platform::TextToDateTime(Edit1());
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_NEAR(*platform::TextToDateTime(Edit1()), t0 + 10 * kSecond, 1e-3 * kSecond);

    // Reaching the end of the visible stretch jumps back to its start.
    Session().Seek(Utc(row.endTime - 2 * kSecond));
    form->Timer1Timer();
    EXPECT_EQ(Edit1(), platform::DateTimeToText(row.startTime));

    // A pass without a visible part loops over rise to set.
    form->CheckBox1->click(); // show every pass
    EXPECT_EQ(Session().Mode(), view::DisplayMode::Live);
    int invisible = -1;
    for (int i = 0; i < Rows() && invisible < 0; ++i)
        if (!form->session.Rows().passes[size_t(i)].visible) invisible = i;
    ASSERT_GE(invisible, 0);
    ClickRow(invisible + 1);
    const predict::PassEvent darkPass = form->session.Rows().passes[size_t(invisible)];
    const struct {
        double riseTime, setTime;
    } dark{L(darkPass.rise), L(darkPass.set)};
    EXPECT_EQ(Edit1(), platform::DateTimeToText(dark.riseTime));
    Session().Seek(Utc(dark.setTime - 1 * kSecond));
    form->Timer1Timer();
    EXPECT_EQ(Edit1(), platform::DateTimeToText(dark.riseTime));
    // The click saved the setting.
    EXPECT_EQ(platform::ReadLines(app / "set.dat", true).value().at(6), "0");
    // A pass picture carries no map link: pressing it does nothing.
    form->Image2MouseDown();
    EXPECT_EQ(tips.size(), 1u); // the start-up notice only
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainFormTest, TransitRowReplaysAtAHundredthPerTickAndLoops)
{
    StartShown();
    form->SpeedButton1->click();
    ASSERT_GE(Rows(), 1);
    // The ticks are driven here one by one; a real one arriving on a loaded machine would
    // add a step.
    form->Timer1->stop();
    ClickRow(1);
    const predict::TransitEvent transit = form->session.Rows().transits[0];
    const struct {
        double startTime, endTime;
    } row{L(transit.start), L(transit.end)};
    const orbit::DateTime start = transit.start;
    EXPECT_EQ(Session().Mode(), view::DisplayMode::TransitReplay);
    EXPECT_EQ(Session().SelectedRow(), 0);
    EXPECT_EQ(Session().Displayed(), start);
    EXPECT_EQ(Edit1(), platform::DateTimeToText(row.startTime));

    form->Timer1Timer();
    EXPECT_EQ(Chart().viewMode, charts::kSolarReplay);
    EXPECT_EQ(Chart().selectedRow, 0);
    EXPECT_EQ(Session().Displayed() - start, orbit::Duration(10 * orbit::TicksPerMillisecond));
    // The replay runs one hundredth of a second a tick, so a transit of d seconds takes
    // 100·d ticks a loop (one more when d is not a whole number of hundredths); at the end
    // it starts over.
    const int ticks = int(std::lround((row.endTime - row.startTime) / (0.01 * kSecond)));
    int done = 1;
    while (Session().Displayed() != start && done < ticks + 2) {
        form->Timer1Timer();
        ++done;
    }
    EXPECT_EQ(Session().Displayed(), start);
    EXPECT_GE(done, ticks);
    EXPECT_LE(done, ticks + 1);
    EXPECT_NE(Chart().pictureTitle.find("凌日"), std::string::npos);

    // "实时" ends the replay.
    form->Button11->click();
    EXPECT_EQ(Session().Mode(), view::DisplayMode::Live);
    EXPECT_EQ(Session().SelectedRow(), -1);
    EXPECT_EQ(Chart().viewMode, charts::kRealTime);
    EXPECT_EQ(Edit1(), Shown(clock));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, NearbySearchAndItsMapPage)
{
    StartShown();
    form->SpeedButton1->click();
    const int own = Rows();
    ClickRow(own + 1); // "点此查询附近的凌日"
    ASSERT_TRUE(WaitFor([&] { return form->GridText(Rows() + 1, 1) == "点此查询当前位置的凌日"; }));
    ASSERT_GE(Rows(), 1);
    EXPECT_EQ(form->GridText(0, 4), "距离本地");
    EXPECT_TRUE(form->Timer1->isActive()); // the progress window gave the timer back
    EXPECT_TRUE(form->isEnabled());

    // A crossing row replays its pass and writes the path page into the documents folder,
    // which is made first.
    ASSERT_FALSE(fs::exists(docs));
    ClickRow(1);
    const predict::NearbyCrossing crossing = form->session.Rows().nearby[0];
    const struct {
        double riseTime, peakTime;
    } row{L(crossing.ReplayStart()), L(crossing.time)};
    EXPECT_EQ(Session().Mode(), view::DisplayMode::PassReplay);
    EXPECT_EQ(Session().List(), view::ListKind::SolarNearby);
    EXPECT_EQ(Edit1(), platform::DateTimeToText(row.riseTime));
    const fs::path page =
        docs / platform::PathFromUtf8("眺穹") /
        platform::PathFromUtf8("中国空间站凌日路径地图" +
                               platform::FormatDateTime("yyyy-mm-dd", row.peakTime) + ".htm");
    EXPECT_EQ(form->mapPagePath, platform::PathToUtf8(page));
    ASSERT_TRUE(fs::exists(page));
    // The keyless page of this build, titled with the row's crossing.
    const std::string html = platform::ReadFileBytes(page).value_or("");
    EXPECT_NE(html.find("L.map('map'"), std::string::npos);
    EXPECT_NE(
        html.find(" " + platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", row.peakTime) + "</title>"),
        std::string::npos);

    // The next tick draws the picture with its map link; a press shows the tip and opens it.
    form->Timer1Timer();
    EXPECT_EQ(Chart().viewMode, charts::kForecastReplay);
    EXPECT_EQ(Chart().listKind, charts::ListKind::Solar);
    EXPECT_TRUE(Chart().mapPageLinkShown);
    form->Image2MouseDown();
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_TRUE(tips[1].ends_with(") " + page.string()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(page.string())));

    // The closing row of a nearby list brings back the site's own transits.
    ClickRow(Rows() + 1);
    EXPECT_EQ(form->GridText(Rows() + 1, 1), "点此查询附近的凌日");
    EXPECT_EQ(Rows(), own);
    EXPECT_TRUE(messages.empty());
}

// What a chaser reads first: the last column of the lists and its lines in the pictures.
// The nearby radius stands beside the caption of a transit list, 300 km at first; a new
// value searches the nearby list on show again, and is kept in a file of its own.
TEST_F(MainFormTest, ChaserLineAndNearbyRadius)
{
    const auto settings = platform::ReadFileBytes(app / "set.dat");
    StartShown();
    EXPECT_FALSE(form->SpinEdit1->isVisible());
    EXPECT_EQ(form->GridText(0, 6), "方向");
    EXPECT_NE(form->GridText(1, 6).find("升起 → "), std::string::npos) << form->GridText(1, 6);

    form->SpeedButton1->click();
    ASSERT_TRUE(form->SpinEdit1->isVisible());
    EXPECT_TRUE(form->Label17->isVisible());
    EXPECT_EQ(form->SpinEdit1->value(), 300);
    ASSERT_GE(Rows(), 1);
    const predict::TransitEvent transit = Session().Rows().transits[0];
    EXPECT_EQ(form->GridText(0, 6), "本地位置与误差");
    EXPECT_EQ(form->GridText(1, 6), predict::ChaserText(transit));
    // The way from the site to the line (this site lies on it).
    EXPECT_TRUE(form->GridText(1, 6).rfind("中心线在本地", 0) == 0 ||
                form->GridText(1, 6).rfind("本地在中心线上", 0) == 0)
        << form->GridText(1, 6);
    EXPECT_NE(form->GridText(1, 6).find(" 时刻误差约±"), std::string::npos);
    // Every transit cell to the hundredth the search computes, as the command line shows it.
    for (int r = 1; r <= Rows(); ++r) {
        const predict::TransitEvent& t = Session().Rows().transits[size_t(r - 1)];
        const orbit::Zone& shown = form->state.zone;
        EXPECT_EQ(form->GridText(r, 1), predict::ClockText(t.middle, shown, 2) + "(" +
                                            predict::ClockText(t.start, shown, 2) + "-" +
                                            predict::ClockText(t.end, shown, 2) + ")");
        const std::string cell = form->GridText(r, 1);
        const size_t open = cell.find('('), dash = cell.find('-', open);
        ASSERT_TRUE(open != std::string::npos && dash != std::string::npos && cell.back() == ')')
            << cell;
        EXPECT_TRUE(IsClockHundredths(cell.substr(0, open)) &&
                    IsClockHundredths(cell.substr(open + 1, dash - open - 1)) &&
                    IsClockHundredths(cell.substr(dash + 1, cell.size() - dash - 2)))
            << cell;
    }
    ClickRow(1);
    form->Timer1Timer();
    const auto lines = [&] {
        std::vector<std::string> out;
        for (const auto& l : charts::ComposeForecastTexts(Chart(), 0, true).details)
            out.push_back(l.text);
        return out;
    };
    const auto transitLines = lines();
    EXPECT_NE(std::find(transitLines.begin(), transitLines.end(),
                        predict::UncertaintyText(transit.chaser)),
              transitLines.end());
    EXPECT_NE(std::find(transitLines.begin(), transitLines.end(), predict::SiteOffsetText(transit)),
              transitLines.end());

    ClickRow(Rows() + 1); // "点此查询附近的凌日"
    ASSERT_TRUE(WaitFor([&] { return form->GridText(Rows() + 1, 1) == "点此查询当前位置的凌日"; }));
    const predict::NearbyList near = Session().Rows().nearby;
    ASSERT_GE(near.size(), 1u);
    for (const auto& e : near) EXPECT_LE(e.groundDistanceKm, 300.0);
    EXPECT_EQ(form->GridText(0, 6), "方位与误差");
    EXPECT_EQ(form->GridText(1, 6), predict::ChaserText(near[0]));
    ClickRow(1);
    // Its map page draws the strip's width and the line's uncertainty as bands.
    const std::string html =
        platform::ReadFileBytes(platform::PathFromUtf8(form->mapPagePath)).value_or("");
    EXPECT_NE(html.find("pathHalfWidthKm: "), std::string::npos);
    EXPECT_EQ(html.find("pathHalfWidthKm: 0,"), std::string::npos);
    EXPECT_EQ(html.find("uncertaintyHalfWidthKm: 0,"), std::string::npos);
    // Its notice states the element set's age at the crossing and the model's bound there.
    EXPECT_NE(
        html.find(mappages::CharRefs(mappages::AgeNoticeText(mappages::BandsOf(near[0].chaser)))),
        std::string::npos);
    EXPECT_NE(mappages::AgeNoticeText(mappages::BandsOf(near[0].chaser)).find("时刻误差约±"),
              std::string::npos);
    EXPECT_TRUE(IsClockHundredths(form->GridText(1, 1))) << form->GridText(1, 1);
    form->Timer1Timer();
    const auto nearbyLines = lines();
    ASSERT_GE(nearbyLines.size(), 2u);
    EXPECT_EQ(nearbyLines[1], predict::ChaserText(near[0]));

    form->SpinEdit1->setValue(1000);
    ASSERT_TRUE(WaitFor([&] { return Session().Rows().nearby.size() > near.size(); }));
    EXPECT_EQ(Session().List(), view::ListKind::SolarNearby);
    double farthest = 0;
    for (const auto& e : Session().Rows().nearby) farthest = std::max(farthest, e.groundDistanceKm);
    EXPECT_GT(farthest, 300.0);
    EXPECT_LE(farthest, 1000.0);
    EXPECT_EQ(platform::ReadFileBytes(app / "fjbj.dat"), "1000\r\n");
    EXPECT_EQ(platform::ReadFileBytes(app / "set.dat"), settings);

    // Kept across starts; beyond the range the box holds the end of it.
    form.reset();
    Pump();
    StartShown();
    EXPECT_EQ(form->SpinEdit1->value(), 1000);
    form->SpinEdit1->setValue(5000);
    EXPECT_EQ(form->SpinEdit1->value(), 2000);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, DownloadFinishingDuringTheNearbySearchWaitsForIt)
{
    StartShown();
    form->SpeedButton1->click();
    // The download finishes while the ten-day trace (about a second) is running.
    elementReply = {1, ElementFileLines()};
    form->Button14->click();
    form->SendMessage(ui::UM_ROW_SELECTED, Rows() + 1); // the nearby search
    EXPECT_EQ(form->GridText(Rows() + 1, 1), "点此查询当前位置的凌日");
    // The download's outcome and its recompute ran after the search, not inside it.
    ASSERT_TRUE(WaitFor([&] { return Status() == "获得轨道参数成功,重新计算"; }));
    ASSERT_TRUE(WaitFor([&] { return form->SpeedButton3->isChecked(); }));
    EXPECT_GT(Rows(), 0);
    EXPECT_EQ(form->GridText(0, 2), "最大仰角");
    EXPECT_TRUE(messages.empty());
}

// Clicks "手动刷新" and waits for the outcome.
void RunDownload(ui::TMainForm& form)
{
    form.Button14->click();
    EXPECT_FALSE(form.Button14->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return form.Button14->isEnabled(); }));
}

TEST_F(MainFormTest, DownloadFailuresShowTheirTextsAndChangeNothing)
{
    StartShown();
    const std::string before = platform::ReadFileBytes(app / "kjz.dat").value();
    auto badRecord = ElementFileLines();
    badRecord[2] = "not a size";
    struct Case {
        netservice::ElementListResult reply;
        double clockDay; // local day of the click; the elements are of 2026/9/18
        std::string text;
        std::string colour;
    };
    const double sept = platform::EncodeDate(2026, 9, 1) - 1; // local days
    const Case cases[] = {
        {{-3, {}}, sept + 20, "网络不通,可以联网后点手动刷新", "#000000"},
        {{-5, {}},
         sept + 21,
         "网络不通,离上次轨道参数更新已经较久,建议联网后点手动刷新获得最新轨道参数",
         "#ff0000"},
        {{-1, {}}, sept + 21, "解析获得的信息识别,请联系客服,错误编号:-1", "#ff0000"},
        {{-30, {}}, sept + 21, "联网获取信息失败,请联系客服,错误编号:-30", "#ff0000"},
        {{-33, {}}, sept + 21, "联网获取信息失败,请联系客服,错误编号:-33", "#ff0000"},
        // Every record is loaded before anything is saved; the status names the bad one.
        {{1, badRecord},
         sept + 21,
         "联网获取信息失败,请联系客服,错误编号:-35:第1条(中国空间站):"
         "这一条无法载入(星等、大小或轨道根数有误)",
         "#ff0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        elementReply = c.reply;
        clock = Utc(c.clockDay + 0.5);
        RunDownload(*form);
        EXPECT_EQ(Status(), c.text);
        EXPECT_NE(form->Label12->styleSheet().toStdString().find(c.colour), std::string::npos);
        EXPECT_EQ(platform::ReadFileBytes(app / "kjz.dat").value(), before);
        EXPECT_EQ(form->ComboBox1->count(), 1);
    }
}

TEST_F(MainFormTest, DownloadedListIsAppliedSavedAndRecomputed)
{
    StartShown();
    auto lines = ElementFileLines();
    auto second = std::vector<std::string>(lines.begin(), lines.begin() + 7);
    second[0] = "测试目标";
    second[2] = "10"; // 10 m: no transit lists for it
    lines.insert(lines.end(), second.begin(), second.end());
    elementReply = {1, lines};
    form->SpeedButton1->click(); // a transit list is shown; the recompute returns to passes

    RunDownload(*form);
    EXPECT_EQ(Status(), "获得轨道参数成功,重新计算");
    EXPECT_NE(form->Label12->styleSheet().toStdString().find("#008000"), std::string::npos);
    ASSERT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->itemText(1).toStdString(), "测试目标");
    EXPECT_EQ(platform::ReadLines(app / "kjz.dat", true).value(), lines);
    ASSERT_TRUE(WaitFor([&] { return form->SpeedButton3->isChecked(); }));
    EXPECT_GT(Rows(), 0);

    // Choosing the second target loads it and disables its transit lists.
    form->ComboBox1->setCurrentIndex(1);
    form->ComboBox1Change(1);
    EXPECT_EQ(form->state.currentTarget, 1);
    EXPECT_FALSE(form->SpeedButton1->isEnabled());
    EXPECT_FALSE(form->SpeedButton2->isEnabled());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, DownloadOverTheLoopbackNetwork)
{
    const std::vector<std::string> lines = ElementFileLines();
    testnet::LoopbackServer server(
        {{testnet::HttpOk("OK|20221112")}, {testnet::HttpOk(server::BuildElementListFile(lines))}});
    auto env = Environment();
    env.fetchElements = nullptr;
    env.dataHost = "127.0.0.1";
    env.dataPort = server.Port();
    form = std::make_unique<ui::TMainForm>(env);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Timer1->isActive(); }));
    RunDownload(*form);
    EXPECT_EQ(Status(), "获得轨道参数成功,重新计算");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].rfind("GET http://127.0.0.1/kjz.txt HTTP/1.1\r\nHost:127.0.0.1\r\n", 0),
              0u);
}

TEST_F(MainFormTest, ForcedUpgradeNoticeClosesTheWindowAndStopsLaterStarts)
{
    server::NoticeSettings notice;
    notice.kind = 2;
    notice.latest = 20230101;
    notice.forcedUpTo = 20221112;
    notice.text = "必须升级";
    noticeReply = {1, "HTTP/1.1 200 OK\r\n\r\n" + server::BuildNoticePage(notice, TestKey())};
    auto env = Environment();
    env.noticeModulus = TestKey().modulusHex;

    bool sawForcedDialog = false;
    HandleNextModal([&](QWidget* w) {
        auto* sj = qobject_cast<ui::TSjForm*>(w);
        ASSERT_NE(sj, nullptr);
        sawForcedDialog =
            sj->Forced() && !sj->Button2->isEnabled() && sj->Label4->text() == "20230101";
    });
    form = std::make_unique<ui::TMainForm>(env);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->windowClosing; }));
    EXPECT_TRUE(sawForcedDialog);
    EXPECT_EQ(form->noticeFetchResult, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
    const auto cache = platform::ReadLines(app / "sj.dat", true).value();
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[0], "20230101");
    EXPECT_EQ(cache[1], "20221112");

    // The cached notice stops the next start at its gate.
    HandleNextModal([](QWidget*) {});
    form = std::make_unique<ui::TMainForm>(Environment());
    EXPECT_TRUE(form->ExitRequested());
}

TEST_F(MainFormTest, ChangedServerFieldsSaveTheTagAndStartTheAutomaticDownload)
{
    server::NoticeSettings notice;
    notice.latest = tracking::programVersion; // no notice to show, only the server fields
    notice.host = "localhost";
    notice.requestLine = "GET http://localhost/kjz.txt HTTP/1.1";
    notice.dataTag = "tag2";
    noticeReply = {1, "HTTP/1.1 200 OK\r\n\r\n" + server::BuildNoticePage(notice, TestKey())};
    elementReply = {-3, {}};
    auto env = Environment();
    env.noticeModulus = TestKey().modulusHex;
    form = std::make_unique<ui::TMainForm>(env);
    form->CheckBox2->click(); // automatic update on: starts a download and saves
    ASSERT_TRUE(WaitFor([&] { return form->Button14->isEnabled(); }));
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->noticeFetchResult == 1; }));
    Pump();
    EXPECT_EQ(form->state.dataTag, "tag2");
    const auto settings = platform::ReadLines(app / "set.dat", true).value();
    EXPECT_EQ(settings.at(5), "1");
    EXPECT_EQ(settings.at(10), "tag2");
    // A second recompute fetches no further notice.
    form->SendMessage(ui::UM_RECOMPUTE);
    EXPECT_EQ(noticeFetches, 1);
}

TEST_F(MainFormTest, SavingThePictureWritesAJpegOrSaysItFailed)
{
    StartShown();
    ClickRow(1);
    savePath = root / "pass.jpg";
    form->Button12->click();
    ASSERT_TRUE(fs::exists(savePath));
    EXPECT_EQ(platform::ReadFileBytes(savePath).value().substr(0, 2), std::string("\xFF\xD8"));
    EXPECT_TRUE(form->Timer1->isActive());

    savePath = root / "no such folder" / "x.jpg";
    form->Button12->click();
    EXPECT_EQ(messages, std::vector<std::string>{"保存文件失败"});
}

TEST_F(MainFormTest, RejectedElementsAreReportedAndNothingCrashes)
{
    auto lines = ElementFileLines();
    lines[4][20] = 'x'; // a broken second element line: the element set is refused
    ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", lines, true));
    Start();
    ASSERT_FALSE(form->ExitRequested());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("手动刷新"), std::string::npos);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Timer1->isActive(); }));
    Pump();
    EXPECT_EQ(Rows(), 0);
    form->SpeedButton1->click();
    form->Timer1Timer();
    EXPECT_EQ(Rows(), 0);
    // A download with good elements repairs it.
    elementReply = {1, ElementFileLines()};
    RunDownload(*form);
    EXPECT_EQ(Status(), "获得轨道参数成功,重新计算");
    ASSERT_TRUE(WaitFor([&] { return Rows() > 0; }));
}

TEST_F(MainFormTest, SiteChangeRebuildsSavesAndReturnsToThePassList)
{
    StartShown();
    form->SpeedButton1->click();
    ASSERT_EQ(Session().List(), view::ListKind::SolarTransits);
    HandleNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<ui::TInputjwdForm*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->Edit1->setText(QString::fromUtf8("温州"));
        dialog->Edit2->setText("120.654,28.0178");
        dialog->Edit3->setText("0.01");
        dialog->Button2Click();
    });
    form->Button10->click();
    EXPECT_EQ(form->Label13->text().toStdString(), "温州");
    EXPECT_EQ(form->Label3->text().toStdString(), "120.654");
    EXPECT_EQ(form->Label15->text().toStdString(), "0.01千米");
    EXPECT_TRUE(form->SpeedButton3->isChecked());
    EXPECT_EQ(Session().List(), view::ListKind::Passes);
    EXPECT_GT(Rows(), 0);
    const auto settings = platform::ReadLines(app / "set.dat", true).value();
    EXPECT_EQ(settings.at(0), "120.654");
    EXPECT_EQ(settings.at(7), "温州");
    EXPECT_EQ(settings.at(11), "0.01");
    EXPECT_TRUE(form->Timer1->isActive());

    // Cancelling changes nothing.
    HandleNextModal([](QWidget* w) { qobject_cast<ui::TInputjwdForm*>(w)->Button3Click(); });
    form->Button10->click();
    EXPECT_EQ(form->state.siteLongitude, 120.654);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, TargetChoiceThatCannotBeLoadedKeepsTheOldOne)
{
    auto lines = ElementFileLines();
    auto second = std::vector<std::string>(lines.begin(), lines.begin() + 7);
    second[0] = "坏记录";
    second[1] = "bright"; // the magnitude does not convert
    lines.insert(lines.end(), second.begin(), second.end());
    ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", lines, true));
    StartShown();
    ASSERT_EQ(form->ComboBox1->count(), 2);
    const std::string line1 = form->state.tleLine1;
    form->ComboBox1->setCurrentIndex(1);
    form->ComboBox1Change(1);
    EXPECT_EQ(messages, std::vector<std::string>{tracking::kLoadTargetFailedMessage});
    EXPECT_EQ(form->state.currentTarget, 0);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(form->state.tleLine1, line1);
    EXPECT_TRUE(form->Timer1->isActive());
    // Choosing the loaded target again does nothing at all.
    form->ComboBox1Change(0);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainFormTest, UncheckingAutomaticUpdateSavesWithoutDownloading)
{
    StartShown();
    form->CheckBox2->click(); // on: a download starts
    EXPECT_FALSE(form->Button14->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return form->Button14->isEnabled(); }));
    EXPECT_EQ(elementFetches, 1);
    EXPECT_EQ(platform::ReadLines(app / "set.dat", true).value().at(5), "1");
    form->CheckBox2->click(); // off: saved, nothing started
    EXPECT_TRUE(form->Button14->isEnabled());
    Pump();
    EXPECT_EQ(elementFetches, 1);
    EXPECT_EQ(platform::ReadLines(app / "set.dat", true).value().at(5), "0");
}

// One tick's work (map, picture, texts, list handling) in each view mode, for the report;
// nothing is asserted about it.
TEST_F(MainFormTest, TickCostIsLogged)
{
    StartShown();
    auto measure = [&](const char* what) {
        QElapsedTimer t;
        t.start();
        constexpr int kTicks = 20;
        for (int i = 0; i < kTicks; ++i) form->Timer1Timer();
        std::printf("[ tick ] %-22s %.1f ms\n", what, double(t.nsecsElapsed()) / 1e6 / kTicks);
    };
    clock = orbit::DateTime(2026, 9, 21, 2, 59, 30); // station up: the chart is redrawn every tick
    measure("real time, station up");
    clock = orbit::DateTime(2026, 9, 21, 3, 30, 0);
    measure("real time, station down");
    ClickRow(1);
    measure("pass replay");
    form->SpeedButton1->click();
    ClickRow(1);
    measure("solar transit replay");
    SUCCEED();
}

} // namespace

// Every sentence about the element set's age states the model's bound for that age (or says
// it is past the model, or expired): the status line, the tooltip, the list rows, the
// pictures' lines (the same functions) and the map page's notice.
TEST(AgeTexts, EveryOneStatesTheModelsNumber)
{
    const double speed = 7.66;
    const auto bound = [&](double age) -> std::string {
        const auto rms = predict::ElementErrorAt(age);
        if (rms)
            return "±" + predict::AmountText(predict::AlongTrackTimeUncertaintyS(*rms, speed)) +
                   "秒";
        return age > predict::kExpiredAgeDays ? "已过期" : "误差很大";
    };
    for (const double age : {0.4, 1.0, 3.0, 5.5, 7.0, 7.2, 10.0, 14.5, 30.0, 196.0}) {
        SCOPED_TRACE(age);
        const std::string want = bound(age);
        const double seconds = predict::AgeTimeUncertaintyS(age, speed);
        predict::ChaserBounds b{age, seconds, std::isfinite(seconds) ? 1.2 : predict::kUnknown,
                                7.1};
        predict::PassEvent pass;
        pass.ageDays = age;
        pass.timeUncertaintyS = seconds;
        mappages::PathBands bands = mappages::BandsOf(b);
        const std::string texts[] = {predict::AgeSentence(age, speed),
                                     ui::ElementAgeStatus(age, speed), predict::PassAgeText(pass),
                                     predict::UncertaintyText(b), mappages::AgeNoticeText(bands)};
        for (const std::string& text : texts) EXPECT_NE(text.find(want), std::string::npos) << text;
        // The sentences that stand alone also say the age they speak of.
        for (const std::string& text : {texts[0], texts[1], texts[4]})
            EXPECT_NE(text.find("已" + predict::AgeDaysText(age)), std::string::npos) << text;
    }
    const std::string tip = predict::AgeToolTip(speed);
    EXPECT_NE(tip.find("一天后约" + bound(1) + ",三天后约" + bound(3) + ",一周后约" + bound(7)),
              std::string::npos)
        << tip;
}

// A list asked for with an expired set: every row marked, none recommended, the header's
// "已过期" in red and the status line saying what to do.
TEST_F(MainFormTest, ListOfAnExpiredSetSaysSo)
{
    StartShown();
    EXPECT_NE(form->GridText(0, 5), "已过期");
    clock = orbit::DateTime(2026, 10, 18, 12, 0, 0);
    form->SpeedButton3->click(); // 过境
    ASSERT_GE(Rows(), 1);
    EXPECT_EQ(form->GridText(0, 5), "已过期");
    EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(5)->foreground().color(), QColor(255, 0, 0));
    for (int r = 1; r <= Rows(); ++r) EXPECT_EQ(form->GridText(r, 5), "误差很大") << r;
    const double age = (clock - form->state.tle->Epoch()).TotalDays();
    EXPECT_EQ(Status(), ui::ElementAgeStatus(age, predict::kUnknown));
    EXPECT_EQ(Status().rfind("轨道参数已30天,已过期,", 0), 0u) << Status();
    EXPECT_NE(form->Label12->styleSheet().toStdString().find("#ff0000"), std::string::npos);
}
