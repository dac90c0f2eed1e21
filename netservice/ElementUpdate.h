// What became of one target of kjz.dat in an update or import.
#pragma once

#include "orbit/DateTime.h"

#include <optional>
#include <string>

namespace netservice {

enum class UpdateResult { Updated, Current, Refused, Failed, Waiting };

struct TargetUpdate {
    int record = 0; // index in kjz.dat
    std::string name;
    unsigned catnr = 0;
    std::string oldEpoch, newEpoch; // EpochText, UTC; newEpoch empty when nothing was taken
    std::optional<orbit::DateTime> oldEpochUtc; // absent when the stored set does not read
    std::string storedFault; // why the stored set counts as broken (dated far ahead)
    UpdateResult result = UpdateResult::Failed;
    std::string reason;     // for Refused and Failed
    std::string waitUntil;  // for Waiting, EpochText in UTC
    orbit::DateTime waitUntilUtc;
    std::string line1, line2; // the accepted set (Updated)
};

} // namespace netservice
