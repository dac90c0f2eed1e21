/*
 * Shows an application-modal progress window that predict::Progress calls drive. Begin stops
 * timer1 and remembers whether it was running, Step advances the bar and handles pending events,
 * and End closes the window and restarts the timer. closing_ lets only End close the window.
 * running_ keeps a repeated Begin from overwriting the remembered timer state.
 */
#include "ui/WaitForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace ui {

TWaitForm::TWaitForm(QWidget* mainWindow, QTimer* timer1)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      mainWindow_(mainWindow), timer1_(timer1)
{
    setObjectName("WaitForm");
    setWindowTitle(QString::fromUtf8("正在计算"));
    setFixedSize(512, 88);
    setWindowModality(Qt::ApplicationModal);

    Label1 = new QLabel(QString::fromUtf8("正在计算 请不要在界面上做其他操作 耐心等待"), this);
    Label1->setObjectName("Label1");
    Label1->move(8, 8);
    Label1->adjustSize();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(8, 32, 497, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

TWaitForm::~TWaitForm()
{
    // This restores the timer if a search left by an exception and never called End.
    if (running_) End();
}

void TWaitForm::Begin(int maximum)
{
    // A second Begin while running keeps the first call's timer state; otherwise the stopped timer
    // would be recorded as inactive and never restarted.
    if (!running_) {
        timerWasActive_ = timer1_ && timer1_->isActive();
        if (timer1_) timer1_->stop();
        running_ = true;
    }
    closing_ = false;
    // A negative maximum becomes 0, and QProgressBar shows a 0..0 range as a busy indicator.
    ProgressBar1->setRange(0, std::max(maximum, 0));
    ProgressBar1->setValue(0);
    show();
    // The window is painted at once because the search then holds the window's thread.
    repaint();
}

void TWaitForm::Step()
{
    // Extra steps are ignored, for example Begin(3) followed by five Steps leaves the value at 3.
    if (ProgressBar1->value() < ProgressBar1->maximum())
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    repaint();
    QCoreApplication::processEvents();
}

void TWaitForm::End()
{
    // closing_ is set before close() so closeEvent accepts the event.
    closing_ = true;
    close();
    if (running_) {
        running_ = false;
        if (timer1_ && timerWasActive_) timer1_->start();
    }
}

void TWaitForm::closeEvent(QCloseEvent* event)
{
    if (closing_)
        event->accept();
    else
        event->ignore(); // the user cannot close it while the search runs
}

void TWaitForm::showEvent(QShowEvent* event)
{
    // Only program-initiated shows reposition the window; shows that come from the window system
    // leave it where it is.
    if (!event->spontaneous()) PlaceOverMainWindow();
    QWidget::showEvent(event);
}

void TWaitForm::PlaceOverMainWindow()
{
    if (!mainWindow_) return;
    const QRect main = mainWindow_->frameGeometry();
    const int ownHeight = frameGeometry().height();
    // For example, a main frame at top 100 with height 600 and an own frame height of 120 give y =
    // 560, which puts the bottom 20 px above the main window's bottom and 100 px right of its left
    // edge.
    move(main.left() + 100, main.top() + main.height() - ownHeight - 20);
}

} // namespace ui
