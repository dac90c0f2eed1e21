// The dialogs (position, tip, upgrade, progress, about) and the two worker threads, run
// headless on Qt's offscreen platform.
#include "buildconfig.h"
#include "netservice/UpgradeNotice.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "tests/support/Socket.h"
#include "tests/ui/WindowTest.h"
#include "tracking/TrackingState.h"
#include "ui/AboutForm.h"
#include "ui/AutotsForm.h"
#include "ui/InputjwdForm.h"
#include "ui/Messages.h"
#include "ui/SjForm.h"
#include "ui/WaitForm.h"
#include "ui/Workers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>


#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// fontconfig keeps its font caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using windowtest::EnsureApplication;

// Processes events until the condition holds or five seconds passed (a generous bound for
// a loopback exchange on a loaded machine; the checks after it say what was expected).
bool WaitFor(const std::function<bool()>& condition)
{
    return windowtest::WaitFor(condition, 5000);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(::testing::TempDir()) /
                 (std::string("tq_dialogs_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8).value(); }

    fs::path folder;
    std::vector<std::string> messages;
    std::function<void(const QString&)> Collect()
    {
        return [this](const QString& m) { messages.push_back(m.toStdString()); };
    }
};

// ---------------------------------------------------------------- position dialog

struct SiteCase {
    const char* name;
    const char* coordinates;
    const char* altitude;
    const char* message; // "" = accepted
    ui::SiteField focus;
    double lon, lat, alt;
};

const char* const kCoordFormat =
    "经纬度格式有误,设置失败,请注意经纬度中间用逗号分开,比如 120.123,28.987";

TEST_F(DialogTest, SiteChecksFollowTheirOrderAndTexts)
{
    using F = ui::SiteField;
    const SiteCase cases[] = {
        {"", "120,30", "0", "请输入观测点城市名称", F::Name, 0, 0, 0},
        {"", "", "", "请输入观测点城市名称", F::Name, 0, 0, 0},
        {"杭州", "120,30", "", "请输入观测点海拔高度", F::Altitude, 0, 0, 0},
        {"杭州", "", "0", "请输入经纬度", F::Coordinates, 0, 0, 0},
        // The suffix of the map pages: dx, dy in units of 0.0001 degree.
        {"杭州", "120.5,30.25FZ(12,-7)", "0", "", F::None, 120.5012, 30.2493, 0},
        // The last character is dropped as a character, not as a byte.
        {"杭州", "120.5,30.25FZ(12,-7）", "0", "", F::None, 120.5012, 30.2493, 0},
        {"杭州", "120.5,30.25FZ(1x,2)", "0", "经纬度数据有误2,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "120.5,30.25FZ(12)", "0", "经纬度数据有误2,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "120.5,30.25FZ(", "0", "经纬度数据有误2,请检查修改", F::Coordinates, 0, 0, 0},
        // The suffix is checked before the comma of the coordinates.
        {"杭州", "120.5 30.25FZ(,)", "0", "经纬度数据有误2,请检查修改", F::Coordinates, 0, 0, 0},
        // "FZ(" at the very start is no suffix and fails as a number.
        {"杭州", "FZ(12,-7)", "0", "经纬度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "120.5 30.25", "0", kCoordFormat, F::Coordinates, 0, 0, 0},
        {"杭州", "120.5,abc", "0", "经纬度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", ",30", "0", "经纬度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "181,20", "0", "经度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "-180.0001,20", "0", "经度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "-180,90", "0", "", F::None, -180, 90, 0},
        // The ranges apply to the corrected values.
        {"杭州", "179.99,20FZ(200,0)", "0", "经度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "120,90FZ(0,1)", "0", "纬度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "120,-90.5", "0", "纬度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        {"杭州", "120, 30 ", " 0.3", "", F::None, 120, 30, 0.3},
        {"杭州", "120,30", "8.8", "", F::None, 120, 30, 8.8},
        {"杭州", "120,30", "8.81", "海拔数据有误,请检查修改", F::Altitude, 0, 0, 0},
        {"杭州", "120,30", "-0.1", "海拔数据有误,请检查修改", F::Altitude, 0, 0, 0},
        {"杭州", "120,30", "abc", "海拔数据有误,请检查修改", F::Altitude, 0, 0, 0},
        // Coordinates are checked before the altitude.
        {"杭州", "200,30", "abc", "经度数据有误,请检查修改", F::Coordinates, 0, 0, 0},
        // A name GBK cannot hold could not be kept in set.dat or a saved site.
        {"🚀", "120,30", "0", "地名中有无法保存的字符,请修改", F::Name, 0, 0, 0},
    };
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " | " + c.coordinates + " | " + c.altitude);
        const ui::SiteCheck r = ui::CheckSiteEntry({c.name, c.coordinates, c.altitude});
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.focus, c.focus);
        if (c.focus == F::None) {
            // 1e-9 degree: only the rounding of adding 0.0001-degree steps to a double.
            EXPECT_NEAR(r.longitude, c.lon, 1e-9);
            EXPECT_NEAR(r.latitude, c.lat, 1e-9);
            EXPECT_NEAR(r.altitude, c.alt, 1e-12);
        }
    }
}

TEST_F(DialogTest, ConfirmShowsTheMessageFocusesTheFieldAndStaysOpen)
{
    ui::TInputjwdForm form(nullptr, folder);
    form.showMessage = Collect();
    form.show();
    form.Edit1->setText("杭州");
    form.Edit3->setText("");
    form.Edit2->setText("120,30");
    form.Button2Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "请输入观测点海拔高度");
    EXPECT_EQ(form.focusWidget(), form.Edit3);
    EXPECT_FALSE(form.Accepted());
    EXPECT_TRUE(form.isVisible());

    form.Edit3->setText("0");
    form.Edit2->setText("181,20");
    form.Button2Click();
    EXPECT_EQ(messages.back(), "经度数据有误,请检查修改");
    EXPECT_EQ(form.focusWidget(), form.Edit2);
}

TEST_F(DialogTest, RunStoresAnAcceptedSiteAndCancelChangesNothing)
{
    tracking::TrackingState state;
    ui::TInputjwdForm form(nullptr, folder);
    form.showMessage = Collect();
    EXPECT_EQ(form.Edit3->text(), "0");

    QTimer::singleShot(0, &form, [&] {
        form.Edit1->setText("观测点");
        form.Edit2->setText("120.5,30.25FZ(12,-7)");
        form.Edit3->setText("0.05");
        form.Button2->click();
    });
    EXPECT_TRUE(form.Run(state));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(state.siteCity, "观测点");
    EXPECT_NEAR(state.siteLongitude, 120.5012, 1e-9);
    EXPECT_NEAR(state.siteLatitude, 30.2493, 1e-9);
    EXPECT_NEAR(state.siteAltitude, 0.05, 1e-12);
    EXPECT_EQ(form.AltitudeText(), "0.05");
    EXPECT_FALSE(form.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(
        form.Memo1->toPlainText().endsWith(QString::fromStdString(ui::CoordinatePickerAddress())));

    // Reopened: the fields keep what was typed; cancelling leaves the state alone.
    state.siteCity = "unchanged";
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.Edit1->text(), "观测点");
        form.Edit2->setText("10,10");
        form.Button3->click();
    });
    EXPECT_FALSE(form.Run(state));
    EXPECT_FALSE(form.Accepted());
    EXPECT_EQ(state.siteCity, "unchanged");
    EXPECT_NEAR(state.siteLongitude, 120.5012, 1e-9);
}

