/*
 * Converts text for the places it is written into a page. CharRefs turns each non-ASCII character
 * into a numeric reference, and JsStringText escapes text for a double-quoted script string.
 * AgeNoticeText builds the notice's sentence on the element set's age, and Num gives numbers in
 * the page data's text form.
 */
#include "mappages/PageText.h"

#include "mappages/TransitMap.h"
#include "platform/Text.h"
#include "predict/TransitStrip.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace mappages {

std::string CharRefs(std::string_view utf8)
{
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // The lead byte sets the continuation count: for E4 B8 AD, extra is 2 and cp starts at
        // 0x4. Then 0x4<<6|0x38 = 0x138 and 0x138<<6|0x2D = 0x4E2D, written "&#x4E2D;".
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        uint32_t cp = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0Fu) : (c & 0x1Fu);
        // A stray continuation byte, a lead byte of 0xF5 or above, or a sequence running past the
        // end becomes U+FFFD and consumes only its first byte.
        bool ok = extra > 0 && c < 0xF5 && i + size_t(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(utf8[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            cp = 0xFFFD;
            extra = 0;
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "&#x%X;", unsigned(cp));
        out += buf;
        i += size_t(extra) + 1;
    }
    return out;
}

std::string JsStringText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '<' || u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(u));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

std::string AgeNoticeText(const PathBands& bands)
{
    // No finite age: only the general warning, whatever the other fields hold.
    if (!std::isfinite(bands.ageDays)) return "轨道参数没有及时更新等意外情况有可能会导致预报不准,";
    // An age but no finite time error: the set's age in TooOldText's wording.
    if (!std::isfinite(bands.timeUncertaintyS)) return predict::TooOldText(bands.ageDays) + ",";
    std::string text = "轨道参数在此时已" + predict::AgeDaysText(bands.ageDays) + ",时刻误差约±" +
                       predict::AmountText(bands.timeUncertaintyS) + "秒";
    // The centre-line error is added only when it is positive, so a zero band from BandsOf leaves
    // it out.
    if (bands.uncertaintyHalfWidthKm > 0)
        text += ",中心线误差约±" + predict::AmountText(bands.uncertaintyHalfWidthKm) + "公里";
    return text + ",";
}

std::string Num(double v)
{
    return platform::FloatToText(v);
}

} // namespace mappages
