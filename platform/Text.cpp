/*
 * Converts numbers and dates to and from the texts the window and data files use, and escapes
 * outside text for HTML and for terminals. Numbers are printed with snprintf and parsed with
 * from_chars, after Trim and after a leading '+' is removed. Dates are split by DecodeDateTime and
 * written field by field from a pattern. Date texts are read by the local ReadNumber and Take
 * helpers, then checked with IsValidDate before being encoded.
 */
#include "platform/Text.h"

#include "platform/DateValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

std::string_view Trim(std::string_view text)
{
    const char* blanks = " \t\r\n";
    // A text of blanks only gives an empty view; otherwise e is the last kept index, so e - b + 1
    // is the kept length.
    const size_t b = text.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const size_t e = text.find_last_not_of(blanks);
    return text.substr(b, e - b + 1);
}

// Apostrophes pass unchanged, so an attribute built from the result must be quoted with double
// quotes.
std::string HtmlEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string TerminalSafe(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto escapeByte = [&out](unsigned b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    };
    const auto byteAt = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned b = byteAt(i);
        // ASCII is copied except C0 controls and DEL, so ESC (0x1B) becomes "\x1b".
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                escapeByte(b);
            else
                out += char(b);
            ++i;
            continue;
        }
        // Well-formed sequences only: no overlong forms, surrogates or code points past U+10FFFF.
        size_t length = 0;
        // Bounds for the first continuation byte; the lead byte narrows them below.
        unsigned low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // E0 needs A0..BF to exclude overlong forms, and ED needs 80..9F to exclude the
            // surrogates D800..DFFF.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            // F0 needs 90..BF to exclude overlong forms, and F4 needs 80..8F to stop at U+10FFFF.
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        // A sequence cut off by the end of the text is not well formed.
        bool wellFormed = length != 0 && i + length <= text.size();
        for (size_t k = 1; wellFormed && k < length; ++k) {
            const unsigned c = byteAt(i + k);
            wellFormed = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        }
        // Only the lead byte is escaped; each following continuation byte has length 0 as a lead
        // byte, so it is escaped on its own pass.
        if (!wellFormed) {
            escapeByte(b);
            ++i;
            continue;
        }
        // C1 controls (U+0080 to U+009F) are the two bytes C2 80 to C2 9F.
        if (b == 0xC2 && byteAt(i + 1) <= 0x9F) {
            const unsigned c = byteAt(i + 1);
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string FloatToText(double value)
{
    // NaN is the only value unequal to itself.
    if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
    char buf[64];
    // %.15G picks fixed or exponent form, so 0.00001 gives "1E-05" and 1e20 gives "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s = buf;
    // "1E-05" -> "1E-5": exponents without leading zeros, as the data files hold them.
    const size_t e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        char sign = s[e + 1];
        std::string digits = s.substr(e + 2);
        // At least one digit is kept, so "05" becomes "5" and "00" becomes "0".
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        s = mant + "E" + (sign == '-' ? "-" : "+") + digits;
    }
    return s;
}

std::string IntToText(long long value)
{
    return std::to_string(value);
}

