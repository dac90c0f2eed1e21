// Fresh elements in the window: import by the file dialog and by a dropped file, the public
// source behind "手动刷新" in a build without a data server, and the age beside the element
// date. Headless on Qt's offscreen platform, each test in a folder of its own.
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/HostClock.h"
#include "tests/netservice/LoopbackServer.h"
#include "tests/ui/WindowTest.h"
#include "ui/MainForm.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using windowtest::WaitFor;

namespace {

const std::string kFixtures = TQ_FIXTURE_DIR;

// The oldest recorded station set (2026-05-23), so that the shipped one is newer.
const std::string kOldCss1 = "1 48274U 21035A   26143.84595380  .00015119  00000+0  18668-3 0  9992";
const std::string kOldCss2 = "2 48274  41.4681 110.0180 0011089 269.2332  90.7236 15.59764195289365";

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowtest::EnsureApplication();
        // The window's zone comes from the system: the station's users' zone, UTC+8.
        ASSERT_TRUE(platform::UseHostZone("Asia/Shanghai"));
        auto lines = platform::ReadLines(app / "kjz.dat", true).value();
        shipped = lines;
        lines[3] = kOldCss1;
        lines[4] = kOldCss2;
        ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", lines, true));
        ASSERT_TRUE(platform::WriteLinesAtomic(app / "set.dat", windowtest::kXiningSettings, true));
    }
    void TearDown() override { form.reset(); }

    // A window whose clock reads the given local time (UTC+8).
    void Open(int year, int month, int day, const std::function<void(ui::MainFormEnvironment&)>& edit = {})
    {
        ui::MainFormEnvironment env = account.QuietEnvironment(root / "docs");
        env.showMessage = [this](const QString& m) { messages.push_back(m.toStdString()); };
        // Noon at UTC+8.
        const orbit::DateTime clock(year, month, day, 4, 0, 0);
        env.now = [clock] { return clock; };
        env.openElementFile = [this] { return chosen; };
        if (edit) edit(env);
        form = std::make_unique<ui::TMainForm>(env);
        ASSERT_FALSE(form->ExitRequested());
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->Timer1->isActive(); }));
    }
    std::string Status() const { return form->Label12->text().toStdString(); }
    std::string Age() const { return form->Label16->text().toStdString(); }
    bool AgeIsRed() const { return form->Label16->styleSheet().contains("#ff0000"); }
    std::vector<std::string> Stored() const
    {
        return platform::ReadLines(app / "kjz.dat", true).value();
    }

    windowtest::ScratchAccount account{"tq_import", TQ_DATA_DIR};
    const fs::path& root = account.root;
    const fs::path& app = account.app;
    QString chosen; // what the file dialog answers; empty = cancelled
    std::vector<std::string> shipped;
    std::vector<std::string> messages;
    std::unique_ptr<ui::TMainForm> form;
};

} // namespace

TEST_F(ImportTest, ImportButtonSitsInTheGapAndTakesTheNewestSetOfAFile)
{
    Open(2026, 9, 21);
    // Beside "手动刷新", overlapping nothing; the neighbours keep their places.
    EXPECT_EQ(form->Button16->text().toStdString(), "导入");
    EXPECT_EQ(form->Button14->geometry(), QRect(848, 16, 73, 25));
    EXPECT_EQ(form->Button8->geometry(), QRect(968, 16, 89, 25));
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w == form->Button16 || w->parentWidget() != form.get() || !w->isVisible()) continue;
        EXPECT_FALSE(w->geometry().intersects(form->Button16->geometry()))
            << w->objectName().toStdString();
    }
    // Elements of 2026-05-23, four months before the clock: red, and said once.
    EXPECT_EQ(Age(), "(120天前)");
    EXPECT_TRUE(AgeIsRed());
    EXPECT_EQ(Status().rfind("轨道参数已120天,已过期,", 0), 0u) << Status();
    EXPECT_FALSE(form->Label16->toolTip().isEmpty());

    // Cancelled dialog: nothing happens.
    form->Button16->click();
    EXPECT_EQ(Stored()[3], kOldCss1);

    // The station's week of sets: the newest (2026-09-18) is taken and in use at once.
    chosen = QString::fromStdString(kFixtures + "/css_week.tle");
    form->Button16->click();
    EXPECT_EQ(Status(), "轨道参数已更新(中国空间站),重新计算");
    EXPECT_EQ(Stored(), shipped);
    EXPECT_EQ(form->state.tleLine1, shipped[3]);
    EXPECT_EQ(form->Label11->text().toStdString(), "2026/9/18");
    EXPECT_EQ(Age(), "(2.9天前)");
    EXPECT_FALSE(AgeIsRed());
    EXPECT_GT(form->Label16->x(), form->Label11->x() + form->Label11->width() - 1);

    // The same file again: current, nothing written.
    form->Button16->click();
    EXPECT_EQ(Status(), "中国空间站已是数据源最新的,但已2.9天");
}

