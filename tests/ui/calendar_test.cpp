// Calendar files from the window's list: the grid's context menu saves a row's event or the
// whole list, read back by a real iCalendar parser. Headless on Qt's offscreen platform.
#include "platform/Files.h"
#include "platform/HostClock.h"
#include "tests/support/Spawn.h"
#include "tests/ui/WindowTest.h"
#include "ui/MainForm.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using windowtest::WaitFor;

namespace {

// The UIDs of the events of a calendar file, as Debian's python3-icalendar reads them. The
// file goes in on standard input and the parser ends its output with "end": under Wine the
// parser is a host program that the Windows side starts but cannot wait for.
std::vector<std::string> ParsedUids(const fs::path& file)
{
    const fs::path out = fs::path(file).concat(".uids"), err = fs::path(file).concat(".err");
    testproc::Run(
        {"/usr/bin/python3", "-c",
         "import icalendar,sys; c = icalendar.Calendar.from_ical(sys.stdin.buffer.read()); "
         "[print(e['UID']) for e in c.walk('VEVENT')]; print('end')"},
        out, err, file);
    std::vector<std::string> uids;
    QElapsedTimer clock;
    clock.start();
    do {
        uids.clear();
        std::istringstream lines(platform::ReadFileBytes(out).value_or(""));
        for (std::string uid; std::getline(lines, uid);) {
            while (!uid.empty() && uid.back() == '\r') uid.pop_back();
            uids.push_back(uid);
        }
        if (!uids.empty() && uids.back() == "end") {
            uids.pop_back();
            return uids;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (clock.elapsed() < 20000);
    return {"parser failed: " + platform::ReadFileBytes(err).value_or("")};
}

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowtest::EnsureApplication();
        ASSERT_TRUE(platform::UseHostZone("Asia/Shanghai"));
        ASSERT_TRUE(platform::WriteLinesAtomic(app / "set.dat", windowtest::kXiningSettings, true));

        ui::MainFormEnvironment env = account.QuietEnvironment(root / "docs");
        // 2026-09-20 12:00 at UTC+8, the day before the solar transit at Xining.
        env.now = [] { return orbit::DateTime(2026, 9, 20, 4, 0, 0); };
        env.saveFile = [this](const QString& suggested) {
            suggestedNames.push_back(suggested.toStdString());
            return answer;
        };
        form = std::make_unique<ui::TMainForm>(env);
        ASSERT_FALSE(form->ExitRequested());
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->Timer1->isActive(); }));
    }
    void TearDown() override { form.reset(); }
    std::string Status() const { return form->Label12->text().toStdString(); }

    windowtest::ScratchAccount account{"tq_calendar", TQ_DATA_DIR};
    const fs::path& root = account.root;
    const fs::path& app = account.app;
    QString answer; // what the save dialog answers; empty = cancelled
    std::vector<std::string> suggestedNames;
    std::unique_ptr<ui::TMainForm> form;
};

} // namespace

TEST_F(CalendarTest, RowAndWholeListAreSavedAsCalendarsThatParse)
{
    form->SpeedButton1Click(); // solar transits
    ASSERT_TRUE(WaitFor([&] { return form->GridText(1, 0) != ""; }));
    const int events = form->GridRowCount() - 2; // less the header and the closing row
    ASSERT_GE(events, 1);

    // On an event row both items; on the closing row only the whole list.
    std::unique_ptr<QMenu> onRow(form->CalendarMenu(1));
    std::unique_ptr<QMenu> onClosing(form->CalendarMenu(events + 1));
    ASSERT_EQ(onRow->actions().size(), 2);
    EXPECT_TRUE(onRow->actions()[0]->isEnabled());
    EXPECT_TRUE(onRow->actions()[1]->isEnabled());
    EXPECT_FALSE(onClosing->actions()[0]->isEnabled());
    EXPECT_TRUE(onClosing->actions()[1]->isEnabled());

    // Cancelled: nothing written.
    onRow->actions()[0]->trigger();
    ASSERT_EQ(suggestedNames.size(), 1u);
    EXPECT_FALSE(fs::exists(root / "row.ics"));

    // The row: the station's solar transit of 2026-09-21 10:59 (UTC+8), one event, ".ics"
    // added to a name given without it.
    answer = QString::fromStdString((root / "row").string());
    onRow->actions()[0]->trigger();
    ASSERT_EQ(suggestedNames.size(), 2u);
    EXPECT_EQ(suggestedNames[1], "中国空间站_凌日_2026-09-21_1059.ics");
    const auto row = ParsedUids(root / "row.ics");
    ASSERT_EQ(row.size(), 1u) << (row.empty() ? "" : row[0]);
    EXPECT_EQ(row[0], "sun-48274-20260921T0259@tiaoqiong");
    EXPECT_NE(Status().find("已存入日历(1 个事件)"), std::string::npos) << Status();

    // The whole list: every event, the row's among them; a name cleaned of what no file
    // system takes.
    answer = QString::fromStdString((root / "list.ics").string());
    onClosing->actions()[1]->trigger();
    EXPECT_EQ(suggestedNames.back(), "中国空间站_凌日列表_2026-09-21.ics");
    const auto all = ParsedUids(root / "list.ics");
    ASSERT_EQ(int(all.size()), events);
    EXPECT_EQ(all[0], row[0]);
    for (const std::string& name : suggestedNames)
        EXPECT_EQ(name.find_first_of("\\/:*?\"<>|"), std::string::npos) << name;

    // A list without events offers nothing.
    form->SpeedButton2Click(); // lunar transits: none in these ten days
    ASSERT_EQ(form->session.List(), view::ListKind::LunarTransits);
    ASSERT_TRUE(form->session.Rows().transits.empty());
    std::unique_ptr<QMenu> empty(form->CalendarMenu(1));
    EXPECT_FALSE(empty->actions()[0]->isEnabled());
    EXPECT_FALSE(empty->actions()[1]->isEnabled());
}
