// Runs a program of this build and waits for it, the same call on POSIX and on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testproc {

// args[0] is the program's path. Standard output and error go to the two files, standard
// input comes from in when it is given; the program's exit code is returned, or -1 when
// it could not start or did not exit normally.
int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::filesystem::path& in = {});

} // namespace testproc
