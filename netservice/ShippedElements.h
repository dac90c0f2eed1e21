// After an upgrade of the program: the user's kjz.dat, seeded from the shipped one at the
// first start, takes what a newer shipped file brings. A shipped set replaces the user's set
// of the same catalogue number only when its epoch is newer (the user's refreshed sets are
// never downgraded), through the same acceptance and atomic replacement as an import; a
// shipped target the user's file lacks is added at its end.
#pragma once

#include "netservice/ElementDownload.h"

#include <filesystem>
#include <string>
#include <vector>

namespace netservice {

struct ShippedMerge {
    std::vector<std::string> updated; // names of the targets whose sets were replaced
    std::vector<std::string> added;   // names of the targets added
    bool saveFailed = false;          // kjz.dat could not be written; it is as it was
};

// Nothing happens when both paths name one file (the program's own folder), when either
// cannot be read, or when the shipped file brings nothing newer. loadTarget must accept
// every changed or added record of the new list. Never throws.
ShippedMerge TakeNewerShippedElements(const std::filesystem::path& userFile,
                                      const std::filesystem::path& shippedFile,
                                      const LoadTargetFn& loadTarget);

} // namespace netservice
