/*
 * Reads and writes the program's data files and converts file names and text between their form on
 * disk and UTF-8 in memory. Reads report failure through an empty optional or a status rather than
 * by throwing. ReadLines and WriteLinesAtomic wrap ReadFileBytes and WriteFileAtomic with GBK
 * conversion and line splitting or joining. SafeFileNamePart turns free text into one piece of a
 * file name.
 */
#include "platform/Files.h"

#include "platform/Gbk.h"

#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path)
{
    std::error_code ec;
    // Folders, missing files and errors while checking all give nullopt.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() counts: reaching the end of the stream sets eof and fail, which is normal here.
    if (in.bad()) return std::nullopt;
    return data;
}

LimitedRead ReadFileBytesUpTo(const std::filesystem::path& path, size_t maxBytes)
{
    LimitedRead result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return result;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return result;
    if (size > maxBytes) {
        result.status = LimitedRead::Status::TooLarge;
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return result;
    std::string data;
    // size is at most maxBytes here, so reserving it never exceeds the limit.
    data.reserve(size_t(size));
    char buffer[65536];
    // The last read fails on a partial block, but its gcount bytes are still appended; the loop
    // ends on a read that returns nothing.
    while (in.read(buffer, std::streamsize(sizeof buffer)) || in.gcount() > 0) {
        data.append(buffer, size_t(in.gcount()));
        // This catches a file that grew after its size was taken; bytes stays empty in a TooLarge
        // result.
        if (data.size() > maxBytes) {
            result.status = LimitedRead::Status::TooLarge;
            return result;
        }
    }
    // Status is still Unreadable from its default, so only a complete read is marked Read.
    if (in.bad()) return result;
    result.status = LimitedRead::Status::Read;
    result.bytes = std::move(data);
    return result;
}

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    // The char8_t form is UTF-8 on every system; a plain char string would be read in
    // the system's code page on Windows.
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF ends one line, not two. For example, "a\r\nb\n" gives {"a","b"} and "a\n\nb"
            // gives {"a","","b"}.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last line end becomes a final line; empty input gives no lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path, bool gbk)
{
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    return SplitLines(gbk ? GbkToUtf8(*bytes) : *bytes);
}

bool WriteLinesAtomic(const std::filesystem::path& path, const std::vector<std::string>& lines,
                      bool gbk)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        // Every line, the last included, ends with CR LF, so SplitLines reads back the same lines.
        text += "\r\n";
    }
    if (gbk) {
        const auto encoded = Utf8ToGbk(text);
        // Text that cannot be encoded returns before WriteFileAtomic, leaving any existing file
        // untouched.
        if (!encoded) return false;
        return WriteFileAtomic(path, *encoded);
    }
    return WriteFileAtomic(path, text);
}

namespace {
// Keeps the whole file name well inside the 255-byte limit of common file systems.
constexpr size_t kMaxNameBytes = 120;
constexpr std::string_view kForbidden = "/\\<>:\"|?*";
} // namespace

std::string SafeFileNamePart(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 up pass unchanged, so UTF-8 characters survive.
        if (c < 0x20 || c == 0x7F || kForbidden.find(char(c)) != std::string_view::npos) {
            out += '_';
        } else if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
            while (i + 1 < name.size() && name[i + 1] == '.') ++i;
            // A run of two or more dots becomes one "_" while a single dot stays: "a..b" gives
            // "a_b" and "..." gives "_".
            out += '_';
        } else {
            out += char(c);
        }
    }
    if (out.size() > kMaxNameBytes) {
        // Moving back while out[cut] is a UTF-8 continuation byte (10xxxxxx) makes the first
        // dropped byte a lead byte, so no character is split.
        size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

} // namespace platform