TEST_F(ImportTest, DroppedFileIsImportedAndABadOneChangesNothing)
{
    Open(2026, 9, 19);
    auto drop = [&](const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        const std::string before = Status();
        WaitFor([&] { return Status() != before; }, 3000);
    };
    // A group file with one broken checksum: refused with its line, kjz.dat untouched.
    std::string group = platform::ReadFileBytes(kFixtures + "/tle/stations_snapshot.tle").value();
    const size_t at = group.find("1 49044U");
    group[at + 20] = group[at + 20] == '1' ? '2' : '1';
    // Under a Chinese name, which reaches a Windows program only through its wide path.
    const fs::path bad = root / platform::PathFromUtf8("坏的轨道参数.tle");
    ASSERT_TRUE(platform::WriteFileAtomic(bad, group));
    const auto before = platform::ReadFileBytes(app / "kjz.dat");
    drop(platform::PathToUtf8(bad));
    EXPECT_NE(Status().find("行校验和错误"), std::string::npos) << Status();
    EXPECT_EQ(Status().rfind("未更新:中国空间站:文件第", 0), 0u) << Status();
    EXPECT_EQ(platform::ReadFileBytes(app / "kjz.dat"), before);

    // The group file as served: both stations are updated (the station to 2026-05-30).
    drop(kFixtures + "/tle/stations_snapshot.tle");
    EXPECT_EQ(Status(), "轨道参数已更新(中国空间站),重新计算;国际空间站已是数据源最新的,但已112天");
    EXPECT_EQ(Stored()[3], "1 48274U 21035A   26150.44047304  .00029586  00000+0  35725-3 0  9990");
    EXPECT_EQ(Age(), "(112天前)");
}

TEST_F(ImportTest, ManualRefreshAsksThePublicSourceWithoutADataServer)
{
    const std::string reply = "CSS (TIANHE)            \r\n" + shipped[3] + "\r\n" + shipped[4] + "\r\n";
    testnet::LoopbackServer server({{testnet::HttpOk(reply)}, {testnet::HttpOk("No GP data found")}});
    Open(2026, 9, 18, [&](ui::MainFormEnvironment& env) {
        env.elementUrl =
            "http://127.0.0.1:" + std::to_string(server.Port()) + "/gp.php?CATNR={catnr}&FORMAT=TLE";
    });
    EXPECT_EQ(Age(), "(117天前)");
    form->Button14->click();
    ASSERT_TRUE(WaitFor([&] { return form->Button14->isEnabled(); }));
    EXPECT_EQ(Status(), "轨道参数已更新(中国空间站),重新计算;未更新:国际空间站:数据源没有编号25544的轨道参数");
    EXPECT_EQ(Stored(), shipped);
    EXPECT_EQ(Age(), "(不到1天)");
    EXPECT_FALSE(AgeIsRed());

    // At once again: the source is not asked; the status line says when it may be.
    form->Button14->click();
    ASSERT_TRUE(WaitFor([&] { return form->Button14->isEnabled(); }));
    EXPECT_EQ(Status(), "两小时内已向数据源请求过,14:00以后才能再次刷新");
    EXPECT_EQ(server.Requests().size(), 2u);
}

