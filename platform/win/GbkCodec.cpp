// GBK is the system's code page 936; conversions go through UTF-16.
#include "platform/Gbk.h"

#include <climits>
#include <windows.h>

namespace platform {

namespace {

constexpr UINT kGbk = 936;
const char kReplacement[] = "\xEF\xBF\xBD";

// nullopt when the bytes are not valid in the code page.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view bytes)
{
    if (bytes.empty()) return std::wstring();
    if (bytes.size() > size_t(INT_MAX)) return std::nullopt;
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                      int(bytes.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(size_t(n), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                            wide.data(), n) != n)
        return std::nullopt;
    return wide;
}

// nullopt when a character has no form in the code page.
std::optional<std::string> FromWide(UINT codePage, std::wstring_view wide)
{
    if (wide.empty()) return std::string();
    // UTF-8 refuses the "used default" flag; the other code pages report a lossy character.
    BOOL usedDefault = FALSE;
    BOOL* lossy = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr, 0,
                                      nullptr, lossy);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string out(size_t(n), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), out.data(), n, nullptr,
                            lossy) != n ||
        usedDefault)
        return std::nullopt;
    return out;
}

std::optional<std::string> Recode(UINT from, UINT to, std::string_view bytes)
{
    const auto wide = ToWide(from, bytes);
    if (!wide) return std::nullopt;
    return FromWide(to, *wide);
}

} // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    if (auto whole = Recode(kGbk, CP_UTF8, gbk)) return *whole;
    // Damaged text: character by character, each bad byte becoming U+FFFD.
    std::string out;
    size_t i = 0;
    while (i < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
            if (auto one = Recode(kGbk, CP_UTF8, gbk.substr(i, 2))) {
                out += *one;
                i += 2;
                continue;
            }
        }
        out += kReplacement;
        ++i;
    }
    return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8)
{
    return Recode(CP_UTF8, kGbk, utf8);
}

} // namespace platform
