// The tracking state as the command-line program sets it up: the data folder's files,
// then the options over them.
#pragma once

#include "cli/Cli.h"
#include "predict/EventRecord.h"
#include "tracking/TrackingState.h"

namespace cli {

// Reads kjz.dat (record --target) and set.dat from the data folder, takes the zone from
// the system, applies --tle, --site and --zone, and builds the tracking objects.
// UsageError with a clear text when the elements cannot be loaded.
void PrepareTracking(const GlobalOptions& options, tracking::TrackingState& state);
// --start as a local framework value, or now.
double StartTime(const GlobalOptions& options);
// A framework value as "yyyy-mm-dd hh:mm:ss.zzz"; empty for an unset (zero) slot.
std::string CsvTime(double value);
// Prints the grid with its columns aligned (CJK characters count two columns).
void PrintGrid(const predict::Grid& grid);
// Comma-separated line; cells holding a comma or quote are quoted.
std::string CsvLine(const std::vector<std::string>& cells);

} // namespace cli
