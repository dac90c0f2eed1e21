// The automatic refresh of the window: on in the shipped settings, at start when the set is
// older than twelve hours, against a real nginx over HTTPS with a CA made for the test.
#include "platform/Files.h"
#include "platform/HostClock.h"
#include "tests/netservice/HttpsNginx.h"
#include "tests/ui/WindowTest.h"
#include "ui/MainForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using windowtest::WaitFor;

namespace {

const std::string kOldCss1 =
    "1 48274U 21035A   26143.84595380  .00015119  00000+0  18668-3 0  9992";
const std::string kOldCss2 =
    "2 48274  41.4681 110.0180 0011089 269.2332  90.7236 15.59764195289365";

} // namespace

TEST(AutomaticRefresh, ShippedSettingsRefreshAnOldSetAtStartOverHttps)
{
    const std::string nginx = testnet::FindProgram({"/usr/sbin/nginx", "/usr/local/sbin/nginx"});
    const std::string openssl =
        testnet::FindProgram({"/usr/bin/openssl", "/usr/local/bin/openssl"});
    if (nginx.empty() || openssl.empty()) GTEST_SKIP() << "nginx or openssl is not installed";
    windowtest::EnsureApplication();
    ASSERT_TRUE(platform::UseHostZone("Asia/Shanghai"));
    windowtest::ScratchAccount account{"tq_refresh", TQ_DATA_DIR};
    const fs::path server = account.root / "server";
    fs::create_directories(server / "www" / "gp");
    ASSERT_TRUE(testnet::MakeTestCertificates(openssl, server));

    // The shipped settings as they are; the station's set of May stored, the source
    // serving the shipped one of 2026-09-18 (the ISS gets a 404).
    const auto settings = platform::ReadLines(account.app / "set.dat", true).value();
    ASSERT_EQ(settings.size(), 12u);
    ASSERT_EQ(settings[5], "1");
    auto lines = platform::ReadLines(account.app / "kjz.dat", true).value();
    const auto shipped = lines;
    lines[3] = kOldCss1;
    lines[4] = kOldCss2;
    ASSERT_TRUE(platform::WriteLinesAtomic(account.app / "kjz.dat", lines, true));
    ASSERT_TRUE(
        platform::WriteFileAtomic(server / "www" / "gp" / "48274.txt",
                                  "CSS (TIANHE)\r\n" + shipped[3] + "\r\n" + shipped[4] + "\r\n"));
    testnet::HttpsNginx https(nginx, server);
    ASSERT_TRUE(https.Ready()) << https.Log();

    ui::MainFormEnvironment env = account.QuietEnvironment(account.root / "docs");
    env.elementUrl = https.Url("/NORAD/elements/gp.php");
    env.caFile = (server / "ca.crt").string();
    env.now = [] { return orbit::DateTime(2026, 9, 20, 4, 0, 0); };
    ui::TMainForm form(env);
    ASSERT_FALSE(form.ExitRequested());
    EXPECT_TRUE(form.CheckBox2->isChecked());
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.state.tleLine1 == shipped[3]; }, 30000))
        << form.Label12->text().toStdString() << "\n"
        << https.Log();
    EXPECT_EQ(platform::ReadLines(account.app / "kjz.dat", true).value()[3], shipped[3]);
    EXPECT_EQ(form.Label12->text().toStdString().rfind("轨道参数已更新(中国空间站),重新计算", 0),
              0u)
        << form.Label12->text().toStdString();
    // And every twelve hours while the window runs.
    ASSERT_NE(form.RefreshTimer, nullptr);
    EXPECT_TRUE(form.RefreshTimer->isActive());
    EXPECT_EQ(form.RefreshTimer->interval(), 12 * 3600 * 1000);
}

// A set younger than twelve hours is not refreshed at start: nobody is asked.
TEST(AutomaticRefresh, AFreshSetIsLeftAlone)
{
    windowtest::EnsureApplication();
    ASSERT_TRUE(platform::UseHostZone("Asia/Shanghai"));
    windowtest::ScratchAccount account{"tq_refresh", TQ_DATA_DIR};
    testnet::LoopbackServer source({{testnet::HttpOk("No GP data found")}});
    ui::MainFormEnvironment env = account.QuietEnvironment(account.root / "docs");
    env.elementUrl = "http://127.0.0.1:" + std::to_string(source.Port()) + "/gp.php?CATNR={catnr}";
    // Eleven hours after the shipped station set's epoch (2026-09-18 07:08:44 UTC).
    env.now = [] { return orbit::DateTime(2026, 9, 18, 18, 8, 0); };
    ui::TMainForm form(env);
    ASSERT_FALSE(form.ExitRequested());
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.Timer1->isActive(); }));
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(source.Requests().empty());
    EXPECT_TRUE(form.Button14->isEnabled());
}
