/*
 * Holds an exclusive flock on a companion file. TryOnce opens the file once, keeps the descriptor
 * in handle_ and makes one attempt that does not wait. Release unlocks it and closes it.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

bool FileLock::TryOnce()
{
    if (handle_ == -1) {
        const int fd = ::open(companion_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        handle_ = fd;
    }
    return ::flock(int(handle_), LOCK_EX | LOCK_NB) == 0;
}

void FileLock::Release()
{
    if (handle_ == -1) return;
    if (held_) ::flock(int(handle_), LOCK_UN);
    ::close(int(handle_));
    handle_ = -1;
    held_ = false;
}

} // namespace platform
