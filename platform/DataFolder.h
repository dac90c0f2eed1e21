// Where the programs keep their files. A build tree or a portable copy keeps everything
// beside the program; an installed program reads its shipped files from share/tiaoqiong/
// and keeps what it writes in the user's data folder, seeded on first start.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

struct DataFolders {
    std::filesystem::path user;    // written: kjz.dat, set.dat, sj.dat, tishin.dat, gcwz/
    std::filesystem::path shipped; // read only: xs.dat, xzcn.dat, zx.dat, e.jpg, first kjz.dat
    // Why the user folder is not usable as it should be; None when it is. With NoHome or
    // CannotCreate, user is the shipped folder (read-only, so nothing will be saved).
    enum class Problem { None, NoHome, CannotCreate, CannotSeed } problem = Problem::None;
    std::filesystem::path problemPath; // the folder or file concerned
};

struct DataFolderQuery {
    std::filesystem::path programDir;       // folder of the running executable
    std::filesystem::path explicitDir;      // --data DIR; empty when not given
    std::filesystem::path installedDir;     // the shipped files of an install; empty: none known
    std::string xdgDataHome, home, appData; // the environment (UTF-8); empty when unset
};

// The lookup order: --data; beside the program when that folder holds kjz.dat and is
// writable; otherwise the user's data folder ($XDG_DATA_HOME, else ~/.local/share, plus
// /tiaoqiong; %APPDATA%\tiaoqiong when neither is set), made when missing and given copies
// of the shipped kjz.dat and set.dat it lacks. With no shipped files anywhere the program's
// folder is used, so start-up reports the missing files as before.
DataFolders FindDataFolders(const DataFolderQuery& query);
// The same with the environment of this process and the install's share/tiaoqiong/ found
// relative to the program.
DataFolders FindDataFolders(const std::filesystem::path& programDir,
                            const std::filesystem::path& explicitDir = {});

// Removes the temporaries that writes left in the user folder and its gcwz/ when their
// process was killed before the rename; those of a process still running stay.
void RemoveStaleTemporaries(const DataFolders& folders);

// The file to read: the user's copy when there is one, else the shipped one.
std::filesystem::path DataFile(const DataFolders& folders, const std::string& name);

} // namespace platform