// A site off the globe in set.dat, or elements more than a year from the clock, once gave
// lists without meaning: the window says why in Chinese and lists nothing until mended.
TEST_F(ImportTest, NonsensicalSiteOrFarElementsAreToldAndListNothing)
{
    const struct {
        const char *lon, *lat, *alt;
    } sites[] = {{"101.76792", "95", "2.3"}, {"1E300", "36.63887", "2.3"},
                 {"101.76792", "36.63887", "-6378.137"}};
    for (const auto& site : sites) {
        SCOPED_TRACE(std::string(site.lon) + " " + site.lat + " " + site.alt);
        const std::vector<std::string> settings = {site.lon, site.lat, "0", "", "", "0", "1",
                                                   "西宁", "", "", "", site.alt};
        ASSERT_TRUE(platform::WriteLinesAtomic(app / "set.dat", settings, true));
        messages.clear();
        Open(2026, 9, 21);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("观测位置(经度 ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find("请点 设置观测位置 重新设置"), std::string::npos);
        EXPECT_EQ(Status(), messages[0]);
        EXPECT_EQ(form->GridRowCount(), 2);
        EXPECT_EQ(form->GridText(1, 0), "");
        form->SpeedButton1Click(); // a transit list, asked for: still nothing, no second message
        EXPECT_EQ(form->GridText(1, 0), "");
        EXPECT_EQ(messages.size(), 1u);
        form.reset();
    }

    // Elements of 2026-05-23 a year and more before the clock; a fresh set mends it.
    ASSERT_TRUE(platform::WriteLinesAtomic(
        app / "set.dat",
        {"101.76792", "36.63887", "0", "", "", "0", "1", "西宁", "", "", "", "2.3"}, true));
    messages.clear();
    Open(2027, 6, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "轨道参数(2026-5-23)比现在早 373 天,相差超过 365 天,无法预报。"
                           "请点 手动刷新 或 导入 新的轨道参数。");
    EXPECT_EQ(form->GridText(1, 0), "");
    auto lines = Stored();
    lines[3] = "1 48274U 21035A   27150.44047304  .00029586  00000+0  35725-3 0  9990";
    lines[3][68] = '0';
    int sum = 0;
    for (size_t i = 0; i < 68; ++i)
        sum += std::isdigit(static_cast<unsigned char>(lines[3][i])) ? lines[3][i] - '0'
                                                                     : lines[3][i] == '-';
    lines[3][68] = char('0' + sum % 10);
    const fs::path fresh = root / platform::PathFromUtf8("新轨道参数.tle");
    ASSERT_TRUE(platform::WriteLinesAtomic(fresh, {lines[3], lines[4]}, false));
    chosen = QString::fromStdString(platform::PathToUtf8(fresh));
    form->Button16->click();
    ASSERT_TRUE(WaitFor([&] { return form->GridText(1, 0) != ""; }));
    EXPECT_EQ(messages.size(), 1u);
}

namespace {

// The first 68 columns of a line with its checksum appended.
std::string Sum(std::string line68)
{
    line68.resize(68, ' ');
    int sum = 0;
    for (char c : line68) sum += c >= '0' && c <= '9' ? c - '0' : c == '-';
    return line68 + char('0' + sum % 10);
}

} // namespace

// What the import button and a drop refuse: sets that would leave the window unable to
// predict. kjz.dat stays byte for byte, the status line says why, the next start predicts.
TEST_F(ImportTest, SetsThatWouldBrickTheProgramAreRefusedByImportAndDrop)
{
    const std::string css1 = shipped[3], css2 = shipped[4];
    const std::string letters2 = Sum(css2.substr(0, 8) + " 4x.4677" + css2.substr(16, 52));
    const std::string iss1 = shipped[10], iss2 = shipped[11];
    const std::string issLetters2 = Sum(iss2.substr(0, 8) + " 4x.6337" + iss2.substr(16, 52));
    const struct {
        const char* what;
        std::string file;
        const char* status; // a part of it
    } cases[] = {
        {"dated 2055",
         Sum(css1.substr(0, 18) + "55001.50000000" + css1.substr(32, 36)) + "\n" + css2,
         "历元2055-01-01 12:00:00比本机时钟晚"},
        // The window's clock is 2026-09-20 12:00 at UTC+8.
        {"31 days ahead",
         Sum(css1.substr(0, 18) + "26294.50000000" + css1.substr(32, 36)) + "\n" + css2,
         "比本机时钟晚31天"},
        {"not ASCII", css1.substr(0, 63) + "\xB0" + css1.substr(64) + "\n" + css2, "不是ASCII"},
        {"bad first and last", css1 + "\n" + letters2 + "\n" + iss1 + "\n" + issLetters2,
         "轨道根数无法使用"},
    };
    Open(2026, 9, 20);
    const auto before = platform::ReadFileBytes(app / "kjz.dat");
    int n = 0;
    for (const auto& c : cases) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dropped ? " (dropped)" : " (imported)"));
            const fs::path file = root / ("set" + std::to_string(++n) + ".tle");
            ASSERT_TRUE(platform::WriteFileAtomic(file, c.file + "\n"));
            form->Label12->clear();
            if (dropped) {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
                QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(form.get(), &enter);
                QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
                QApplication::sendEvent(form.get(), &drop);
                ASSERT_TRUE(WaitFor([&] { return !Status().empty(); }, 3000));
            } else {
                chosen = QString::fromStdString(file.string());
                form->Button16->click();
            }
            EXPECT_EQ(Status().rfind("未更新:中国空间站:", 0), 0u) << Status();
            EXPECT_NE(Status().find(c.status), std::string::npos) << Status();
            EXPECT_EQ(platform::ReadFileBytes(app / "kjz.dat"), before);
        }
    }
    // The next start predicts.
    form.reset();
    Open(2026, 9, 20);
    EXPECT_TRUE(WaitFor([&] { return form->GridText(1, 0) != ""; }));
}

