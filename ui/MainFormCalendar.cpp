// Calendar files from the list: the context menu of the grid saves the clicked row's event
// or the whole list as an .ics file, made by the same functions as the command line's ics.
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTableWidget>

#include "lists/CalendarEvents.h"
#include "netservice/ElementDownload.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/LocalTime.h"
#include "ui/MainForm.h"

#include <chrono>

namespace ui {

namespace {

// The list's events, one per list row.
std::vector<platform::CalendarEvent>
ListEvents(const lists::CalendarHead& head, view::ListKind kind, const predict::EventLists& rows)
{
    // The body is worked out for every kind, but the Passes branch below never reads it; a pass
    // list has no Sun or Moon.
    const auto body = view::IsSolar(kind) ? predict::TransitBody::Sun : predict::TransitBody::Moon;
    // The order of the tests matters: Passes first, then the nearby kinds, and any other kind is
    // read as a transit list. Each branch reads only its own vector in rows.
    if (kind == view::ListKind::Passes) return lists::PassEvents(head, rows.passes);
    if (view::IsNearby(kind)) return lists::NearbyEvents(head, body, rows.nearby);
    return lists::TransitEvents(head, body, rows.transits);
}

const char* KindName(view::ListKind kind)
{
    switch (kind) {
    case view::ListKind::Passes:
        return "过境";
    case view::ListKind::SolarTransits:
        return "凌日";
    case view::ListKind::LunarTransits:
        return "凌月";
    case view::ListKind::SolarNearby:
        return "附近凌日";
    case view::ListKind::LunarNearby:
        return "附近凌月";
    }
    // Reached only by a value outside the five cases; the file name then has no kind part, only
    // the trailing "_".
    return "";
}

// The event's start, "20260921T025930Z", as a local "2026-09-21_1059" for a file name.
std::string LocalStamp(const std::string& calendarTime, const orbit::Zone& zone)
{
    // Fixed offsets into the calendar time: year 0-3, month 4-5, day 6-7, the 'T' at 8, hour 9-10
    // and minute 11-12. Seconds are dropped. For "20260921T025930Z" this gives 2026, 9, 21, 2, 59.
    // A shorter or non-numeric string makes substr or std::stoi throw.
    const int year = std::stoi(calendarTime.substr(0, 4));
    const int month = std::stoi(calendarTime.substr(4, 2));
    const int day = std::stoi(calendarTime.substr(6, 2));
    const int hour = std::stoi(calendarTime.substr(9, 2));
    const int minute = std::stoi(calendarTime.substr(11, 2));
    const orbit::DateTime utc(year, month, day, hour, minute);
    // The UTC minute goes through the zone and then the format. In the example above, a zone eight
    // hours ahead turns 02:59 UTC into "2026-09-21_1059".
    return platform::FormatDateTime("yyyy-mm-dd_hhnn", tracking::UtcToLocal(utc, zone));
}

} // namespace

void TMainForm::BuildCalendarMenu()
{
    // Without the custom policy the grid would not emit customContextMenuRequested.
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rowAt gives -1 below the last row, which becomes 0, the "whole list" value. Any other
        // row gets +1 so that it matches the grid numbering, where 0 is the header. A press on the
        // first data row (rowAt 0) gives gridRow 1.
        const int row = StringGrid1->rowAt(at.y());
        // The unique_ptr deletes the menu once exec returns, so menus do not pile up as children
        // of the window.
        std::unique_ptr<QMenu> menu(CalendarMenu(row < 0 ? 0 : row + 1));
        menu->exec(StringGrid1->viewport()->mapToGlobal(at));
    });
}

