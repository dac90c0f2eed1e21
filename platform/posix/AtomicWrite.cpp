#include "platform/Files.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace platform {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The folder's entries reach the disk: before the rename the temporary's, after it the
// new name's. Some file systems cannot sync a folder at all; that costs only safety over a
// power loss, so it does not fail the write.
void SyncFolder(int folder)
{
    while (::fsync(folder) != 0 && errno == EINTR) {}
}

} // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") return false;
    // Everything happens relative to the open folder, so the temporary's longer name never
    // passes the limit of a whole path either.
    const std::filesystem::path folderPath = path.has_parent_path() ? path.parent_path() : ".";
    int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A folder one may write to but not list still takes the file, without the folder sync.
    if (folder < 0 && errno == EACCES)
        folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (folder < 0) return false;
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    std::random_device rd;
    const size_t maxName = limit > 0 ? size_t(limit) : 255;
    const std::string tmp =
        TemporaryName<char>(name, uint32_t(::getpid()), uint32_t(rd()), maxName, maxName);
    const int fd = ::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) {
        SyncFolder(folder);
        ok = ::renameat(folder, tmp.c_str(), folder, name.c_str()) == 0;
    }
    if (ok)
        SyncFolder(folder);
    else if (fd >= 0)
        ::unlinkat(folder, tmp.c_str(), 0);
    ::close(folder);
    return ok;
}

} // namespace platform
