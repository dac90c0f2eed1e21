// 眺穹: the window program. Its one option is --version; where its files lie is settled by
// the data-folder lookup (platform/DataFolder.h).
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>

#include <QIcon>
#include <QMessageBox>

#include "app/WindowSetup.h"
#include "buildconfig.h"
#include "platform/Files.h"
#include "ui/AboutForm.h"
#include "ui/InputjwdForm.h"
#include "ui/MainForm.h"
#include "ui/SjForm.h"

int main(int argc, char** argv)
{
    // Answered before Qt starts, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tiaoqiong %s\n", TQ_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("tiaoqiong");
    QApplication::setWindowIcon(QIcon::fromTheme("tiaoqiong"));
    app::InstallQtTranslations(app, QCoreApplication::applicationDirPath());
    try {
        QString warning;
        ui::MainFormEnvironment env =
            app::WindowEnvironment(
                platform::PathFromUtf8(QCoreApplication::applicationDirPath().toStdString()),
                &warning);
        if (!warning.isEmpty()) QMessageBox::warning(nullptr, QString::fromUtf8("眺穹"), warning);
        ui::TMainForm mainForm(std::move(env));
        if (mainForm.ExitRequested()) return mainForm.ExitCode();
        // Created once here and reused; the tip and progress windows are made per use.
        auto* about = new ui::TAboutForm(&mainForm);
        auto* upgrade = new ui::TSjForm(&mainForm);
        auto* position = new ui::TInputjwdForm(&mainForm, mainForm.state.appFolder);
        mainForm.AttachForms(about, upgrade, position);
        mainForm.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromUtf8("眺穹"), QString::fromUtf8(e.what()));
        return 1;
    }
}
