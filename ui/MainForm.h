// The main window: site and zone, target chooser, element status, world map, picture area
// and event list, with the live-view timer and the private messages of the workers.
#pragma once

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/ChartState.h"
#include "charts/EarthMap.h"
#include "charts/StarData.h"
#include "charts/WorldMap.h"
#include "lists/EventCells.h"
#include "netservice/ElementDownload.h"
#include "platform/Bitmap32.h"
#include "platform/Calendar.h"
#include "predict/CentreLine.h"
#include "predict/Events.h"
#include "tracking/TrackingState.h"
#include "ui/Workers.h"
#include "view/ViewSession.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;
class QUrl;

namespace predict {
class Progress;
}

namespace ui {

class TAboutForm;
class TInputjwdForm;
class TSjForm;

// Stops a timer for the life of a handler and puts it back as it was.
class TimerPause {
public:
    explicit TimerPause(QTimer& timer);
    ~TimerPause();
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    QTimer& timer_;
    bool wasActive_;
};

// Shows a Bitmap32 unscaled; the window draws into the bitmap and asks for a repaint.
class BitmapView : public QWidget {
    Q_OBJECT
public:
    BitmapView(const platform::Bitmap32& bitmap, QWidget* parent);
    const platform::Bitmap32& Bitmap() const { return bitmap_; }

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const platform::Bitmap32& bitmap_;
};

// What the window needs from outside that tests replace: where the files lie, where the
// data server answers, and the interactions that would otherwise wait for a user.
struct MainFormEnvironment {
    std::filesystem::path appFolder;   // empty: the folder of the running program
    std::filesystem::path shareFolder; // shipped read-only files; empty: appFolder
    QString documentsFolder;           // empty: the user's documents folder
    std::string dataHost;              // empty: the built-in data server
    uint16_t dataPort = 80;
    std::string noticeModulus;                       // empty: the built-in key
    std::function<void(const QString&)> showMessage; // empty: a message box
    std::function<bool(const QUrl&)> openUrl;        // empty: the desktop's browser
    std::function<QString(const QString& suggestedName)>
        saveFile;                                    // empty: SaveDialog1; "" = cancelled
    std::function<void(const std::string&)> showTip; // empty: TAutotsForm unless suppressed
    getgdgsthread::Fetch fetchElements;              // empty: the element list from the data server
    Sjthread::Fetch fetchNotice;                     // empty: the notice page from the data server
    std::function<orbit::DateTime()> now;            // empty: the system clock (UTC)
    std::function<QString()> openElementFile;        // empty: a file dialog; "" = cancelled
    std::string elementUrl;                          // empty: the built-in public source
    std::string caFile;                              // a CA trusted besides the system's
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(MainFormEnvironment environment = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // A start-up failure was shown; the program ends with exitCode (0) instead of running.
    bool ExitRequested() const { return exitRequested_; }
    int ExitCode() const { return exitCode_; }

    // The dialogs created once at program entry; any not given is created when first needed.
    void AttachForms(TAboutForm* about, TSjForm* upgrade, TInputjwdForm* position);
    TAboutForm& AboutForm();
    TSjForm& SjForm();
    TInputjwdForm& InputjwdForm();

    // Private messages: posting queues, sending runs the handler now.
    void PostMessage(int message, long long wParam = 0);
    void SendMessage(int message, long long wParam = 0);

    // Handlers and operations, named as the window's controls and events.
    bool FormCreate();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    void Timer1Timer();
    void Button4Click();  // redraw the world map for the instant shown
    void Button5Click();  // enable Timer1
    void Button6Click();  // pass list
    void Button7Click();  // nearby lunar transits
    void Button8Click();  // help page
    void Button10Click(); // position dialog
    void Button11Click(); // back to real time
    void Button12Click(); // save the picture
    void Button13Click(); // about box
    void Button14Click(); // element download
    void Button15Click(); // nearby solar transits
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void ComboBox1Change(int index);
    void CheckBox1Click();
    void CheckBox2Click();
    void StringGrid1Click();
    void Image2MouseDown();

    void StartElementDownload();
    void ShowDownloadOutcome();
    // Element import ("导入", a dropped file) and the elements' age (MainForm_Import.cpp).
    void Button16Click();
    bool ImportElementFile(const QString& path);
    void ShowElementAge();
    void ShowUpgradeNotice();
    // Calendar files of the list (MainFormCalendar.cpp): the grid's context menu for grid
    // row r (0: outside the rows), and the saving of row r's event or (0) the whole list.
    QMenu* CalendarMenu(int gridRow);
    bool SaveCalendar(int gridRow);
    void ApplyServerBlock();

    // Grid text with row 0 the header, as the list's row numbers count.
    std::string GridText(int row, int column) const;
    int GridRowCount() const;

    // Visible controls, under their designer names.
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9,
        *Label10, *Label11, *Label12, *Label13, *Label14, *Label15;
    QPushButton *Button8, *Button10, *Button11, *Button12, *Button13, *Button14;
    QPushButton* Button16 = nullptr; // 导入
    QLabel* Label16 = nullptr;       // age of the elements beside their date
    QLabel* Label17 = nullptr;       // caption of the nearby radius
    QSpinBox* SpinEdit1 = nullptr;   // radius of the nearby search, km
    QLineEdit* Edit1;
    QComboBox* ComboBox1;
    QCheckBox *CheckBox1, *CheckBox2;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
    QTableWidget* StringGrid1;
    BitmapView *Image1, *Image2;
    QTimer* Timer1;
    QTimer* RefreshTimer = nullptr; // the automatic refresh while the window runs
    QFileDialog* SaveDialog1;

    // Tracking state (start-up and its triggers), what the window shows, and the drawings'
    // input, which follows the session.
    tracking::TrackingState state;
    view::ViewSession session;
    charts::StarCatalog catalog;
    charts::SkyChart sky;
    std::unique_ptr<charts::ChartState> chart;
    predict::CentreLine centreLine;
    charts::WorldMap worldMap;
    charts::MapLayers mapLayers;
    platform::Bitmap32 mapFrame;    // what Image1 shows
    platform::Bitmap32 pictureArea; // what Image2 shows
    platform::Bitmap32 doubleSizeCanvas;
    platform::Bitmap32 aboutPicture;

    // Window state.
    int downloadResult = 0;
    int noticeFetchResult = 0;
    std::optional<std::string> noticeBuffer;
    std::string mapPagePath;
    bool windowClosing = false;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildControls();
    void HandleMessage(int message, long long wParam);
    void RecomputeMessage();
    void AutoUpdateMessage();
    void DownloadBusyMessage();
    void NoticeReceivedMessage();
    void RowSelected(int row);
    void SelectWholeRow(int row);
    void StartNoticeFetch();

    // Searches the rows of a list from the present moment and shows them.
    void SearchList(view::ListKind kind);
    void ShowListControls(view::ListKind kind);
    void FillGrid(const lists::Grid& grid);
    void WriteCrossingPage(int index, bool solar);
    void ShowSiteLabels(const std::string& altitudeText);
    void ShowTip(const std::string& text);
    void ShowStartupNotice();
    void ShowForcedUpgradeAtStartup(int latestVersion, const std::string& noticeText);
    bool RunPositionDialog();
    void RunWithProgress(const std::function<void(predict::Progress&)>& work);
    void WireDialogHooks();
    void ShowStatus(const std::string& text, uint32_t colour);
    void ShowElementDate();
    // The time box shows the session's instant.
    void ShowTime();
    void GoLive();
    // The clock; a replaced clock also stands for "today" in the pictures.
    orbit::DateTime NowUtc();
    // Local date values, as the texts and drawings take them.
    double LocalValue(const orbit::DateTime& utc) const;
    orbit::DateTime UtcOf(double localValue) const;
    // The drawings' view of the session, brought up to date whenever the session changes.
    void SyncChart();
    void RefreshTargetNames();
    void DrawMap(const orbit::DateTime& instant);
    void DrawPicture(const orbit::DateTime& instant, bool redrawChart);

    bool RebuildTrackingObjects();
    bool HasObjects() const;
    // Runs a computation that may meet an element set the propagator rejects; the failure is
    // shown once per element set and false returned.
    bool Guarded(const char* what, const std::function<void()>& work);
    void Message(const QString& text);
    bool OpenUrl(const QUrl& url);
    QString DocumentsFolder() const;
    std::string NoticeModulus() const;

    void BuildImportControls();
    void BuildCalendarMenu();
    std::vector<platform::CalendarEvent> CalendarEvents() const;
    // The nearby radius beside the list's caption; a change is kept in its file and, once
    // the user stops changing it, searches a nearby list on show again.
    void BuildRadiusControls();
    void NearbyRadiusChanged(int km);
    void NearbyRadiusSettled();
    void ApplyElementUpdates(std::vector<netservice::TargetUpdate> updates);
    // The automatic refresh (at start when the set is old, then every few hours) and the
    // watch on kjz.dat, which reloads what another process saved (MainForm_Import.cpp).
    void StartAutomaticRefresh();
    void AutomaticRefreshDue();
    bool ElementsWantRefresh();
    void ReloadChangedElements();
    void AdoptElementList(const std::vector<std::string>& list);
    QTimer* elementWatch_ = nullptr;
    std::string elementStamp_; // the bytes of kjz.dat when last read or written

    MainFormEnvironment env_;
    bool staleNoticeShown_ = false;
    bool recomputing_ = false; // a list searched after a start or an update
    bool exitRequested_ = false;
    int exitCode_ = 0;
    bool firstActivation_ = true;
    bool searchRunning_ = false;
    double nearbyRadiusKm_ = 300;      // what the next nearby search uses
    double shownNearbyRadiusKm_ = 0;   // what the nearby list on show was searched with
    QTimer* radiusSettle_ = nullptr;
    bool downloadRunning_ = false;
    std::vector<std::pair<int, long long>> deferredMessages_;
    std::string lastFailure_;
    std::string trackingProblem_; // why there are no tracking objects (site, element age)
    std::string altitudeText_;
    TAboutForm* aboutForm_ = nullptr;
    TSjForm* sjForm_ = nullptr;
    TInputjwdForm* inputjwdForm_ = nullptr;
    // The workers' results, taken only in the handlers of the messages that announce them.
    std::shared_ptr<DownloadMailbox> downloadMailbox_ = std::make_shared<DownloadMailbox>();
    std::shared_ptr<NoticeMailbox> noticeMailbox_ = std::make_shared<NoticeMailbox>();
    std::unique_ptr<WorkerReceiverGuard> receiver_;
};

// The status line about the element set's age (past a few days): the model's bound at that
// age and what to do, or that the set has expired.
std::string ElementAgeStatus(double ageDays, double speedKmPerS);

} // namespace ui
