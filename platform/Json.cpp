/*
 * Builds JSON text in one string as the calls arrive. Every value and key call runs Separate
 * first, which puts a comma before all but the first member of the innermost open container and
 * none after a key. first_ holds one flag per open container, so each Begin needs its End and each
 * Key exactly one value after it.
 */
#include "platform/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string JsonQuote(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Cast first so that bytes of 0x80 and above, negative where char is signed, are not
            // taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

void JsonWriter::Separate()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // Nothing open: top-level values get no comma.
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
}

JsonWriter& JsonWriter::BeginObject()
{
    Separate();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    Separate();
    out_ += JsonQuote(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    Separate();
    out_ += JsonQuote(text);
    return *this;
}

JsonWriter& JsonWriter::Number(std::string_view text)
{
    // JSON numbers: no leading '+', no "nan" or "inf", no bare '.'.
    const std::string s(text);
    char* end = nullptr;
    // Accepted only when strtod uses all of the text: "1e5" passes, "12abc" and "+1" become null,
    // and "0x10" or "nan", which strtod would read, are caught by the letter check.
    const double v = s.empty() ? 0.0 : std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || s[0] == '+' ||
        s[0] == '.' || s.find_first_of("xXnN") != std::string::npos)
        return Null();
    Separate();
    out_ += s;
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    if (!std::isfinite(value)) return Null();
    // The shortest text that reads back as the same number: 36.63887, not 36.638869999999997.
    char buf[40];
    // Tries 15, 16 and then 17 significant digits; 17 always reads back as the same double, so buf
    // always ends with a form that round-trips.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    Separate();
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    Separate();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    Separate();
    out_ += "null";
    return *this;
}

} // namespace platform