// The dialog opens with the site in use and a line on what the height does; west and south
// read as such.
TEST_F(DialogTest, ShowsTheCurrentSiteAndWhatTheHeightDoes)
{
    tracking::TrackingState state;
    state.siteLongitude = 101.76792;
    state.siteLatitude = 36.63887;
    state.siteAltitude = 2.26;
    ui::TInputjwdForm form(nullptr, folder);
    QString shown, help;
    QTimer::singleShot(0, &form, [&] {
        shown = form.LabelSite->text();
        help = form.Memo2->toPlainText();
        form.Button3->click();
    });
    EXPECT_FALSE(form.Run(state));
    EXPECT_EQ(shown.toStdString(), "当前位置：东经101.76792° 北纬36.63887° 海拔2.26千米");
    EXPECT_TRUE(help.contains("中心线")) << help.toStdString();
    EXPECT_EQ(ui::CurrentSiteText(-70.5, -33.4, 0), "当前位置：西经70.5° 南纬33.4° 海拔0千米");
}

TEST_F(DialogTest, RunCutsTheCityTo99GbkBytes)
{
    tracking::TrackingState state;
    ui::TInputjwdForm form(nullptr, folder);
    form.Edit1->setMaxLength(200); // longer than the field allows, to reach the state's limit
    QTimer::singleShot(0, &form, [&] {
        form.Edit1->setText(QString(60, QChar(0x6C5F))); // 60 × "江", 120 GBK bytes
        form.Edit2->setText("120,30");
        form.Edit3->setText("0");
        form.Button2->click();
    });
    ASSERT_TRUE(form.Run(state));
    EXPECT_EQ(Gbk(state.siteCity).size(), 98u); // 49 characters; the 50th would split at byte 99
}

