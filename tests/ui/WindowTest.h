// What the window tests share: one QApplication for the process, waiting on its event loop,
// and a scratch account whose program folder holds copies of the shipped data files.
#pragma once

#include "platform/Files.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace windowtest {

// The application goes before the process does, so that what it holds is released.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete QApplication::instance(); }
};
inline ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "tiaoqiong-tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// Processes events until the condition holds; 20 s covers the ten-day nearby search on a
// loaded machine (it takes about one second alone).
inline bool WaitFor(const std::function<bool()>& condition, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Xining with the shipped elements of the file, the site of the transit of 2026-09-21.
inline const std::vector<std::string> kXiningSettings = {
    "101.76792", "36.63887", "0", "", "", "0", "1", "西宁", "", "", "", "2.3"};

// A folder of its own for the running test, gone when the test is: app/ in it holds copies
// of the files of dataFolder (the shipped data).
struct ScratchAccount {
    ScratchAccount(const std::string& prefix, const std::filesystem::path& dataFolder)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(::testing::TempDir()) /
               (prefix + "_" + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        app = root / "app";
        std::filesystem::create_directories(app);
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
            std::filesystem::copy_file(entry.path(), app / entry.path().filename());
    }
    ~ScratchAccount()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    ScratchAccount(const ScratchAccount&) = delete;
    ScratchAccount& operator=(const ScratchAccount&) = delete;

    // A window environment that asks nobody: messages and tips vanish, pages open, no
    // notice arrives. Tests replace what they watch.
    ui::MainFormEnvironment QuietEnvironment(const std::filesystem::path& documents) const
    {
        ui::MainFormEnvironment env;
        env.appFolder = app;
        env.documentsFolder = QString::fromStdString(platform::PathToUtf8(documents));
        env.showMessage = [](const QString&) {};
        env.openUrl = [](const QUrl&) { return true; };
        env.showTip = [](const std::string&) {};
        env.fetchNotice = [] { return netservice::NoticeFetchResult{-2, {}}; };
        // A refresh (the automatic one too) reaches no host outside: a closed loopback port.
        env.elementUrl = "http://127.0.0.1:9/gp.php?CATNR={catnr}";
        return env;
    }

    std::filesystem::path root, app;
};

} // namespace windowtest