// A stored set dated 2055 stops every search; the window says why, and "手动刷新" replaces it
// with the source's genuine (older) set.
TEST_F(ImportTest, ManualRefreshReplacesAStoredSetDatedFarAhead)
{
    auto lines = Stored();
    lines[3] = Sum(shipped[3].substr(0, 18) + "55001.50000000" + shipped[3].substr(32, 36));
    lines[4] = shipped[4];
    ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", lines, true));
    const std::string reply = "CSS (TIANHE)\r\n" + shipped[3] + "\r\n" + shipped[4] + "\r\n";
    testnet::LoopbackServer server(
        {{testnet::HttpOk(reply)}, {testnet::HttpOk("No GP data found")}});
    Open(2026, 9, 20, [&](ui::MainFormEnvironment& env) {
        env.elementUrl = "http://127.0.0.1:" + std::to_string(server.Port()) +
                         "/gp.php?CATNR={catnr}&FORMAT=TLE";
    });
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NE(Status().find("晚"), std::string::npos) << Status();
    EXPECT_EQ(Age().rfind("(比现在晚", 0), 0u) << Age(); // not "less than a day"
    EXPECT_TRUE(AgeIsRed());
    EXPECT_EQ(form->GridText(1, 0), "");

    form->Button14->click();
    ASSERT_TRUE(WaitFor([&] { return form->Button14->isEnabled(); }));
    EXPECT_EQ(Status().rfind("轨道参数已更新(中国空间站),重新计算", 0), 0u) << Status();
    EXPECT_EQ(Stored()[3], shipped[3]);
    EXPECT_EQ(Age(), "(1.9天前)");
    EXPECT_TRUE(WaitFor([&] { return form->GridText(1, 0) != ""; }));
}

// Another program (the command line's update) replaces kjz.dat while the window is open:
// the window takes the new sets instead of writing its old list back later.
TEST_F(ImportTest, WindowReloadsAKjzDatSavedByAnotherProgram)
{
    Open(2026, 9, 20);
    EXPECT_EQ(form->state.tleLine1, kOldCss1);
    ASSERT_TRUE(platform::WriteLinesAtomic(app / "kjz.dat", shipped, true));
    ASSERT_TRUE(WaitFor([&] { return form->state.tleLine1 == shipped[3]; }, 6000));
    EXPECT_EQ(Status(), "轨道参数文件kjz.dat已被另一个程序更新,已重新载入");
    EXPECT_EQ(form->Label11->text().toStdString(), "2026/9/18");
    EXPECT_EQ(Age(), "(1.9天前)");

    // An import now starts from what is stored, and keeps the other program's sets.
    chosen = QString::fromStdString(kFixtures + "/tle/others.txt"); // older ISS sets only
    form->Button16->click();
    EXPECT_EQ(Stored(), shipped);
}
