#include "mappages/MapPagePath.h"

#include "platform/Text.h"

#include <filesystem>
#include <system_error>

namespace mappages {

std::string MapPageFolder(const std::string& documentsFolder)
{
    std::string folder = documentsFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/眺穹/";
    // A new account may have no documents folder yet: both levels are made.
    std::error_code ec;
    std::filesystem::create_directories(platform::PathFromUtf8(folder), ec);
    return folder;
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
