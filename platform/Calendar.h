// iCalendar (RFC 5545) text: one VCALENDAR of VEVENTs, CR LF line ends, lines folded at 75
// octets without splitting a UTF-8 character, TEXT values escaped.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct CalendarEvent {
    std::string uid;        // stable across runs for the same event
    std::string start, end; // UTC, "yyyymmddThhmmssZ"
    std::string summary, description, location;
};

// stamp: the UTC time the calendar is made, "yyyymmddThhmmssZ" (DTSTAMP of every event).
std::string CalendarText(const std::vector<CalendarEvent>& events, const std::string& stamp);

// Escapes backslash, semicolon, comma and line ends of a TEXT value.
std::string CalendarEscape(const std::string& text);

} // namespace platform