std::optional<double> TextToFloat(std::string_view text)
{
    text = Trim(text);
    // from_chars does not accept a leading '+', so it is stripped here.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return std::nullopt; // no "nan", "inf" or hexadecimal forms
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so "12abc" fails; a value out of range also fails.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<long long> TextToInt(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long long v = 0;
    // "1.5" stops at the '.', so the end check rejects it, and an overflow gives nullopt.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string FormatDateTime(std::string_view p, double value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    std::string out;
    char buf[16];
    bool afterHour = false;
    size_t i = 0;
    // Counts the letter c in either case starting at i; c is always lower case.
    auto run = [&](char c) {
        size_t n = 0;
        while (i + n < p.size() && (p[i + n] == c || p[i + n] == char(c - 'a' + 'A'))) ++n;
        return n;
    };
    auto put = [&](int v, int width) {
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        out += buf;
    };
    while (i < p.size()) {
        const char c = char(std::tolower(static_cast<unsigned char>(p[i])));
        size_t n = 0;
        switch (c) {
        case 'y':
            n = run('y');
            // Three or more y's give four digits, so "yyy" acts like "yyyy"; one or two y's give
            // the year modulo 100.
            if (n >= 3)
                put(y, 4);
            else
                put(y % 100, 2);
            break;
        case 'm':
            n = run('m');
            // An m run right after an hour field means minutes: "h:mm" gives minutes, then
            // afterHour is cleared so a later "mm" is the month.
            if (afterHour)
                put(mi, n >= 2 ? 2 : 1);
            else
                put(mo, n >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 'd':
            n = run('d');
            put(d, n >= 2 ? 2 : 1);
            break;
        case 'h':
            n = run('h');
            put(h, n >= 2 ? 2 : 1);
            afterHour = true;
            break;
        case 'n':
            n = run('n');
            put(mi, n >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 's':
            n = run('s');
            put(s, n >= 2 ? 2 : 1);
            break;
        case 'z':
            n = run('z');
            // "zzz" pads to three digits; "z" or "zz" gives the milliseconds unpadded.
            put(ms, n >= 3 ? 3 : 1);
            break;
        default:
            // Any other character is copied alone; a letter run is consumed whole by i += n.
            out += p[i];
            n = 1;
            break;
        }
        i += n;
    }
    return out;
}

std::string DateToText(double value)
{
    return FormatDateTime("yyyy/m/d", value);
}

std::string TimeToText(double value)
{
    return FormatDateTime("h:nn:ss", value);
}

std::string DateTimeToText(double value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    // At exactly midnight only the date is given, otherwise for example "2021/5/2 18:00:00".
    if (h == 0 && mi == 0 && s == 0 && ms == 0) return DateToText(value);
    return DateToText(value) + " " + TimeToText(value);
}

namespace {

// Reads an unsigned number of 1..maxDigits digits.
bool ReadNumber(std::string_view& t, int maxDigits, int& value, int* digits = nullptr)
{
    int n = 0;
    value = 0;
    // Stops after maxDigits, so "20210/" reads 2021 and leaves "0/" for the separator check to
    // reject.
    while (n < int(t.size()) && n < maxDigits && std::isdigit(static_cast<unsigned char>(t[n]))) {
        value = value * 10 + (t[n] - '0');
        ++n;
    }
    // With no digits the view is left untouched.
    if (n == 0) return false;
    if (digits) *digits = n;
    t.remove_prefix(n);
    return true;
}

bool Take(std::string_view& t, char c)
{
    if (t.empty() || t[0] != c) return false;
    t.remove_prefix(1);
    return true;
}

} // namespace

std::optional<double> TextToDateTime(std::string_view text)
{
    std::string_view t = Trim(text);
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (!ReadNumber(t, 4, y)) return std::nullopt;
    // The first separator fixes the second, so "2021/5-2" is rejected.
    char sep = t.empty() ? 0 : t[0];
    if (sep != '/' && sep != '-') return std::nullopt;
    t.remove_prefix(1);
    if (!ReadNumber(t, 2, mo) || !Take(t, sep) || !ReadNumber(t, 2, d)) return std::nullopt;
    if (!t.empty()) {
        // The time follows one space or 'T'; more spaces may follow.
        if (!Take(t, ' ') && !Take(t, 'T')) return std::nullopt;
        while (Take(t, ' ')) {}
        if (!ReadNumber(t, 2, h) || !Take(t, ':') || !ReadNumber(t, 2, mi)) return std::nullopt;
        if (Take(t, ':')) {
            if (!ReadNumber(t, 2, s)) return std::nullopt;
            if (Take(t, '.')) {
                int digits = 0;
                if (!ReadNumber(t, 3, ms, &digits)) return std::nullopt;
                // The fraction is scaled to milliseconds: ".5" gives 500 and ".05" gives 50.
                while (digits < 3) {
                    ms *= 10;
                    ++digits;
                }
            }
        }
        // Trailing text after the time is rejected.
        if (!t.empty()) return std::nullopt;
    }
    // Milliseconds need no check, because three digits cap them at 999.
    if (!IsValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return CombineDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

} // namespace platform
