// The one file reader and writer. Writes replace a file atomically, so a crash or a
// full disk never leaves a truncated data file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File names are UTF-8 text in memory; these convert at the system boundary so that a
// Chinese site name stays the same file name on every system.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// A file that must not pass maxBytes: its size is checked before a byte is read, and the
// read stops after maxBytes + 1 bytes should it grow meanwhile.
struct LimitedRead {
    enum class Status { Read, Unreadable, TooLarge } status = Status::Unreadable;
    std::string bytes; // when Read
};
LimitedRead ReadFileBytesUpTo(const std::filesystem::path& path, size_t maxBytes);

// Writes a temporary beside the file ("<name>.tmp<pid>-<n>", the name cut when the whole
// would pass the system's file-name limit), syncs it and its folder, renames it over the
// file and syncs the folder again: after a crash or a power loss the file is the old one
// or the new one. A process killed meanwhile leaves the temporary, which the program's
// start removes from its data folder (platform/DataFolder.h).
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Splits at CR LF, LF or CR; a final line end makes no empty last line.
std::vector<std::string> SplitLines(std::string_view text);
// Lines of a text file, converted from GBK to UTF-8 when gbk is set.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path, bool gbk);
// Writes the lines with CR LF, converted to GBK when gbk is set. Fails (and writes
// nothing) when a line cannot be represented in GBK.
bool WriteLinesAtomic(const std::filesystem::path& path, const std::vector<std::string>& lines,
                      bool gbk);

// A name fit to be part of a file name on Linux and Windows: path separators, the
// characters Windows forbids (< > : " | ? *), control characters and runs of dots become
// "_", and long names are cut at a character boundary.
std::string SafeFileNamePart(std::string_view name);

} // namespace platform
