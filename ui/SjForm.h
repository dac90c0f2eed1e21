// The upgrade dialog "升级通知": current and latest version and the notice text, in a
// plain form (remind next time / don't remind) or a must-upgrade form whose only ways out
// are the upgrade page and closing the window.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace netservice {
struct UpgradeNoticeDecision;
}

namespace ui {

class TSjForm : public QDialog {
    Q_OBJECT
public:
    enum Choice { RemindNextTime = 0, DontRemind = 1 };

    explicit TSjForm(QWidget* parent);

    // Fills the texts; forced shows the warning and disables the two postponing buttons.
    void SetNotice(const std::string& currentVersion, const std::string& latestVersion,
                   const std::string& noticeText, bool forced);
    // Everything from a decision on a received notice, the upgrade page included.
    void SetNotice(const netservice::UpgradeNoticeDecision& decision);
    // The start-up gate's form, from the cached notice.
    void SetMustUpgrade(int latestVersion, const std::string& noticeText);

    void SetUpgradePage(const std::string& address) { upgradePage_ = address; }
    const std::string& UpgradePage() const { return upgradePage_; }
    bool Forced() const;
    // 0 until a button sets it; kept across showings within one run.
    int Choice() const { return choice_; }

    void Button1Click(); // 访问升级网页
    void Button2Click(); // 不再提示这次升级
    void Button3Click(); // 下次提示

    std::function<void(const QString&)> showMessage;
    std::function<void(const QString&)> openUrl;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3; // current version
    QLabel* Label4; // latest version
    QLabel* Label5; // must-upgrade warning
    QLabel* Label6;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

private:
    std::string upgradePage_;
    int choice_ = RemindNextTime;
};

} // namespace ui