QMenu* TMainForm::CalendarMenu(int gridRow)
{
    auto* menu = new QMenu(this);
    // While a search runs, the rows may be replaced, so the list counts as empty and both actions
    // stay disabled.
    const int events = searchRunning_ ? 0 : int(CalendarEvents().size());
    QAction* one = menu->addAction(QString::fromUtf8("把这一条存入日历(.ics)…"));
    // Enabled only when gridRow names an existing event. With 3 events, gridRow 1 to 3 enables it.
    // The single empty row shown for an empty list gives 0 events, so it stays disabled.
    one->setEnabled(gridRow >= 1 && gridRow <= events);
    connect(one, &QAction::triggered, this, [this, gridRow] { SaveCalendar(gridRow); });
    QAction* all = menu->addAction(QString::fromUtf8("把整个列表存入日历(.ics)…"));
    all->setEnabled(events > 0);
    // 0 is the whole-list value for SaveCalendar.
    connect(all, &QAction::triggered, this, [this] { SaveCalendar(0); });
    return menu;
}

std::vector<platform::CalendarEvent> TMainForm::CalendarEvents() const
{
    // Built afresh at each call from the current state and the session's list and rows, so it
    // always matches what the grid shows.
    return ListEvents(lists::CalendarHeadOf(state), session.List(), session.Rows());
}

bool TMainForm::SaveCalendar(int gridRow)
{
    // Checked again because the action fires after the menu was built, and a search may have
    // started in between.
    if (searchRunning_) return false;
    std::vector<platform::CalendarEvent> events = CalendarEvents();
    // A gridRow past the end, or an empty list, returns before any dialog opens.
    if (gridRow > int(events.size()) || events.empty()) return false;
    const lists::CalendarHead head = lists::CalendarHeadOf(state);
    std::string name = head.targetName + "_" + KindName(session.List());
    if (gridRow >= 1) {
        // Grid row r is list row r - 1, as a click on it replays.
        events = {events[size_t(gridRow - 1)]};
        // A single event is named by its local start time, down to the minute.
        name += "_" + LocalStamp(events.front().start, state.zone);
    } else {
        // The whole list keeps only the date of its first event: substr(0, 10) of
        // "2026-09-21_1059" is "2026-09-21".
        name += "列表_" + LocalStamp(events.front().start, state.zone).substr(0, 10);
    }
    // SafeFileNamePart is applied to the whole name before ".ics" is added, so the extension
    // itself is never altered.
    const QString suggested = QString::fromStdString(platform::SafeFileNamePart(name) + ".ics");

    // The pause lasts until the function returns, so the timer also stays stopped while the file
    // is written.
    TimerPause pause(*Timer1);
    QString path;
    // An env_.saveFile hook, when set, replaces the dialog entirely.
    if (env_.saveFile) {
        path = env_.saveFile(suggested);
    } else {
        path = QFileDialog::getSaveFileName(this, QString::fromUtf8("存入日历"),
                                            QDir(DocumentsFolder()).filePath(suggested),
                                            QString::fromUtf8("日历 (*.ics)"));
    }
    // An empty path means the dialog was cancelled; nothing is written.
    if (path.isEmpty()) return false;
    // The test ignores case, so a typed ".ICS" is kept rather than doubled.
    if (!path.endsWith(".ics", Qt::CaseInsensitive)) path += ".ics";

    // Floored to whole seconds, then re-expressed as ticks after 1970-01-01. For example, 90 s
    // after the epoch gives 1970-01-01 00:01:30. This stamp is what CalendarFile writes into the
    // file.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const orbit::DateTime stamp =
        orbit::DateTime(1970, 1, 1) +
        orbit::Duration(int64_t(now.time_since_epoch().count()) * orbit::TicksPerSecond);
    if (!platform::WriteFileAtomic(platform::PathFromUtf8(path.toStdString()),
                                   lists::CalendarFile(events, stamp))) {
        ShowStatus("日历文件保存失败:" + path.toStdString(), netservice::kColourRed);
        return false;
    }
    // The count is of events actually written: 1 for a single row, otherwise the whole list.
    ShowStatus("已存入日历(" + std::to_string(events.size()) + " 个事件):" + path.toStdString(),
               netservice::kColourBlack);
    return true;
}

} // namespace ui
