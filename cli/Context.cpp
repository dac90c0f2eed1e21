#include "cli/Context.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <filesystem>

namespace cli {

TleLines LoadTleLines(const GlobalOptions& options)
{
    TleLines t;
    if (!options.tleFile.empty()) {
        const auto lines = platform::ReadLines(options.tleFile, true);
        if (!lines) throw UsageError("cannot read element file \"" + options.tleFile + "\"");
        std::vector<std::string> nonEmpty;
        for (const auto& l : *lines)
            if (!platform::Trim(l).empty()) nonEmpty.push_back(l);
        if (nonEmpty.size() == 2) {
            t.line1 = nonEmpty[0];
            t.line2 = nonEmpty[1];
        } else if (nonEmpty.size() == 3) {
            t.name = std::string(platform::Trim(nonEmpty[0]));
            t.line1 = nonEmpty[1];
            t.line2 = nonEmpty[2];
        } else {
            throw UsageError("element file \"" + options.tleFile +
                             "\" must hold two element lines, optionally after a name line");
        }
        return t;
    }
    const auto path = platform::PathFromUtf8(DataDir(options)) / "kjz.dat";
    const auto lines = platform::ReadLines(path, true);
    if (!lines)
        throw UsageError("cannot read " + path.string() + " (use --tle FILE or --data DIR)");
    const int record = options.target.value_or(0);
    if (record < 0 || size_t(record + 1) * 7 > lines->size())
        throw UsageError(path.string() + " has no record " + std::to_string(record));
    t.name = (*lines)[size_t(record) * 7];
    t.line1 = (*lines)[size_t(record) * 7 + 3];
    t.line2 = (*lines)[size_t(record) * 7 + 4];
    return t;
}

} // namespace cli
