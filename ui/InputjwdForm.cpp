/*
 * Validates, saves and loads observation sites, and runs the dialog that edits them.
 * CheckSiteEntry parses the typed name, coordinates and altitude into degrees and kilometres,
 * stopping at the first bad field. The 确定 handler keeps that result in members, and Run copies
 * them into the tracking state only when the dialog was accepted. Saved sites are one file per
 * name in the gcwz folder: 保存 writes the three fields as typed, the combo box lists the folder,
 * and choosing an entry reads the lines back into the fields. Message boxes, the browser and the
 * tip dialog go through replaceable function members.
 */
#include "ui/InputjwdForm.h"
#include "ui/Controls.h"

#include "mappages/MapPagePath.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Text.h"
#include "tracking/TrackingState.h"
#include "ui/AutotsForm.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ui {

namespace {

// Byte limit that Run passes to CutUtf8AsGbk for the city name stored in the state.
constexpr size_t kMaxCityBytes = 99;
// Each unit of the FZ( suffix shifts a coordinate by 0.0001°. FZ(25,-10) adds 0.0025° to the
// longitude and subtracts 0.001° from the latitude.
constexpr double kCorrectionUnitDeg = 0.0001;
// Altitudes above 8.8 km, or below 0, are refused.
constexpr double kMaxAltitudeKm = 8.8;

// The focus field is never None here, so the returned check's Ok() is false.
SiteCheck Fail(SiteField field, const char* message)
{
    SiteCheck c;
    c.focus = field;
    c.message = message;
    return c;
}

// Byte length of T without its last character (UTF-8).
size_t WithoutLastCharacter(std::string_view t)
{
    if (t.empty()) return 0;
    size_t i = t.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
std::string S(const QString& s)
{
    return s.toStdString();
}

} // namespace

SiteCheck CheckSiteEntry(const SiteEntry& entry)
{
    // Checks run in this order, and only the first failure is reported: name present, name
    // encodable as GBK, altitude present, coordinates present, then coordinate syntax and ranges,
    // and the altitude value last.
    if (entry.name.empty()) return Fail(SiteField::Name, "请输入观测点城市名称");
    // set.dat and the saved sites are GBK: a name GBK cannot hold would be lost silently.
    if (!platform::Utf8ToGbk(entry.name))
        return Fail(SiteField::Name, "地名中有无法保存的字符,请修改");
    if (entry.altitude.empty()) return Fail(SiteField::Altitude, "请输入观测点海拔高度");
    if (entry.coordinates.empty()) return Fail(SiteField::Coordinates, "请输入经纬度");

    // Worked example: "120.5,30.25FZ(25,-10)" has "FZ(" at c = 11. The correction text runs from
    // 14 up to the dropped last character, giving "25,-10", so dx = 25 and dy = -10, and t becomes
    // "120.5,30.25".
    std::string_view t = entry.coordinates;
    long long dx = 0, dy = 0;
    const size_t c = t.find("FZ(");
    // A suffix counts only after some coordinates; "FZ(" at the very start is left in place
    // and fails as a number below.
    if (c != std::string_view::npos && c > 0) {
        const size_t from = c + 3;
        // The last character is dropped whatever it is; the closing bracket is not checked.
        const size_t end = WithoutLastCharacter(t);
        const std::string_view correction =
            end > from ? t.substr(from, end - from) : std::string_view{};
        const size_t comma = correction.find(',');
        // Without a comma in the correction, both halves are passed to TextToInt as empty text.
        const std::optional<long long> x = platform::TextToInt(
            comma == std::string_view::npos ? std::string_view{} : correction.substr(0, comma));
        const std::optional<long long> y = platform::TextToInt(
            comma == std::string_view::npos ? std::string_view{} : correction.substr(comma + 1));
        if (!x || !y) return Fail(SiteField::Coordinates, "经纬度数据有误2,请检查修改");
        dx = *x;
        dy = *y;
        t = t.substr(0, c);
    }

    // Only the first comma splits. For "120,30,5" the latitude text passed on is "30,5", and
    // TextToFloat judges it.
    const size_t d = t.find(',');
    if (d == std::string_view::npos)
        return Fail(SiteField::Coordinates,
                    "经纬度格式有误,设置失败,请注意经纬度中间用逗号分开,比如 120.123,28.987");
    const std::optional<double> lon = platform::TextToFloat(t.substr(0, d));
    const std::optional<double> lat = platform::TextToFloat(t.substr(d + 1));
    if (!lon || !lat) return Fail(SiteField::Coordinates, "经纬度数据有误,请检查修改");

    SiteCheck out;
    // The correction is added before the range checks. 179.9995 with FZ(10,0) gives 180.0005 and
    // is refused as a longitude.
    out.longitude = *lon + double(dx) * kCorrectionUnitDeg;
    out.latitude = *lat + double(dy) * kCorrectionUnitDeg;
    if (out.longitude > 180 || out.longitude < -180)
        return Fail(SiteField::Coordinates, "经度数据有误,请检查修改");
    if (out.latitude > 90 || out.latitude < -90)
        return Fail(SiteField::Coordinates, "纬度数据有误,请检查修改");

    // The altitude value is parsed last, though its empty case was checked before the coordinates.
    const std::optional<double> alt = platform::TextToFloat(entry.altitude);
    if (!alt || *alt < 0 || *alt > kMaxAltitudeKm)
        return Fail(SiteField::Altitude, "海拔数据有误,请检查修改");
    out.altitude = *alt;
    return out;
}

std::string CoordinatePickerAddress()
{
    return "https://api.map.baidu.com/lbsapi/getpoint/index.html";
}

std::string CoordinateHelpText()
{
    return "经度,纬度 比如 120.654,28.0178 "
           "中间用逗号分开。点击上面按钮,在弹出的在线地图网页上找到你所在的位置"
           "可以看到经纬度,然后手工输入;或点击你所在的位置,经纬度会出现在网页右上角文本框里,"
           "复制粘贴到这里。"
           "如果网页没有自动打开请在浏览器里手工输入下面网址" +
           CoordinatePickerAddress();
}

std::string AltitudeHelpText()
{
    return "凌日凌月的中心线按此海拔画出：地面每高1千米，中心线向太阳(月亮)方向移动约"
           "cot(高度角)千米，高度角45°时1千米，20°时2.7千米。请填你将站立处的地面海拔";
}

std::string CurrentSiteText(double longitude, double latitude, double altitudeKm)
{
    return std::string("当前位置：") + (longitude < 0 ? "西经" : "东经") +
           platform::FloatToText(std::fabs(longitude)) + "° " + (latitude < 0 ? "南纬" : "北纬") +
           platform::FloatToText(std::fabs(latitude)) + "° 海拔" +
           platform::FloatToText(altitudeKm) + "千米";
}

std::filesystem::path SavedSiteFolder(const std::filesystem::path& appFolder)
{
    return appFolder / "gcwz";
}

std::string SavedSiteFileName(const std::string& siteName)
{
    // Two site names that give the same safe part share one file, so saving the second overwrites
    // the first.
    std::string safe = mappages::SafeFileNamePart(siteName);
    // A leading dot would hide the file from the list.
    if (!safe.empty() && safe[0] == '.') safe[0] = '_';
    return safe + ".dat";
}

bool SaveSite(const std::filesystem::path& folder, const SiteEntry& entry)
{
    std::error_code ec;
    std::filesystem::create_directory(folder, ec); // a failure shows as a failed write
    // The lines are written as name, coordinates, altitude, the order in which ComboBox1Change
    // puts them back into Edit1, Edit2 and Edit3.
    return platform::WriteLinesAtomic(folder /
                                          platform::PathFromUtf8(SavedSiteFileName(entry.name)),
                                      {entry.name, entry.coordinates, entry.altitude}, true);
}

std::vector<std::string> ListSavedSiteNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the listing quietly. A missing folder gives an empty list, and a failure
    // part-way keeps the names read so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = platform::PathToUtf8(it->path().filename());
        // Names keep their .dat ending; the combo box hands them back to LoadSiteLines as file
        // names.
        if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<std::string>> LoadSiteLines(const std::filesystem::path& folder,
                                                      const std::string& fileName)
{
    // Refuses names with slashes, backslashes or colons, and the dot entries, so a combo box text
    // can only name an entry directly inside folder.
    if (fileName.empty() || fileName.find_first_of("/\\:") != std::string::npos ||
        fileName == "." || fileName == "..")
        return std::nullopt;
    std::optional<std::vector<std::string>> lines =
        platform::ReadLines(folder / platform::PathFromUtf8(fileName), true);
    // Extra lines are dropped. A file with fewer than three lines comes back short, and
    // ComboBox1Change reports it.
    if (lines && lines->size() > 3) lines->resize(3);
    return lines;
}

// siteFolder_ is built from appFolder_ after the move. This depends on appFolder_ being declared
// before siteFolder_.
TInputjwdForm::TInputjwdForm(QWidget* parent, std::filesystem::path appFolder)
    : QDialog(parent), appFolder_(std::move(appFolder)), siteFolder_(SavedSiteFolder(appFolder_))
{
    setObjectName("InputjwdForm");
    setWindowTitle(QString::fromUtf8("设置观测位置"));
    setFixedSize(275, 566);

    auto label = [this](const char* name, int x, int y, const char* text) {
        return PlaceLabel(this, name, x, y, text);
    };
    auto button = [this](const char* name, int x, int y, int w, int h, const char* text) {
        return PlaceButton(this, name, x, y, w, h, text);
    };
    auto edit = [this](const char* name, int x, int y, int w) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(x, y, w, 21);
        return e;
    };
    auto memo = [this](const char* name, int x, int y, int w, int h) {
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(name);
        m->setGeometry(x, y, w, h);
        m->setReadOnly(true);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setFrameShape(QFrame::NoFrame);
        m->setStyleSheet("QPlainTextEdit { color: blue; background: transparent; }");
        return m;
    };

