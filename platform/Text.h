// Number and date texts as the window shows and the data files hold them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Shortest general form with up to 15 significant digits ("120", "28.5", "1E-5").
std::string FloatToText(double value);
std::string IntToText(long long value);
// Surrounding blanks allowed; anything else that is not a number gives nullopt.
std::optional<double> TextToFloat(std::string_view text);
std::optional<long long> TextToInt(std::string_view text);

// "2021/5/2 18:00:00"; the time is left out at exactly midnight, as the lists and set.dat
// have always shown it.
std::string DateTimeToText(double value);
std::string DateToText(double value); // "2021/5/2"
std::string TimeToText(double value); // "18:00:00"
// Patterns: yyyy yy, mm m (month; minutes right after an hour field), dd d, hh h, nn n,
// ss s, zzz z; any other character is copied.
std::string FormatDateTime(std::string_view pattern, double value);
// Accepts "yyyy/M/d", "yyyy/M/d H:mm[:ss[.zzz]]" and the same with '-' between date parts.
std::optional<double> TextToDateTime(std::string_view text);

std::string_view Trim(std::string_view text);
// Text for HTML element content or a quoted attribute.
std::string HtmlEscape(std::string_view text);
// UTF-8 text from outside (a data file, the network) made safe to print on a terminal:
// control characters (C0, DEL, C1, line breaks included) become "\xNN" or "\u0085", and
// bytes that are not UTF-8 become "\xNN", so no escape sequence reaches the terminal.
std::string TerminalSafe(std::string_view text);

} // namespace platform
