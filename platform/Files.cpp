#include "platform/Files.h"

#include "platform/Gbk.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace platform {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    std::random_device rd;
    const std::filesystem::path tmp =
        path.string() + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(rd());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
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
        text += "\r\n";
    }
    if (gbk) {
        const auto encoded = Utf8ToGbk(text);
        if (!encoded) return false;
        return WriteFileAtomic(path, *encoded);
    }
    return WriteFileAtomic(path, text);
}

} // namespace platform
