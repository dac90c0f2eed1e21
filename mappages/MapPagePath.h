// Where the main window puts the map pages: the documents folder + "/眺穹/", one file per
// target, kind and crossing date.
#pragma once

#include "mappages/TransitMap.h"
#include "platform/Files.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace mappages {

// documentsFolder + "/眺穹/" in the system's separators ("\" on Windows), created with the
// documents folder itself when missing (a failure shows later as a failed save).
std::string MapPageFolder(const std::string& documentsFolder);

using platform::SafeFileNamePart;

// target name (made safe) + "凌日路径地图" or "凌月路径地图" + "yyyy-mm-dd" of
// crossingTime (local date value) + ".htm".
std::string MapPageFileName(std::string_view targetName, TransitKind kind, double crossingTime);

// MapPageFolder(documentsFolder) + MapPageFileName(...).
std::string MapPagePath(const std::string& documentsFolder, std::string_view targetName,
                        TransitKind kind, double crossingTime);

} // namespace mappages