TEST_F(DialogTest, SavedSitesAreSafeGbkFilesListedAndChosen)
{
    ui::TInputjwdForm form(nullptr, folder);
    form.showMessage = Collect();
    EXPECT_EQ(form.ComboBox1->count(), 0); // no gcwz folder yet

    // Saving creates the folder; the file holds the three texts as typed, GBK, CR LF.
    form.Edit1->setText("杭州");
    form.Edit2->setText("120.5,30.25FZ(12,-7)");
    form.Edit3->setText("0.05");
    form.Button1Click();
    EXPECT_TRUE(messages.empty());
    const fs::path file = folder / "gcwz" / platform::PathFromUtf8("杭州.dat");
    EXPECT_EQ(platform::ReadFileBytes(file).value(),
              Gbk("杭州\r\n120.5,30.25FZ(12,-7)\r\n0.05\r\n"));

    // Names that would leave the folder or hide the file are made safe.
    form.Edit1->setText("../x/y");
    form.Button1Click();
    form.Edit1->setText(".hidden");
    form.Button1Click();
    EXPECT_TRUE(messages.empty());
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "gcwz");
    std::vector<std::string> listed;
    for (int i = 0; i < form.ComboBox1->count(); ++i)
        listed.push_back(form.ComboBox1->itemText(i).toStdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"__x_y.dat", "_hidden.dat", "杭州.dat"}));

    // Choosing fills the three fields; the stored name is kept as typed.
    form.Edit1->clear();
    form.Edit2->clear();
    form.Edit3->clear();
    form.ComboBox1->setCurrentIndex(0);
    form.ComboBox1Change();
    EXPECT_EQ(form.Edit1->text(), "../x/y");
    EXPECT_EQ(form.Edit2->text(), "120.5,30.25FZ(12,-7)");
    EXPECT_EQ(form.Edit3->text(), "0.05");
    EXPECT_TRUE(messages.empty());

    // Further lines are ignored; a short file fills what it has and reports the failure.
    ASSERT_TRUE(platform::WriteFileAtomic(folder / "gcwz" / "long.dat",
                                          Gbk("甲\r\n1,2\r\n0.1\r\nextra\r\n")));
    ASSERT_TRUE(platform::WriteFileAtomic(folder / "gcwz" / "short.dat", Gbk("乙\r\n3,4\r\n")));
    form.ListSavedSites();
    form.ComboBox1->setCurrentText("long.dat");
    form.ComboBox1Change();
    EXPECT_EQ(form.Edit1->text(), "甲");
    EXPECT_EQ(form.Edit3->text(), "0.1");
    EXPECT_TRUE(messages.empty());
    form.ComboBox1->setCurrentText("short.dat");
    form.ComboBox1Change();
    EXPECT_EQ(form.Edit1->text(), "乙");
    EXPECT_EQ(form.Edit2->text(), "3,4");
    EXPECT_EQ(form.Edit3->text(), "0.1");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "打开失败");

    // A file removed behind the list's back.
    fs::remove(folder / "gcwz" / "long.dat");
    form.ComboBox1->setCurrentText("long.dat");
    form.ComboBox1Change();
    EXPECT_EQ(messages.back(), "打开失败");
    EXPECT_FALSE(ui::LoadSiteLines(folder / "gcwz", "../set.dat"));
}

TEST_F(DialogTest, SavingNeedsAllThreeTextsAndReportsAFailedWrite)
{
    ui::TInputjwdForm form(nullptr, folder);
    form.showMessage = Collect();
    form.show();
    form.Edit1->setText("杭州");
    form.Edit2->setText("");
    form.Edit3->setText("");
    form.Button1Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "请将参数都输入后再保存");
    EXPECT_EQ(form.focusWidget(), form.Edit2); // coordinates are checked before the altitude
    EXPECT_FALSE(fs::exists(folder / "gcwz"));

    // A file where the folder should be: the save fails and says so.
    ASSERT_TRUE(platform::WriteFileAtomic(folder / "gcwz", "x"));
    form.Edit2->setText("120,30");
    form.Edit3->setText("0");
    form.Button1Click();
    EXPECT_EQ(messages.back(), "保存失败");
    EXPECT_EQ(form.ComboBox1->count(), 0);
}

