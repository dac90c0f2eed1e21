/*
 * Host queries for POSIX systems: the program's path, whether a process exists, the font faces for
 * Chinese text, the arguments and environment taken as UTF-8, and whether stderr is a terminal. It
 * also gives a headless session a runtime folder when none is set.
 */
#include "platform/Host.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::filesystem::path ProgramPath()
{
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

bool ProcessRunning(uint32_t pid)
{
    // kill treats 0 as the caller's process group and a negative pid_t as a group, so such pids
    // are refused.
    if (pid == 0 || pid > uint32_t(INT32_MAX)) return false;
    // EPERM: it runs, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::span<const char* const> ChineseFontFaces()
{
    static const char* const faces[] = {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                        "Noto Sans CJK SC"};
    return faces;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    // argv[0] is dropped; the arguments are passed on as given.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string Utf8Environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

void UseUtf8Console()
{
}

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

void PrepareHeadlessSession()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return;
    // The folder is per user and mode 0700; one that already exists is reused.
    const std::string dir = "/tmp/tiaoqiong-runtime-" + std::to_string(unsigned(getuid()));
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

} // namespace platform
