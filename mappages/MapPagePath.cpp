#include "mappages/MapPagePath.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <filesystem>
#include <system_error>

namespace mappages {

std::string MapPageFolder(const std::string& documentsFolder)
{
    // In the system's own separators: the path is shown to the user.
    std::filesystem::path folder =
        platform::PathFromUtf8(documentsFolder) / platform::PathFromUtf8("眺穹");
    folder.make_preferred();
    // A new account may have no documents folder yet: both levels are made.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return platform::PathToUtf8(folder) + char(std::filesystem::path::preferred_separator);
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