TEST_F(DialogTest, MapPickerShowsItsTipThenOpensThePicker)
{
    ui::TInputjwdForm form(nullptr, folder);
    std::vector<std::string> tips, urls;
    form.showTip = [&](const std::string& t) { tips.push_back(t); };
    form.openUrl = [&](const QString& u) { urls.push_back(u.toStdString()); };
    form.Button4Click();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].rfind("此提示后会接着弹出在线地图网页", 0), 0u);
    EXPECT_TRUE(tips[0].ends_with(" " + ui::CoordinatePickerAddress()));
    EXPECT_EQ(urls, std::vector<std::string>{ui::CoordinatePickerAddress()});
}

// ---------------------------------------------------------------- tip dialog

TEST_F(DialogTest, SuppressedTipsPersistBackToBackAsGbk)
{
    const std::string first = ui::StartupNoticeText();
    const std::string second = "第二条提示 path/2022-10-14.htm";
    {
        ui::TAutotsForm tip(nullptr, folder);
        EXPECT_FALSE(tip.IsTipSuppressed(first));
        tip.SetTipText(first);
        tip.CheckBox1->setChecked(true);
        tip.Button2Click();
    }
    EXPECT_EQ(platform::ReadFileBytes(folder / "tishin.dat").value(), Gbk(first));
    {
        // A later start: the first is suppressed, also any part of it; the second is not.
        ui::TAutotsForm tip(nullptr, folder);
        EXPECT_TRUE(tip.IsTipSuppressed(first));
        EXPECT_TRUE(tip.IsTipSuppressed("设置观测位置 按钮"));
        EXPECT_FALSE(tip.IsTipSuppressed(second));
        tip.SetTipText(second);
        tip.CheckBox1->setChecked(true);
        tip.Button2Click();
        EXPECT_TRUE(tip.IsTipSuppressed(second));
    }
    EXPECT_EQ(platform::ReadFileBytes(folder / "tishin.dat").value(), Gbk(first) + Gbk(second));
    {
        ui::TAutotsForm tip(nullptr, folder);
        EXPECT_TRUE(tip.IsTipSuppressed(first));
        EXPECT_TRUE(tip.IsTipSuppressed(second));
        EXPECT_FALSE(ui::TAutotsForm::ShowUnlessSuppressed(nullptr, folder, second));
    }
    // Without the box ticked nothing is stored; deleting the file brings the tips back.
    {
        ui::TAutotsForm tip(nullptr, folder);
        tip.SetTipText("未勾选");
        tip.Button2Click();
    }
    EXPECT_EQ(platform::ReadFileBytes(folder / "tishin.dat").value(), Gbk(first) + Gbk(second));
    fs::remove(folder / "tishin.dat");
    ui::TAutotsForm tip(nullptr, folder);
    EXPECT_FALSE(tip.IsTipSuppressed(first));
}

TEST_F(DialogTest, TipsOf2048GbkBytesAreShownButNotSuppressed)
{
    std::string fits;
    for (int i = 0; i < 1023; ++i) fits += "字"; // 2046 GBK bytes
    fits += "x";                                 // 2047
    const std::string tooLong = fits + "y";      // 2048

    ui::TAutotsForm tip(nullptr, folder);
    tip.SetTipText(tooLong);
    EXPECT_EQ(tip.Memo4->toPlainText().toStdString(), tooLong);
    tip.CheckBox1->setChecked(true);
    tip.Button2Click();
    EXPECT_FALSE(fs::exists(folder / "tishin.dat"));

    // A short text set earlier does not stay armed behind a long one.
    ui::TAutotsForm again(nullptr, folder);
    again.SetTipText("短");
    again.SetTipText(tooLong);
    again.CheckBox1->setChecked(true);
    again.Button2Click();
    EXPECT_FALSE(fs::exists(folder / "tishin.dat"));

    ui::TAutotsForm third(nullptr, folder);
    third.SetTipText(fits);
    third.CheckBox1->setChecked(true);
    third.Button2Click();
    EXPECT_EQ(platform::ReadFileBytes(folder / "tishin.dat").value().size(), 2047u);
}

