// Where the commands take their element set, site and zone from: the options first,
// then the data files beside the program.
#pragma once

#include "cli/Cli.h"

#include <string>

namespace cli {

struct TleLines {
    std::string name, line1, line2;
};

// --tle FILE (two element lines, optionally after a name line), else record --target
// (default 0) of kjz.dat in the data folder. UsageError when neither gives two lines.
TleLines LoadTleLines(const GlobalOptions& options);

} // namespace cli
