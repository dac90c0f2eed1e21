// A folder of its own for each test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

// Each instance makes its own folder on construction and deletes it, with everything in it, on
// destruction.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The running test's name (or "t" outside a test) plus a random number keeps tests and
        // repeated runs from sharing a folder.
        path_ =
            std::filesystem::temp_directory_path() /
            ("tq_charts_" + std::string(info ? info->name() : "t") + "_" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        // The error-code overload reports failure instead of throwing, so the destructor never
        // throws.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const
    {
        std::filesystem::path p = path_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};
