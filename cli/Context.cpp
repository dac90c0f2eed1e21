/*
 * Loads the name and two element lines the commands compute with. The source is either the file
 * given by --tle, from which exactly one set must be picked, or a fixed-layout record of kjz.dat
 * in the data folder. Every failure becomes a UsageError that names the file.
 */
#include "cli/Context.h"

#include "netservice/ElementSets.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <filesystem>

namespace cli {

TleLines LoadTleLines(const GlobalOptions& options)
{
    TleLines t;
    if (!options.tleFile.empty()) {
        const auto file = platform::ReadFileBytesUpTo(platform::PathFromUtf8(options.tleFile),
                                                      netservice::kMaxElementFile);
        using Status = platform::LimitedRead::Status;
        // TooLarge is tested before the general non-Read test, so an oversize file gets its own
        // message instead of "cannot read".
        if (file.status == Status::TooLarge)
            throw UsageError("element file \"" + options.tleFile + "\" is too large");
        if (file.status != Status::Read)
            throw UsageError("cannot read element file \"" + options.tleFile + "\"");
        const auto parsed = netservice::ParseElementText(file.bytes);
        if (!parsed.error.empty())
            throw UsageError("element file \"" + options.tleFile + "\": " + parsed.error);
        const netservice::ElementSet* chosen = nullptr;
        for (const auto& set : parsed.sets) {
            // With --catnr, sets of any other number are skipped and the last matching set wins.
            // Without it, meeting a second set throws, so a file holding one set needs no --catnr.
            if (options.catnr && set.catnr != *options.catnr) continue;
            if (chosen && !options.catnr)
                throw UsageError("element file \"" + options.tleFile + "\" holds " +
                                 std::to_string(parsed.sets.size()) +
                                 " sets: choose one with --catnr N");
            chosen = &set; // of several sets of one satellite, the last one in the file
        }
        if (!chosen)
            throw UsageError("element file \"" + options.tleFile + "\" holds no set" +
                             (options.catnr ? " of catalogue number " + std::to_string(*options.catnr)
                                            : std::string()));
        // A set dated far ahead of the clock is refused here as at every other entrance.
        if (const std::string fault =
                netservice::ElementSetFault(chosen->line1, chosen->line2, netservice::UtcNow());
            !fault.empty())
            throw UsageError("element file \"" + options.tleFile + "\": " + fault);
        t.name = chosen->name;
        t.line1 = chosen->line1;
        t.line2 = chosen->line2;
        return t;
    }
    const auto path = DataDir(options) / "kjz.dat";
    const auto lines = platform::ReadLines(path, true);
    if (!lines)
        throw UsageError("cannot read " + platform::PathToUtf8(path) + " (use --tle FILE or --data DIR)");
    // An absent --target selects record 0.
    const int record = options.target.value_or(0);
    // The integer division drops a partial trailing record. For example, 15 lines give 2 whole
    // records, so record 2 is refused.
    if (record < 0 || size_t(record) >= lines->size() / 7)
        throw UsageError(platform::PathToUtf8(path) + " has no record " + std::to_string(record));
    t.name = (*lines)[size_t(record) * 7];
    t.line1 = (*lines)[size_t(record) * 7 + 3];
    t.line2 = (*lines)[size_t(record) * 7 + 4];
    return t;
}

} // namespace cli