    // The site in use, so the user sees what the fields below would change.
    LabelSite = label("LabelSite", 16, 6, "");
    // The fixed two-line box replaces the size that PlaceLabel fitted to the empty text, so word
    // wrap has room for the site line.
    LabelSite->setGeometry(16, 6, 241, 32);
    LabelSite->setWordWrap(true);
    Label4 = label("Label4", 16, 50, "已存：");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(72, 44, 185, 21);
    Label6 = label("Label6", 16, 90, "地名：");
    Edit1 = edit("Edit1", 72, 84, 129);
    // The name and altitude fields cap typing at 30 characters; the coordinates field has no
    // limit.
    Edit1->setMaxLength(30);
    Button1 = button("Button1", 208, 84, 49, 21, "保存");
    Label3 = label("Label3", 72, 106, "用于在预报图中显示和保存地点名称");
    Label2 = label("Label2", 16, 146, "海拔：");
    Edit3 = edit("Edit3", 72, 140, 33);
    Edit3->setMaxLength(30);
    // The altitude starts at 0 km, the lowest value CheckSiteEntry accepts.
    Edit3->setText("0");
    Label5 = label("Label5", 112, 146, "千米,保留小数点后一位小数");
    Memo2 = memo("Memo2", 73, 164, 184, 105);
    Label1 = label("Label1", 16, 282, "经纬度：");
    Edit2 = edit("Edit2", 72, 276, 185);
    Button4 = button("Button4", 72, 300, 185, 21, "点此打开地图选择");
    Button5 = button("Button5", 72, 324, 185, 21, "凌日凌月准确经纬度获得");
    QFont bold = Button5->font();
    bold.setBold(true);
    Button5->setFont(bold);
    Memo1 = memo("Memo1", 73, 356, 184, 161);
    Button2 = button("Button2", 56, 532, 81, 25, "确定");
    Button2->setDefault(true);
    Button3 = button("Button3", 144, 532, 81, 25, "取消");

