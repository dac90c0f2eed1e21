/*
 * Runs a program with posix_spawn, redirecting its standard streams to files through spawn file
 * actions, and waits for it to finish.
 */
#include "tests/support/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testproc {

int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::filesystem::path& in)
{
    // posix_spawn takes non-const char pointers, so the strings are copied into storage that the
    // argv pointers can refer to.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int code = -1;
    pid_t pid;
    // argv[0] is taken as a path with no PATH search, and the parent's environment is passed on
    // unchanged.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    return code;
}

} // namespace testproc
