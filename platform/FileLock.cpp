#include "platform/FileLock.h"

#include <thread>

namespace platform {

std::filesystem::path FileLock::CompanionOf(const std::filesystem::path& file)
{
    std::filesystem::path companion = file;
    companion += ".lock";
    return companion;
}

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds patience)
    : companion_(CompanionOf(file))
{
    // Saves hold the lock for a read and a write of a few kilobytes: a short poll is enough.
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!(held_ = TryOnce())) {
        if (handle_ == -1 || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock()
{
    Release();
}

} // namespace platform
