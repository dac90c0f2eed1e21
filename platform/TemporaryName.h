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

// "<name>.tmp<pid>-<nonce>". The name is cut, never inside a character, when the whole
// would pass maxUnits: a file whose name is near the limit can still be written.
template <class Char>
std::basic_string<Char> TemporaryName(std::basic_string_view<Char> name, uint32_t pid,
                                      uint32_t nonce, size_t maxUnits)
{
    std::basic_string<Char> marker;
    for (const char c : ".tmp" + std::to_string(pid) + "-" + std::to_string(nonce))
        marker += Char(c);
    size_t keep = name.size();
    if (keep + marker.size() > maxUnits) {
        keep = maxUnits > marker.size() ? maxUnits - marker.size() : 0;
        const auto inside = [](Char c) {
            const auto u = static_cast<std::make_unsigned_t<Char>>(c);
            // A UTF-8 continuation byte, or the second half of a UTF-16 surrogate pair.
            return sizeof(Char) == 1 ? (u & 0xC0) == 0x80 : u >= 0xDC00 && u <= 0xDFFF;
        };
        while (keep > 0 && inside(name[keep])) --keep;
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
