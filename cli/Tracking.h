// The tracking state as the command-line program sets it up: the data folder's files,
// then the options over them.
#pragma once

#include "cli/Cli.h"
#include "lists/EventCells.h"
#include "orbit/DateTime.h"
#include "tracking/TrackingState.h"

#include <string>

namespace cli {

// Reads kjz.dat (record --target) and set.dat from the data folder, takes the zone from
// the system, applies --tle, --site and --zone, and builds the tracking objects.
// UsageError with a clear text when the elements cannot be loaded.
// warnAtStart: the element age is judged at the start (a command that looks at another
// instant warns for it itself).
void PrepareTracking(const GlobalOptions& options, tracking::TrackingState& state,
                     bool warnAtStart = true);
// The site and zone as PrepareTracking takes them (set.dat and the system zone under the
// options), for commands that need no element set; with checkSite, UsageError for a site
// that cannot be computed. The elements of the chosen target are parsed when they can be
// (for the head of the JSON output) and otherwise left out; no tracking objects are built.
void PrepareSite(const GlobalOptions& options, tracking::TrackingState& state, bool checkSite);
// Elements older than this at the instant a command computes get a warning on stderr, with
// the error model's bound at that age.
inline constexpr double kStaleDays = 3.0;
void WarnIfStale(const GlobalOptions& options, const tracking::TrackingState& state);
void WarnIfStale(const tracking::TrackingState& state, const orbit::DateTime& at,
                 const char* atText);
// The warning's text (empty within kStaleDays); at names the instant ("the start").
std::string AgeWarning(double ageDays, double speedKmPerS, const std::string& epochUtc,
                       const char* at);
// Record k of a kjz.dat list loads as the current target and its propagator builds.
bool LoadsAsTarget(const std::vector<std::string>& list, int k);
// --start (local time in the state's zone) as a UTC instant, or now.
orbit::DateTime StartTime(const GlobalOptions& options, const tracking::TrackingState& state);
// A UTC instant as local "yyyy-mm-dd hh:mm:ss.zzz" in the zone; empty for an unset one.
std::string CsvTime(const orbit::DateTime& utc, const orbit::Zone& zone);
// Prints the grid with its columns aligned (CJK characters count two columns).
void PrintGrid(const lists::Grid& grid);
// Comma-separated line; cells holding a comma or quote are quoted.
std::string CsvLine(const std::vector<std::string>& cells);

} // namespace cli
