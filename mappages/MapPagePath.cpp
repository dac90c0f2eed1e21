#include "mappages/MapPagePath.h"

#include "platform/Text.h"

#include <filesystem>
#include <system_error>

namespace mappages {

namespace {
// Keeps the whole file name well inside the 255-byte limit of common file systems.
constexpr size_t kMaxNameBytes = 120;
} // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string MapPageFolder(const std::string& documentsFolder)
{
    std::string folder = documentsFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/眺穹/";
    // A new account may have no documents folder yet: both levels are made.
    std::error_code ec;
    std::filesystem::create_directories(PathFromUtf8(folder), ec);
    return folder;
}

std::string SafeFileNamePart(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Besides the separators, the characters Windows refuses in a file name (a colon would
        // even open a hidden stream of another file), so a name saves the same everywhere.
        if (c < 0x20 || c == 0x7F ||
            std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos) {
            out += '_';
        } else if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
            while (i + 1 < name.size() && name[i + 1] == '.') ++i;
            out += '_';
        } else {
            out += char(c);
        }
    }
    if (out.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::string MapPageFileName(std::string_view targetName, TransitKind kind, double crossingTime)
{
    return SafeFileNamePart(targetName) +
           (kind == TransitKind::Solar ? "凌日路径地图" : "凌月路径地图") +
           platform::FormatDateTime("yyyy-mm-dd", crossingTime) + ".htm";
}

std::string MapPagePath(const std::string& documentsFolder, std::string_view targetName,
                        TransitKind kind, double crossingTime)
{
    return MapPageFolder(documentsFolder) + MapPageFileName(targetName, kind, crossingTime);
}

} // namespace mappages
