#include "netservice/ShippedElements.h"

#include "netservice/ElementSets.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace netservice {

namespace fs = std::filesystem;

namespace {

// Appends records to the file's bytes, so that every byte already there stays.
bool AppendRecords(const fs::path& file, const std::vector<std::string>& lines)
{
    const platform::FileLock lock(file);
    if (!lock.Held()) return false;
    auto bytes = platform::ReadFileBytes(file);
    if (!bytes) return false;
    // A last line ended by a lone CR is ended already: another line end would make an
    // empty line and shift every record after it.
    if (!bytes->empty() && bytes->back() != '\n' && bytes->back() != '\r') *bytes += "\r\n";
    for (const std::string& line : lines) {
        const auto gbk = platform::Utf8ToGbk(line);
        if (!gbk) return false;
        *bytes += *gbk + "\r\n";
    }
    return platform::WriteFileAtomic(file, *bytes);
}

ShippedMerge Merge(const fs::path& userFile, const fs::path& shippedFile,
                   const LoadTargetFn& loadTarget)
{
    ShippedMerge out;
    std::error_code ec;
    if (fs::equivalent(userFile, shippedFile, ec)) return out;
    const auto user = platform::ReadLines(userFile, true);
    const auto shipped = platform::ReadLines(shippedFile, true);
    if (!user || !shipped) return out;

    // The shipped sets as an element file: each user target takes the newer one, as an
    // import would. An older or equal shipped set leaves the user's alone.
    std::string text;
    for (size_t base = 0; base + kRecordLines <= shipped->size(); base += kRecordLines)
        text += (*shipped)[base + 3] + "\n" + (*shipped)[base + 4] + "\n";
    std::vector<TargetUpdate> updates = ImportElements(*user, text);
    const SaveOutcome saved = SaveUpdatedElements(*user, updates, loadTarget, userFile);
    if (saved.changed && !saved.saved) {
        out.saveFailed = true;
        return out;
    }
    for (const TargetUpdate& t : updates)
        if (t.result == UpdateResult::Updated) out.updated.push_back(t.name);
    std::vector<std::string> list = saved.changed ? saved.list : *user;

    // Targets new to the user, each taken only when its record loads; a file whose length
    // is no whole number of records gets none at its end.
    if (list.size() % kRecordLines != 0) return out;
    // A user record of the same name counts as the target even when its lines do not read.
    std::vector<unsigned> known;
    std::vector<std::string> names;
    for (const TargetUpdate& t : TargetsOf(list)) {
        known.push_back(t.catnr);
        names.push_back(t.name);
    }
    std::vector<std::string> appended;
    for (const TargetUpdate& t : TargetsOf(*shipped)) {
        if (t.catnr == 0 || std::find(known.begin(), known.end(), t.catnr) != known.end() ||
            std::find(names.begin(), names.end(), t.name) != names.end())
            continue;
        const auto first = shipped->begin() + std::ptrdiff_t(size_t(t.record) * kRecordLines);
        std::vector<std::string> trial = list;
        trial.insert(trial.end(), first, first + std::ptrdiff_t(kRecordLines));
        if (!loadTarget || loadTarget(trial, int(list.size() / kRecordLines)) != 1) continue;
        list = std::move(trial);
        appended.insert(appended.end(), first, first + std::ptrdiff_t(kRecordLines));
        known.push_back(t.catnr);
        names.push_back(t.name);
        out.added.push_back(t.name);
    }
    if (!appended.empty() && !AppendRecords(userFile, appended)) {
        out.saveFailed = true;
        out.added.clear();
    }
    return out;
}

} // namespace

ShippedMerge TakeNewerShippedElements(const fs::path& userFile, const fs::path& shippedFile,
                                      const LoadTargetFn& loadTarget)
{
    // Runs before either program has shown anything: whatever goes wrong leaves the user's
    // file as it is and the start goes on.
    try {
        return Merge(userFile, shippedFile, loadTarget);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace netservice
