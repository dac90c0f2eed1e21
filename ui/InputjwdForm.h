// The observation-position dialog "设置观测位置": site name, coordinates (with the "FZ("
// correction suffix that the transit-path map pages append), altitude, and the saved sites
// kept as small GBK files in appFolder/gcwz/.
#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tracking {
struct TrackingState;
}

namespace ui {

// What the user typed, UTF-8.
struct SiteEntry {
    std::string name;
    std::string coordinates; // "lon,lat" optionally followed by "FZ(dx,dy)"
    std::string altitude;    // km
};

enum class SiteField { None, Name, Coordinates, Altitude };

// Outcome of the "确定" checks: the first failing check's message and the field to focus,
// or (focus None) the corrected coordinates in degrees and the altitude in km.
struct SiteCheck {
    std::string message;
    SiteField focus = SiteField::None;
    double longitude = 0, latitude = 0, altitude = 0;
    bool Ok() const { return focus == SiteField::None; }
};

SiteCheck CheckSiteEntry(const SiteEntry& entry);

// The address of the online coordinate picker opened by "点此打开地图选择".
std::string CoordinatePickerAddress();
// The help texts the window puts into the dialog before showing it.
std::string CoordinateHelpText();
std::string AltitudeHelpText(); // what the height does to the transit centre lines
// "当前位置：东经101.76792° 北纬36.63887° 海拔2.26千米": the site in use, as the dialog
// opens.
std::string CurrentSiteText(double longitude, double latitude, double altitudeKm);

// Saved sites: appFolder/gcwz/<safe name>.dat, three GBK lines (name, coordinates text,
// altitude text, all as typed).
std::filesystem::path SavedSiteFolder(const std::filesystem::path& appFolder);
std::string SavedSiteFileName(const std::string& siteName);
// Creates the folder when missing (one level). False when the file cannot be written.
bool SaveSite(const std::filesystem::path& folder, const SiteEntry& entry);
// Entry names of the folder, hidden ones excepted, sorted; empty when there is no folder.
std::vector<std::string> ListSavedSiteNames(const std::filesystem::path& folder);
// The first three lines of a listed file (fewer when the file is shorter); nullopt when it
// cannot be read or the name is not a plain file name.
std::optional<std::vector<std::string>> LoadSiteLines(const std::filesystem::path& folder,
                                                      const std::string& fileName);

class TInputjwdForm : public QDialog {
    Q_OBJECT
public:
    TInputjwdForm(QWidget* parent, std::filesystem::path appFolder);

    // Puts the help texts in, shows the dialog modally and, when it is accepted, stores the
    // site (city cut to 99 GBK bytes) into the state. True when the site changed; the caller
    // rebuilds the tracking objects, saves the settings and recomputes.
    bool Run(tracking::TrackingState& state);

    bool Accepted() const { return accepted_; }
    const std::string& SiteName() const { return siteName_; }
    double Longitude() const { return longitude_; }
    double Latitude() const { return latitude_; }
    double Altitude() const { return altitude_; }
    // The altitude exactly as typed, for the window's altitude label.
    const std::string& AltitudeText() const { return altitudeText_; }

    // Handlers, public so the window and the tests can drive them.
    void Button1Click(); // 保存
    void Button2Click(); // 确定
    void Button3Click(); // 取消
    void Button4Click(); // 点此打开地图选择
    void Button5Click(); // 凌日凌月准确经纬度获得
    void ComboBox1Change();
    void ListSavedSites();

    // Replaceable for headless use: message boxes, the browser and the tip dialog.
    std::function<void(const QString&)> showMessage;
    std::function<void(const QString&)> openUrl;
    std::function<void(const std::string&)> showTip;

    QComboBox* ComboBox1;
    QLineEdit* Edit1; // site name
    QLineEdit* Edit2; // coordinates
    QLineEdit* Edit3; // altitude
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* LabelSite; // the site in use

private:
    SiteEntry CurrentEntry() const;
    QLineEdit* FieldFor(SiteField field) const;

    std::filesystem::path appFolder_;
    std::filesystem::path siteFolder_;
    bool accepted_ = false;
    std::string siteName_;
    std::string altitudeText_;
    double longitude_ = 0, latitude_ = 0, altitude_ = 0;
};

} // namespace ui
