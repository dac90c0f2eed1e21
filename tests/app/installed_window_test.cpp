// The window started as the installed program starts it, from a scratch install whose
// prefix it must not write to: its files go to the user's data folder.
#include "app/WindowSetup.h"
#include "platform/Files.h"
#include "tests/ui/WindowTest.h"
#include "ui/InputjwdForm.h"
#include "ui/MainForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The prefix must already hold an install; SetUp fails with a hint when bin/tiaoqiong is absent.
const fs::path kPrefix = TQ_INSTALL_TEST_PREFIX;

using windowtest::WaitFor;

// The shared QApplication must exist before any widget is made; qApp points at it afterwards.
QApplication& Application()
{
    windowtest::EnsureApplication();
    return *qApp;
}

// Every file under a folder with its bytes, to show that nothing there changed.
std::map<fs::path, std::string> Snapshot(const fs::path& folder)
{
    // A map keyed by path makes two snapshots equal only when the same files hold the same bytes;
    // an unreadable file counts as empty.
    std::map<fs::path, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path()] = platform::ReadFileBytes(e.path()).value_or("");
    return files;
}

class InstalledWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application();
        ASSERT_TRUE(fs::exists(kPrefix / "bin" / "tiaoqiong")) << "install into " << kPrefix;
        root = fs::path(::testing::TempDir()) / ("tq_installed_" + std::to_string(::getpid()));
        fs::remove_all(root);
        // With HOME pointed at scratch and XDG_DATA_HOME removed, the lookup must resolve to
        // HOME/.local/share/tiaoqiong.
        fs::create_directories(root / "home");
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        user = root / "home" / ".local" / "share" / "tiaoqiong";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root, user;
};

TEST_F(InstalledWindowTest, SeedsTheUserFolderAndSavesSitesAndElementsThere)
{
    // The snapshot comes before WindowEnvironment, so the last check covers the seeding as well as
    // every save.
    const auto shippedBefore = Snapshot(kPrefix / "share" / "tiaoqiong");
    QString warning;
    ui::MainFormEnvironment env = app::WindowEnvironment(kPrefix / "bin", &warning);
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    EXPECT_EQ(env.appFolder, user);
    // Both sides go through canonical, so two spellings of the same folder still compare equal.
    EXPECT_EQ(fs::canonical(env.shareFolder), fs::canonical(kPrefix / "share" / "tiaoqiong"));

    // Every shown message is kept; the test expects none at the end.
    std::vector<std::string> messages;
    env.showMessage = [&](const QString& text) { messages.push_back(text.toStdString()); };
    env.showTip = [](const std::string&) {};
    env.fetchNotice = [] { return netservice::NoticeFetchResult{-3, {}}; };
    // A fresher element list, as the data server would send it.
    auto fresh = platform::ReadLines(user / "kjz.dat", true).value();
    fresh[5] = "测试发布者";
    env.fetchElements = [&] { return netservice::ElementListResult{1, fresh}; };

    ui::TMainForm form(std::move(env));
    // On failure, the first collected message is printed as the reason.
    ASSERT_FALSE(form.ExitRequested()) << (messages.empty() ? "" : messages.front());
    form.show();
    // The session rows are checked only once Timer1 is running.
    ASSERT_TRUE(WaitFor([&] { return form.Timer1->isActive(); }));
    EXPECT_GT(form.session.RowCount(), 0); // the shipped star, map and element files were read

    // A site saved in the position dialog, then taken.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto* dialog = qobject_cast<ui::TInputjwdForm*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        // deleteLater, because the timer is still inside its own timeout signal.
        poll->deleteLater();
        dialog->Edit1->setText("Xining");
        dialog->Edit2->setText("101.76792,36.63887");
        dialog->Edit3->setText("2.3");
        dialog->Button1Click();
        dialog->Button2Click();
    });
    poll->start(5);
    form.Button10->click();
    EXPECT_TRUE(fs::exists(user / "gcwz" / "Xining.dat"));
    // Index 7 of set.dat holds the name of the taken site.
    EXPECT_EQ(platform::ReadLines(user / "set.dat", true).value().at(7), "Xining");

    form.Button14->click();
    // Button14 is re-enabled once the fetch finishes.
    ASSERT_TRUE(WaitFor([&] { return form.Button14->isEnabled(); }));
    EXPECT_EQ(platform::ReadLines(user / "kjz.dat", true).value(), fresh);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Snapshot(kPrefix / "share" / "tiaoqiong"), shippedBefore);
}

TEST(QtLanguage, StandardDialogsSpeakChinese)
{
    QApplication& app = Application();
    const QLocale loaded = app::InstallQtTranslations(app, QCoreApplication::applicationDirPath());
    ASSERT_EQ(loaded.language(), QLocale::Chinese) << "qt6-translations-l10n installed?";
    QMessageBox box(QMessageBox::Question, "眺穹", "?", QMessageBox::Save | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
    QFileDialog dialog;
    // Only the non-native dialog has Qt's own button box to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
}

} // namespace
