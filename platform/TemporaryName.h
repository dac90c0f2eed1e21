// The name of the temporary that an atomic write renames over its file, and how start-up
// recognises one left behind by a killed process. Code units are the system's own (bytes
// on Linux, UTF-16 on Windows), so the file-name limit is counted as the system counts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// "<name>.tmp<pid>-<nonce>". The name is cut to whole characters when the whole would pass
// maxUnits code units or maxUtf8Bytes bytes in UTF-8, so a file whose name is near the
// limit can still be written. Windows counts UTF-16 units, but under Wine the name lands
// on a Linux file system that counts UTF-8 bytes: a temporary within both fits either.
template <class Char>
std::basic_string<Char> TemporaryName(std::basic_string_view<Char> name, uint32_t pid,
                                      uint32_t nonce, size_t maxUnits, size_t maxUtf8Bytes)
{
    std::basic_string<Char> marker;
    for (const char c : ".tmp" + std::to_string(pid) + "-" + std::to_string(nonce))
        marker += Char(c);
    const auto room = [&](size_t limit) {
        return limit > marker.size() ? limit - marker.size() : 0;
    };
    const size_t unitRoom = room(maxUnits), byteRoom = room(maxUtf8Bytes);
    const auto unit = [&](size_t i) { return static_cast<std::make_unsigned_t<Char>>(name[i]); };
    size_t keep = 0, bytes = 0;
    while (keep < name.size()) {
        size_t units = 1, cost = 1;
        if constexpr (sizeof(Char) == 1) {
            while (keep + units < name.size() && (unit(keep + units) & 0xC0) == 0x80) ++units;
            cost = units;
        } else {
            const auto u = unit(keep);
            const bool pair = u >= 0xD800 && u <= 0xDBFF && keep + 1 < name.size() &&
                              unit(keep + 1) >= 0xDC00 && unit(keep + 1) <= 0xDFFF;
            units = pair ? 2 : 1;
            cost = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
        if (keep + units > unitRoom || bytes + cost > byteRoom) break;
        keep += units;
        bytes += cost;
    }
    return std::basic_string<Char>(name.substr(0, keep)) + marker;
}

// The process that made a temporary of that form; nullopt for any other name.
template <class Char>
std::optional<uint32_t> TemporaryOwner(std::basic_string_view<Char> name)
{
    const auto digits = [](std::basic_string_view<Char> text) -> std::optional<uint32_t> {
        if (text.empty() || text.size() > 10) return std::nullopt;
        uint64_t value = 0;
        for (const Char c : text) {
            if (c < Char('0') || c > Char('9')) return std::nullopt;
            value = value * 10 + uint64_t(c - Char('0'));
        }
        if (value > UINT32_MAX) return std::nullopt;
        return uint32_t(value);
    };
    const std::basic_string<Char> tag = {Char('.'), Char('t'), Char('m'), Char('p')};
    const size_t at = name.rfind(tag);
    if (at == std::basic_string_view<Char>::npos) return std::nullopt;
    const auto rest = name.substr(at + tag.size());
    const size_t dash = rest.find(Char('-'));
    if (dash == std::basic_string_view<Char>::npos || !digits(rest.substr(dash + 1)))
        return std::nullopt;
    return digits(rest.substr(0, dash));
}

} // namespace platform