TEST_F(DialogTest, TipBoxIsUncheckedEachTimeItIsShown)
{
    ui::TAutotsForm tip(nullptr, folder);
    EXPECT_EQ(tip.windowTitle(), "提示");
    EXPECT_EQ(tip.CheckBox1->text(), "知道了，以后不要再提示");
    EXPECT_EQ(tip.Button2->text(), "确定(&Y)");
    tip.CheckBox1->setChecked(true);
    tip.show();
    EXPECT_FALSE(tip.CheckBox1->isChecked());
    tip.SetTipText(ui::StartupNoticeText());
    EXPECT_EQ(tip.Memo4->toPlainText().count('\n'), 1); // the CR LF shows as one line break
}

// ---------------------------------------------------------------- progress dialog

TEST_F(DialogTest, ProgressStopsAtItsMaximumAndCannotBeClosed)
{
    QWidget mainWindow;
    mainWindow.setGeometry(200, 150, 1028, 723);
    mainWindow.show();
    QTimer timer1;
    timer1.start(1000);

    auto wait = std::make_unique<ui::TWaitForm>(&mainWindow, &timer1);
    EXPECT_EQ(wait->windowTitle(), "正在计算");
    EXPECT_EQ(wait->size(), QSize(512, 88));
    EXPECT_FALSE(wait->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(wait->windowFlags() & Qt::WindowStaysOnTopHint);

    wait->Begin(10);
    EXPECT_FALSE(timer1.isActive());
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->ProgressBar1->maximum(), 10);
    EXPECT_EQ(wait->ProgressBar1->value(), 0);
    const QRect main = mainWindow.frameGeometry();
    EXPECT_EQ(wait->frameGeometry().left(), main.left() + 100);
    EXPECT_EQ(wait->frameGeometry().top(),
              main.top() + main.height() - wait->frameGeometry().height() - 20);

    for (int i = 0; i < 12; ++i) wait->Step();
    EXPECT_EQ(wait->ProgressBar1->value(), 10);

    EXPECT_FALSE(wait->close());
    EXPECT_TRUE(wait->isVisible());

    wait->End();
    EXPECT_FALSE(wait->isVisible());
    EXPECT_TRUE(timer1.isActive());

    // A search that leaves without End (an exception) still gets the timer back; a timer
    // that was off stays off.
    wait = std::make_unique<ui::TWaitForm>(&mainWindow, &timer1);
    wait->Begin(3);
    EXPECT_FALSE(timer1.isActive());
    wait.reset();
    EXPECT_TRUE(timer1.isActive());
    timer1.stop();
    ui::TWaitForm quiet(&mainWindow, &timer1);
    quiet.Begin(1);
    quiet.End();
    EXPECT_FALSE(timer1.isActive());
}

// ---------------------------------------------------------------- upgrade dialog

TEST_F(DialogTest, UpgradeDialogPlainAndMustUpgradeForms)
{
    ui::TSjForm form(nullptr);
    std::vector<std::string> urls;
    form.showMessage = Collect();
    form.openUrl = [&](const QString& u) { urls.push_back(u.toStdString()); };
    EXPECT_EQ(form.windowTitle(), "升级通知");
    EXPECT_EQ(form.size(), QSize(379, 271));
    EXPECT_EQ(form.Choice(), 0);

    form.SetNotice("20221112", "20221113", "修正了若干问题", false);
    EXPECT_EQ(form.Label3->text(), "20221112");
    EXPECT_EQ(form.Label4->text(), "20221113");
    EXPECT_EQ(form.Memo1->toPlainText(), "修正了若干问题");
    EXPECT_TRUE(form.Label5->isHidden());
    EXPECT_FALSE(form.Forced());
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_TRUE(form.Button3->isEnabled());
    form.Button2Click();
    EXPECT_EQ(form.Choice(), ui::TSjForm::DontRemind);
    form.Button3Click();
    EXPECT_EQ(form.Choice(), ui::TSjForm::RemindNextTime);

    // The page is known before any notice arrived (the start-up gate uses the dialog too).
    const std::string page = "http://" + tracking::BuiltInDataHost() + "/sjxz.htm";
    EXPECT_EQ(form.UpgradePage(), page);
    form.Button1Click();
    EXPECT_EQ(urls, std::vector<std::string>{page});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "如果网页没有自动打开,请在浏览器地址栏里手工输入下面网页访问 " + page);
    EXPECT_TRUE(form.isHidden()); // the page button does not close the dialog

    form.SetMustUpgrade(20230101, "必须升级");
    EXPECT_EQ(form.Label3->text(), "20221112");
    EXPECT_EQ(form.Label4->text(), "20230101");
    EXPECT_FALSE(form.Label5->isHidden());
    EXPECT_EQ(form.Label5->text(), "版本太老必须升级否则软件无法使用");
    EXPECT_TRUE(form.Forced());
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_FALSE(form.Button3->isEnabled());
    EXPECT_TRUE(form.Button1->isEnabled());

    netservice::UpgradeNoticeDecision d;
    d.currentVersionText = "20221112";
    d.latestText = "20221120";
    d.noticeText = "新版本";
    d.upgradePage = "http://example.test/sjxz.htm";
    form.SetNotice(d);
    EXPECT_FALSE(form.Forced());
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_EQ(form.UpgradePage(), d.upgradePage);
}

