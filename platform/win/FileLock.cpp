/*
 * Takes an exclusive, non-waiting lock on the first byte of a companion file, creating the file if
 * needed and keeping its handle between attempts. TryOnce reports whether this attempt got the
 * lock. Release unlocks only when held_ is set, closes the handle and resets it to -1, so the next
 * TryOnce reopens the file.
 */
#include "platform/FileLock.h"

#include <windows.h>

#include <cstdint>

namespace platform {

namespace {

HANDLE AsHandle(long long h)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h));
}

} // namespace

bool FileLock::TryOnce()
{
    if (handle_ == -1) {
        // Shared for reading and writing: the lock, not the open, keeps others out.
        const HANDLE h = ::CreateFileW(companion_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        // The handle is kept as a long long, with -1 meaning none; INVALID_HANDLE_VALUE is refused
        // before this point.
        handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(h));
    }
    OVERLAPPED at{};
    return ::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                        1, 0, &at) != 0;
}

void FileLock::Release()
{
    if (handle_ == -1) return;
    if (held_) {
        OVERLAPPED at{};
        ::UnlockFileEx(AsHandle(handle_), 0, 1, 0, &at);
    }
    ::CloseHandle(AsHandle(handle_));
    handle_ = -1;
    held_ = false;
}

} // namespace platform
