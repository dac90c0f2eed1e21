// The progress window "正在计算" of the long searches that run on the window's thread. It
// cannot be closed by the user and offers no cancel; while it is up the main window takes
// no input, so a click cannot start a second search inside the running one.
#pragma once

#include "predict/Progress.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace ui {

class TWaitForm : public QWidget, public predict::Progress {
    Q_OBJECT
public:
    // timer1: the live view's timer, stopped from Begin to End (may be null).
    TWaitForm(QWidget* mainWindow, QTimer* timer1);
    // Ends a search that did not reach End (an exception), so the timer comes back.
    ~TWaitForm() override;

    // Stops the timer (remembering whether it ran), sets the range 0..maximum, shows the
    // window without blocking and paints it.
    void Begin(int maximum) override;
    // One unit of work: position + 1 while below the maximum, repaint, pending events.
    void Step() override;
    // Closes the window and restores the timer.
    void End() override;

    QLabel* Label1;
    QProgressBar* ProgressBar1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceOverMainWindow();

    QPointer<QWidget> mainWindow_;
    QPointer<QTimer> timer1_;
    bool timerWasActive_ = false;
    bool running_ = false;
    bool closing_ = false;
};

} // namespace ui
