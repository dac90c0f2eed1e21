// The command-line program run as a user runs it, from a scratch folder of the test's own
// that is removed afterwards; its standard output and error come back through files there.
// For test programs built with TQ_CLI_BIN, the program's path.
#pragma once

#include "platform/Files.h"
#include "tests/support/Spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace clitest {

struct Outcome {
    int code = -1;
    std::string out, err;
    double seconds = 0; // wall time of the run
};

class CliFixture : public ::testing::Test {
protected:
    explicit CliFixture(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() /
               (prefix + std::to_string(std::random_device()())))
    {
        std::filesystem::create_directories(dir_);
    }
    ~CliFixture() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Runs the program with args (its path goes before them).
    Outcome Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), TQ_CLI_BIN);
        const std::filesystem::path out = dir_ / "stdout", err = dir_ / "stderr";
        Outcome r;
        const auto t0 = std::chrono::steady_clock::now();
        r.code = testproc::Run(args, out, err);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.out = Lines(platform::ReadFileBytes(out).value_or(""));
        r.err = Lines(platform::ReadFileBytes(err).value_or(""));
        return r;
    }

    std::filesystem::path dir_;

private:
    // The console's text mode ends lines with CR LF on Windows; the tests read LF lines.
    static std::string Lines(std::string text)
    {
        std::string::size_type at = 0;
        while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
        return text;
    }
};

} // namespace clitest
