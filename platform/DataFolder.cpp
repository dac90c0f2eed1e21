/*
 * Chooses the folder the program reads its shipped data from and the folder it writes its own
 * files to, and clears temporaries left in the latter. FindDataFolders works on a query of paths
 * and environment strings: an explicit folder wins, then the program's folder when it holds
 * kjz.dat and can be written, else a per-user folder that it creates and seeds with missing copies
 * of kjz.dat and set.dat. The path-only overload fills that query from this process. DataFile then
 * resolves each name against the result, and RemoveStaleTemporaries deletes temporaries whose
 * owning process no longer runs.
 */
#include "platform/DataFolder.h"

#include "buildconfig.h"
#include "platform/Files.h"
#include "platform/Host.h"
#include "platform/TemporaryName.h"

#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

bool HoldsData(const fs::path& dir)
{
    std::error_code ec;
    // The empty check keeps an empty path from becoming a bare "kjz.dat" relative to the working
    // folder; an error while checking leaves ec set and counts as no data.
    return !dir.empty() && fs::is_regular_file(dir / "kjz.dat", ec);
}

bool Writable(const fs::path& dir)
{
#ifdef _WIN32
    // Probing is the only reliable answer under Windows' access lists.
    const fs::path probe = dir / ".tiaoqiong-write-probe";
    // A failed write of the empty probe file is the answer "not writable"; a probe that cannot be
    // removed afterwards is ignored.
    if (!WriteFileAtomic(probe, "")) return false;
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
#else
    return ::access(dir.c_str(), W_OK) == 0;
#endif
}

DataFolders Same(const fs::path& dir)
{
    return {dir, dir, DataFolders::Problem::None, {}};
}

} // namespace

DataFolders FindDataFolders(const DataFolderQuery& q)
{
    using Problem = DataFolders::Problem;
    // The explicit folder is used for reading and writing without checking that it holds data or
    // can be written.
    if (!q.explicitDir.empty()) return Same(q.explicitDir);
    const bool beside = HoldsData(q.programDir);
    // A program folder that holds kjz.dat but is read-only falls through, and its files become the
    // shipped ones.
    if (beside && Writable(q.programDir)) return Same(q.programDir);
    const fs::path shipped = beside                      ? q.programDir
                             : HoldsData(q.installedDir) ? q.installedDir
                                                         : fs::path();
    // With kjz.dat in neither place, the program's folder is returned so start-up reports the
    // missing files.
    if (shipped.empty()) return Same(q.programDir);

    // XDG asks to ignore a relative $XDG_DATA_HOME.
    fs::path base;
    // For example, XDG_DATA_HOME set to "data" is ignored, and with HOME set the base becomes
    // $HOME/.local/share.
    if (!q.xdgDataHome.empty() && PathFromUtf8(q.xdgDataHome).is_absolute())
        base = PathFromUtf8(q.xdgDataHome);
    else if (!q.home.empty())
        base = PathFromUtf8(q.home) / ".local" / "share";
    else if (!q.appData.empty())
        base = PathFromUtf8(q.appData);
    if (base.empty()) return {shipped, shipped, Problem::NoHome, {}};
    const fs::path user = base / "tiaoqiong";
    std::error_code ec;
    fs::create_directories(user, ec);
    // The creation error is not checked; only the final is_directory test decides, so an existing
    // folder passes.
    if (!fs::is_directory(user, ec)) return {shipped, shipped, Problem::CannotCreate, user};

    DataFolders folders{user, shipped, Problem::None, {}};
    // Only files the program rewrites are copied; a newer install's star and map files are
    // then read from the install without stale copies in the way.
    for (const char* name : {"kjz.dat", "set.dat"}) {
        // A user copy that already exists is never overwritten; only missing files are seeded.
        if (fs::exists(user / name, ec)) continue;
        const auto bytes = ReadFileBytes(shipped / name);
        if (!bytes || !WriteFileAtomic(user / name, *bytes)) {
            // The loop goes on with the next file, so problemPath names the last file that failed,
            // and user still points at the new folder.
            folders.problem = Problem::CannotSeed;
            folders.problemPath = user / name;
        }
    }
    return folders;
}

DataFolders FindDataFolders(const fs::path& programDir, const fs::path& explicitDir)
{
    DataFolderQuery q;
    q.programDir = programDir;
    q.explicitDir = explicitDir;
    q.installedDir = programDir / TQ_SHARE_FROM_BIN;
    q.xdgDataHome = Utf8Environment("XDG_DATA_HOME");
    q.home = Utf8Environment("HOME");
#ifdef _WIN32
    // Only Windows reads APPDATA, so elsewhere appData stays empty and the fallback is never
    // taken.
    q.appData = Utf8Environment("APPDATA");
#endif
    return FindDataFolders(q);
}

void RemoveStaleTemporaries(const DataFolders& folders)
{
    if (folders.user.empty()) return;
    for (const fs::path& folder : {folders.user, folders.user / "gcwz"}) {
        std::vector<fs::path> stale;
        std::error_code ec;
        // A folder that is missing or unreadable (gcwz/ may not exist yet) sets ec and ends the
        // loop quietly.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // A name that yields no owner is not a temporary and is left alone.
            const auto owner = TemporaryOwner<fs::path::value_type>(it->path().filename().native());
            // Never through a link: only a file of the folder's own is removed.
            std::error_code fileEc;
            if (owner && !ProcessRunning(*owner) &&
                fs::symlink_status(it->path(), fileEc).type() == fs::file_type::regular)
                stale.push_back(it->path());
        }
        // Files are removed only after the listing is done, so the folder is not changed while it
        // is iterated; removal errors are ignored.
        for (const fs::path& file : stale) fs::remove(file, ec);
    }
}

fs::path DataFile(const DataFolders& folders, const std::string& name)
{
    std::error_code ec;
    const fs::path own = folders.user / name;
    // When user and shipped are the same folder, own is also the shipped file.
    if (folders.shipped.empty() || fs::exists(own, ec)) return own;
    return folders.shipped / name;
}

} // namespace platform
