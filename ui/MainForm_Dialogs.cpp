// The dialogs as the main window uses them: the start-up notice and gate, tips, the
// position dialog, the about box and the progress window of the long searches.
#include <QLabel>
#include <QTimer>
#include <QUrl>

#include "ui/AboutForm.h"
#include "ui/AutotsForm.h"
#include "ui/InputjwdForm.h"
#include "ui/MainForm.h"
#include "ui/SjForm.h"
#include "ui/WaitForm.h"

namespace ui {

// The stored pointers replace the old ones, and the hooks are wired again each time, so a form
// created later gets the same callbacks.
void TMainForm::AttachForms(TAboutForm* about, TSjForm* upgrade, TInputjwdForm* position)
{
    aboutForm_ = about;
    sjForm_ = upgrade;
    inputjwdForm_ = position;
    WireDialogHooks();
}

void TMainForm::WireDialogHooks()
{
    auto message = [this](const QString& text) { Message(text); };
    auto open = [this](const QString& address) { OpenUrl(QUrl(address)); };
    if (aboutForm_) aboutForm_->openUrl = open;
    if (sjForm_) {
        sjForm_->showMessage = message;
        sjForm_->openUrl = open;
    }
    if (inputjwdForm_) {
        inputjwdForm_->showMessage = message;
        inputjwdForm_->openUrl = open;
        inputjwdForm_->showTip = [this](const std::string& text) { ShowTip(text); };
    }
}

TAboutForm& TMainForm::AboutForm()
{
    // Created only on first use. The other two pointers are passed unchanged, and their hooks are
    // simply assigned again.
    if (!aboutForm_) AttachForms(new TAboutForm(this), sjForm_, inputjwdForm_);
    return *aboutForm_;
}

TSjForm& TMainForm::SjForm()
{
    if (!sjForm_) AttachForms(aboutForm_, new TSjForm(this), inputjwdForm_);
    return *sjForm_;
}

TInputjwdForm& TMainForm::InputjwdForm()
{
    // The position form is the only one given the application folder.
    if (!inputjwdForm_) AttachForms(aboutForm_, sjForm_, new TInputjwdForm(this, state.appFolder));
    return *inputjwdForm_;
}

void TMainForm::ShowTip(const std::string& text)
{
    // An env_.showTip hook, when set, takes the place of the tip window.
    if (env_.showTip) {
        env_.showTip(text);
        return;
    }
    TAutotsForm::ShowUnlessSuppressed(this, state.appFolder, text);
}

void TMainForm::ShowStartupNotice()
{
    ShowTip(StartupNoticeText());
}

void TMainForm::ShowForcedUpgradeAtStartup(int latestVersion, const std::string& noticeText)
{
    // A local form, separate from the shared sjForm_, so WireDialogHooks never reaches it. Its
    // hooks are therefore set here by hand before the blocking exec.
    TSjForm gate(this);
    gate.showMessage = [this](const QString& text) { Message(text); };
    gate.openUrl = [this](const QString& address) { OpenUrl(QUrl(address)); };
    gate.SetMustUpgrade(latestVersion, noticeText);
    gate.SetUpgradePage("http://" + state.dataHost + "/sjxz.htm");
    gate.exec();
}

bool TMainForm::RunPositionDialog()
{
    TInputjwdForm& dialog = InputjwdForm();
    // The altitude text is copied only when the dialog's Run reports true.
    if (!dialog.Run(state)) return false;
    altitudeText_ = dialog.AltitudeText();
    return true;
}

void TMainForm::Button13Click()
{
    TimerPause pause(*Timer1);
    AboutForm().exec();
}

void TMainForm::RunWithProgress(const std::function<void(predict::Progress&)>& work)
{
    // The progress window serves as the work's Progress. The work runs right here, on this thread,
    // before the window is destroyed at the return.
    TWaitForm progress(this, Timer1);
    work(progress);
}

} // namespace ui