    // Default actions for the three replaceable functions; a caller may reassign them after
    // construction.
    showMessage = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), text);
    };
    openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    showTip = [this](const std::string& text) {
        TAutotsForm::ShowUnlessSuppressed(this, appFolder_, text);
    };

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    // activated fires only on a user's choice, so refilling the list in ListSavedSites does not
    // load a site.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });

    ListSavedSites();
}

// The help texts and the current-site line are set on each call, so the same dialog can be run
// again after the state changed.
bool TInputjwdForm::Run(tracking::TrackingState& state)
{
    Memo1->setPlainText(Q(CoordinateHelpText()));
    Memo2->setPlainText(Q(AltitudeHelpText()));
    LabelSite->setText(
        Q(CurrentSiteText(state.siteLongitude, state.siteLatitude, state.siteAltitude)));
    // Reset so that closing with 取消 or the close button after an earlier accepted run returns
    // false.
    accepted_ = false;
    exec();
    if (!accepted_) return false;
    // Only the name is cut; the coordinates and altitude are the values CheckSiteEntry produced.
    state.siteCity = platform::CutUtf8AsGbk(siteName_, kMaxCityBytes);
    state.siteLongitude = longitude_;
    state.siteLatitude = latitude_;
    state.siteAltitude = altitude_;
    return true;
}

