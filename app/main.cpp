// 眺穹: the window program. Everything it needs lies beside it; it reads no command line.
#include <QApplication>

#include <exception>

#include <QMessageBox>

#include "ui/AboutForm.h"
#include "ui/InputjwdForm.h"
#include "ui/MainForm.h"
#include "ui/SjForm.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        ui::TMainForm mainForm;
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
