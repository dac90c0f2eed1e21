// The about box "关于": pictures, program name and build, the web address (a link) and
// the credits.
#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace ui {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent);

    // Pressing the web address opens it.
    void Label3Click();

    std::function<void(const QString&)> openUrl;

    QLabel* Image1; // banner
    QLabel* Image2;
    QLabel* Image3; // the picture the forecast picture's credit line draws too
    QLabel* Image4; // icon
    QFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3; // web address
    QLabel* Label4;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label9;
    QPushButton* Button1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ui
