// The one GBK converter: data files are GBK on disk, text is UTF-8 in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Bytes that are not valid GBK (such as a cut double-byte character) become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// nullopt when the text is not valid UTF-8 or holds a character GBK cannot encode.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
// At most maxBytes bytes of GBK text, never ending inside a double-byte character.
std::string CutGbk(std::string_view gbk, size_t maxBytes);
// The same limit applied to UTF-8 text measured in GBK bytes.
std::string CutUtf8AsGbk(std::string_view utf8, size_t maxGbkBytes);

} // namespace platform
