// An advisory lock between processes that read, change and replace one data file. The file
// itself is replaced by rename, so the lock lives on a companion file ("<name>.lock") that
// is never replaced: every process locks the same inode.
#pragma once

#include <chrono>
#include <filesystem>

namespace platform {

class FileLock {
public:
    // Waits up to `patience` for the lock on `file`'s companion, creating it when missing.
    explicit FileLock(const std::filesystem::path& file,
                      std::chrono::milliseconds patience = std::chrono::milliseconds(10000));
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the lock could not be had in time (another process holds it) or the
    // companion cannot be created (a read-only folder).
    bool Held() const { return held_; }

    static std::filesystem::path CompanionOf(const std::filesystem::path& file);

private:
    bool TryOnce();
    void Release();
    std::filesystem::path companion_;
    // A descriptor on POSIX, a HANDLE on Windows.
    long long handle_ = -1;
    bool held_ = false;
};

} // namespace platform