SiteEntry TInputjwdForm::CurrentEntry() const
{
    return SiteEntry{S(Edit1->text()), S(Edit2->text()), S(Edit3->text())};
}

QLineEdit* TInputjwdForm::FieldFor(SiteField field) const
{
    switch (field) {
    case SiteField::Name:
        return Edit1;
    case SiteField::Coordinates:
        return Edit2;
    case SiteField::Altitude:
        return Edit3;
    case SiteField::None:
        break;
    }
    return nullptr;
}

void TInputjwdForm::Button1Click()
{
    const SiteEntry entry = CurrentEntry();
    // The first empty field in the order name, coordinates, altitude gets the focus. Saving checks
    // only that the fields are present, so text that 确定 would refuse can still be saved.
    QLineEdit* missing = entry.name.empty()          ? Edit1
                         : entry.coordinates.empty() ? Edit2
                         : entry.altitude.empty()    ? Edit3
                                                     : nullptr;
    if (missing) {
        showMessage(QString::fromUtf8("请将参数都输入后再保存"));
        missing->setFocus();
        return;
    }
    // The list is refreshed even when the save failed.
    if (!SaveSite(siteFolder_, entry)) showMessage(QString::fromUtf8("保存失败"));
    ListSavedSites();
}

void TInputjwdForm::Button2Click()
{
    const SiteEntry entry = CurrentEntry();
    const SiteCheck check = CheckSiteEntry(entry);
    if (!check.Ok()) {
        showMessage(Q(check.message));
        if (QLineEdit* field = FieldFor(check.focus)) field->setFocus();
        return;
    }
    siteName_ = entry.name;
    // The altitude text is kept as typed beside the parsed value, so the window's label shows what
    // the user entered.
    altitudeText_ = entry.altitude;
    longitude_ = check.longitude;
    latitude_ = check.latitude;
    altitude_ = check.altitude;
    accepted_ = true;
    accept();
}

void TInputjwdForm::Button3Click()
{
    reject();
}

void TInputjwdForm::Button4Click()
{
    // The tip is modal and comes first. The browser opens only after it closes, or at once when
    // the tip is suppressed.
    showTip("此提示后会接着弹出在线地图网页,找到你所在的位置可以看到经纬度,然后手工输入;"
            "或点击你所在的位置,"
            "经纬度会出现在网页右上角文本框里,"
            "复制粘贴到输入框中。如果网页没有自动打开请在浏览器里手工输入下面网址 " +
            CoordinatePickerAddress());
    openUrl(Q(CoordinatePickerAddress()));
}

void TInputjwdForm::Button5Click()
{
    showMessage(
        QString::fromUtf8("由于地图有加密,直接在地图里获得的经纬度用于凌日凌月精度不够,"
                          "需要使用下面方式获取:在凌日(月)路径地图里"
                          "找到合适的观测点,点击可以获得坐标,注意全部复制过来一定要包括'FZ'"
                          "后面的。凌日(月)路径地图获得方法：先点 "
                          "凌月(日) 按钮,然后点列表里 "
                          "点此查询附近凌月(日),在结果列表里点击具体一行,可以得到地图,文件保存在 "
                          "我的文档/眺穹 文件夹下。"));
}

void TInputjwdForm::ComboBox1Change()
{
    const std::optional<std::vector<std::string>> lines =
        LoadSiteLines(siteFolder_, S(ComboBox1->currentText()));
    // Lines fill name, coordinates and altitude in turn. A short file fills what it has, leaves
    // the other fields as they were and reports failure; a refused name or an unreadable file
    // gives n = 0.
    QLineEdit* fields[] = {Edit1, Edit2, Edit3};
    const size_t n = lines ? lines->size() : 0;
    for (size_t i = 0; i < n; ++i) fields[i]->setText(Q((*lines)[i]));
    if (n < 3) showMessage(QString::fromUtf8("打开失败"));
}

void TInputjwdForm::ListSavedSites()
{
    ComboBox1->clear();
    // clear drops the current choice, and the list is rebuilt sorted from the folder.
    for (const std::string& name : ListSavedSiteNames(siteFolder_)) ComboBox1->addItem(Q(name));
}

} // namespace ui