// ---------------------------------------------------------------- about box

TEST_F(DialogTest, AboutBoxShowsItsPicturesVersionAndAnyWebAddress)
{
    ui::TAboutForm about(nullptr);
    EXPECT_EQ(about.windowTitle(), "关于");
    EXPECT_EQ(about.size(), QSize(590, 441));
    EXPECT_EQ(about.Label1->text(), "眺穹之空间站追踪");
    EXPECT_EQ(about.Label2->text(), QString::fromUtf8("版本 " TQ_VERSION));
    EXPECT_EQ(about.Image3->pixmap().size(), QSize(96, 90));
    EXPECT_EQ(about.Image1->pixmap().size(), QSize(590, 193));
    std::vector<std::string> urls;
    about.openUrl = [&](const QString& u) { urls.push_back(u.toStdString()); };
    about.Label3Click();
    // A build without a web address shows no link and nothing that refers to a web site.
    const std::string web = TQ_WEB_ADDRESS;
    EXPECT_EQ(about.Label3->isHidden(), web.empty());
    EXPECT_EQ(urls, web.empty() ? std::vector<std::string>{} : std::vector<std::string>{web});
    EXPECT_EQ(about.Label4->text().contains(QString::fromUtf8("网站")), !web.empty());
}

// The upgrade dialog's "当前版本号" and the number notices are compared with are the project
// version written without its dots (2022.11.12 is 20221112), so a new version moves all.
TEST(Version, TheUpgradeNumberIsTheProjectVersion)
{
    std::string digits;
    std::string part;
    for (const char c : std::string(TQ_VERSION) + ".") {
        if (c != '.') {
            part += c;
            continue;
        }
        digits += (digits.empty() || part.size() == 2 ? "" : "0") + part;
        part.clear();
    }
    EXPECT_EQ(std::to_string(netservice::kProgramVersion), digits);
    EXPECT_EQ(tracking::programVersion, netservice::kProgramVersion);
}

// ---------------------------------------------------------------- workers

