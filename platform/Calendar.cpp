/*
 * Builds iCalendar text. CalendarText writes the calendar lines and each event's lines in a fixed
 * order, passing every line to AppendFolded, which ends it with CR LF and breaks it so no physical
 * line passes 75 octets. Summary, description and location go through CalendarEscape first. Uid,
 * start, end and stamp go in exactly as given.
 */
#include "platform/Calendar.h"

namespace platform {

namespace {

// Content lines longer than 75 octets continue on lines that start with a space.
void AppendFolded(std::string& out, const std::string& line)
{
    size_t used = 0; // octets on the current physical line
    for (size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The lead byte gives the length of the UTF-8 sequence, so a break never falls inside a
        // character.
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (used + len > 75) {
            out += "\r\n ";
            // The leading space of a continuation line counts as one octet. For example, 80 ASCII
            // octets give 75 on the first line, then a space and 5.
            used = 1;
        }
        out.append(line, i, len);
        used += len;
        i += len;
    }
    out += "\r\n";
}

} // namespace

std::string CalendarEscape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == ';' || c == ',') {
            out += '\\';
            out += c;
        } else if (c == '\r' || c == '\n') {
            // A CR LF pair becomes a single \n, and so does a lone CR or LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            out += c; // other control characters are not allowed in TEXT
        }
    }
    return out;
}

std::string CalendarText(const std::vector<CalendarEvent>& events, const std::string& stamp)
{
    std::string out;
    AppendFolded(out, "BEGIN:VCALENDAR");
    AppendFolded(out, "VERSION:2.0");
    AppendFolded(out, "PRODID:-//Tiaoqiong//tiaoqiong-cli//ZH");
    AppendFolded(out, "CALSCALE:GREGORIAN");
    for (const CalendarEvent& e : events) {
        AppendFolded(out, "BEGIN:VEVENT");
        AppendFolded(out, "UID:" + e.uid);
        AppendFolded(out, "DTSTAMP:" + stamp);
        AppendFolded(out, "DTSTART:" + e.start);
        AppendFolded(out, "DTEND:" + e.end);
        AppendFolded(out, "SUMMARY:" + CalendarEscape(e.summary));
        // Description and location are written only when non-empty. SUMMARY is always written,
        // even when empty.
        if (!e.description.empty())
            AppendFolded(out, "DESCRIPTION:" + CalendarEscape(e.description));
        if (!e.location.empty()) AppendFolded(out, "LOCATION:" + CalendarEscape(e.location));
        AppendFolded(out, "END:VEVENT");
    }
    AppendFolded(out, "END:VCALENDAR");
    return out;
}

} // namespace platform