class Receiver : public QObject {
public:
    struct Posted {
        int message;
        long long wParam;
    };
    std::vector<Posted> posted;
    ui::WorkerReceiverGuard guard{this};

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == ui::MessageEventType()) {
            const auto* m = static_cast<ui::MessageEvent*>(e);
            posted.push_back({m->message(), m->wParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// True once every worker that held the receiver has finished.
bool WorkersDone(const std::weak_ptr<ui::WorkerReceiver>& receiver, long owners)
{
    return WaitFor([&] { return receiver.use_count() <= owners; });
}

TEST_F(DialogTest, DownloadWorkerPostsBusyThenDoneWithItsResult)
{
    Receiver window;
    auto mailbox = std::make_shared<ui::DownloadMailbox>();
    ui::getgdgsthread::Start(window.guard.Get(), mailbox, [] {
        return netservice::ElementListResult{1, {"中国空间站", "-2", "50"}};
    });
    ASSERT_TRUE(WaitFor([&] { return window.posted.size() == 2; }));
    EXPECT_EQ(window.posted[0].message, ui::UM_DOWNLOAD_BUSY);
    EXPECT_EQ(window.posted[1].message, ui::UM_DOWNLOAD_DONE);
    EXPECT_EQ(window.posted[1].wParam, 1);
    const auto result = mailbox->Take();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines.size(), 3u);
    EXPECT_FALSE(mailbox->Take());

    // A fetch that throws becomes a failed exchange, not a dead program.
    ui::getgdgsthread::Start(window.guard.Get(), mailbox, []() -> netservice::ElementListResult {
        throw std::runtime_error("x");
    });
    ASSERT_TRUE(WaitFor([&] { return window.posted.size() == 4; }));
    EXPECT_EQ(window.posted[3].wParam, netservice::download::kSocketFailed);
    EXPECT_TRUE(WorkersDone(window.guard.Get(), 1));
}

// A loopback port with nobody listening: bound once, then released.
uint16_t UnusedPort()
{
    return testnet::sock::UnusedPort();
}

// Serves one fixed HTTP reply to one connection on 127.0.0.1.
class OneReplyServer {
public:
    explicit OneReplyServer(std::string reply)
    {
        namespace sock = testnet::sock;
        listener_ = sock::ListenLoopback(1, port);
        thread_ = std::thread([this, reply = std::move(reply)] {
            while (!stop_ && !sock::WaitReadable(listener_, 50)) {}
            if (stop_) return;
            const sock::Socket c = sock::Accept(listener_);
            if (c == sock::kNone) return;
            char buf[2048];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const long n = sock::Recv(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            sock::Send(c, reply.data(), reply.size());
            sock::Close(c);
        });
    }
    ~OneReplyServer()
    {
        stop_ = true;
        thread_.join();
        testnet::sock::Close(listener_);
    }
    uint16_t port = 0;

private:
    testnet::sock::Socket listener_ = testnet::sock::kNone;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(DialogTest, WorkersOverTheLoopbackNetwork)
{
    Receiver window;
    const uint16_t closed = UnusedPort();

    // Refused connection: the download reports -3, the notice posts nothing.
    auto downloads = std::make_shared<ui::DownloadMailbox>();
    auto notices = std::make_shared<ui::NoticeMailbox>();
    ui::getgdgsthread::Start(window.guard.Get(), downloads,
                             ui::getgdgsthread::NetworkFetch("127.0.0.1", closed, ""));
    ui::Sjthread::Start(window.guard.Get(), notices,
                        ui::Sjthread::NetworkFetch("127.0.0.1", closed));
    ASSERT_TRUE(WorkersDone(window.guard.Get(), 1));
    QCoreApplication::processEvents();
    ASSERT_EQ(window.posted.size(), 2u);
    EXPECT_EQ(window.posted[1].message, ui::UM_DOWNLOAD_DONE);
    EXPECT_EQ(window.posted[1].wParam, netservice::download::kConnectFailed);
    EXPECT_FALSE(notices->Take());

    // A reply arrives: the worker hands over the whole response and posts once.
    OneReplyServer server(
        "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n[DATA1]1[");
    ui::Sjthread::Start(window.guard.Get(), notices,
                        ui::Sjthread::NetworkFetch("127.0.0.1", server.port));
    ASSERT_TRUE(WaitFor([&] { return window.posted.size() == 3; }));
    EXPECT_EQ(window.posted[2].message, ui::UM_NOTICE_RECEIVED);
    const auto notice = notices->Take();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->code, 1);
    EXPECT_TRUE(notice->buffer.ends_with("\r\n\r\n[DATA1]1["));
    EXPECT_TRUE(WorkersDone(window.guard.Get(), 1));
}

TEST_F(DialogTest, WorkersOutliveTheirWindowWithoutPosting)
{
    auto window = std::make_unique<Receiver>();
    std::weak_ptr<ui::WorkerReceiver> receiver = window->guard.Get();
    auto downloads = std::make_shared<ui::DownloadMailbox>();
    auto notices = std::make_shared<ui::NoticeMailbox>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};

    ui::getgdgsthread::Start(window->guard.Get(), downloads, [released, &started] {
        ++started;
        released.wait();
        return netservice::ElementListResult{netservice::download::kNoListStart, {}};
    });
    ui::Sjthread::Start(window->guard.Get(), notices, [released, &started] {
        ++started;
        released.wait();
        return netservice::NoticeFetchResult{1, "reply"};
    });
    ASSERT_TRUE(WaitFor([&] { return started == 2; }));
    // The BUSY message may already be queued; destroying the window drops it.
    window.reset();
    release.set_value();
    ASSERT_TRUE(WorkersDone(receiver, 0));
    QCoreApplication::processEvents();
    // Both jobs ran to their end and left their results where nobody reads them.
    EXPECT_TRUE(downloads->Take());
    EXPECT_TRUE(notices->Take());
}

} // namespace
