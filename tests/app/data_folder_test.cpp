// Where the programs keep their files: the lookup order over real folders.
#include "app/WindowSetup.h"
#include "platform/DataFolder.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using platform::DataFolders;

namespace {

// Builds a scratch install under one root per test, with prefix/bin as the program folder,
// prefix/share/tiaoqiong holding the shipped files, and a home folder that is named in the query
// but not created, so each test can see what the lookup itself creates.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and the process id keep roots apart between tests and between concurrent
        // runs; remove_all then clears whatever a killed earlier run left behind.
        root = fs::path(::testing::TempDir()) /
               ("tq_datafolder_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        bin = root / "prefix" / "bin";
        share = root / "prefix" / "share" / "tiaoqiong";
        fs::create_directories(bin);
        fs::create_directories(share);
        // Each shipped file holds "shipped " plus its own name, so Read can tell which copy a
        // lookup reached.
        for (const char* name : {"kjz.dat", "set.dat", "xs.dat", "xzcn.dat", "zx.dat", "e.jpg"})
            Write(share / name, std::string("shipped ") + name);
        query.programDir = bin;
        query.installedDir = share;
        query.home = (root / "home").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root, ec);
    }
    static void Write(const fs::path& path, const std::string& text)
    {
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // after recording the failure.
        ASSERT_TRUE(platform::WriteFileAtomic(path, text));
    }
    static std::string Read(const fs::path& path)
    {
        // A missing file reads as "<missing>", so a failed comparison shows the absence rather
        // than an empty string.
        return platform::ReadFileBytes(path).value_or("<missing>");
    }

    fs::path root, bin, share;
    platform::DataFolderQuery query;
};

TEST_F(DataFolderTest, InstalledProgramSeedsTheUserFolderWithTheFilesItRewrites)
{
    // SetUp sets no xdgDataHome, so the user folder falls back to home/.local/share/tiaoqiong.
    const fs::path user = root / "home" / ".local" / "share" / "tiaoqiong";
    DataFolders f = platform::FindDataFolders(query);
    EXPECT_EQ(f.problem, DataFolders::Problem::None);
    EXPECT_EQ(f.user, user);
    EXPECT_EQ(f.shipped, share);
    EXPECT_EQ(Read(user / "kjz.dat"), "shipped kjz.dat");
    EXPECT_EQ(Read(user / "set.dat"), "shipped set.dat");
    // The star and map files are read from the install, never copied.
    EXPECT_FALSE(fs::exists(user / "xs.dat"));
    EXPECT_EQ(platform::DataFile(f, "xs.dat"), share / "xs.dat");
    EXPECT_EQ(platform::DataFile(f, "kjz.dat"), user / "kjz.dat");
    // A name found in neither folder still resolves to the shipped folder.
    EXPECT_EQ(platform::DataFile(f, "sj.dat"), share / "sj.dat"); // not there yet: read fails

    // A later start keeps what the user has: downloaded elements and saved settings.
    Write(user / "kjz.dat", "downloaded");
    // Deleting set.dat while kjz.dat holds user data shows that a restart copies only the missing
    // files and overwrites nothing.
    fs::remove(user / "set.dat");
    f = platform::FindDataFolders(query);
    EXPECT_EQ(Read(user / "kjz.dat"), "downloaded");
    EXPECT_EQ(Read(user / "set.dat"), "shipped set.dat");
}

TEST_F(DataFolderTest, LookupOrder)
{
    const fs::path portable = root / "portable";
    fs::create_directories(portable);
    Write(portable / "kjz.dat", "portable");
    const fs::path xdg = root / "xdg";

    struct Case {
        const char* what;
        fs::path programDir, explicitDir;
        std::string xdgDataHome, home;
        fs::path user, shipped;
        DataFolders::Problem problem;
    };
    // The cases run in order of precedence: explicitDir, then a writable program folder holding
    // kjz.dat, then XDG_DATA_HOME, then HOME, then the read-only install with a problem set. The
    // last case points XDG_DATA_HOME at a regular file, so no folder can be made under it.
    const Case cases[] = {
        {"--data wins over everything", portable, root / "given", xdg.string(), "", root / "given",
         root / "given", DataFolders::Problem::None},
        {"a writable folder holding kjz.dat is used as it is", portable, {}, xdg.string(), "",
         portable, portable, DataFolders::Problem::None},
        {"XDG_DATA_HOME before HOME", bin, {}, xdg.string(), query.home, xdg / "tiaoqiong", share,
         DataFolders::Problem::None},
        {"a relative XDG_DATA_HOME is ignored", bin, {}, "relative/xdg", query.home,
         root / "home" / ".local" / "share" / "tiaoqiong", share, DataFolders::Problem::None},
        {"no home: the install, read only", bin, {}, "", "", share, share,
         DataFolders::Problem::NoHome},
        {"a file where the folder should be", bin, {}, (portable / "kjz.dat").string(), "", share,
         share, DataFolders::Problem::CannotCreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a copy of the fixture query, so installedDir stays the scratch
        // share folder.
        platform::DataFolderQuery q = query;
        q.programDir = c.programDir;
        q.explicitDir = c.explicitDir;
        q.xdgDataHome = c.xdgDataHome;
        q.home = c.home;
        const DataFolders f = platform::FindDataFolders(q);
        EXPECT_EQ(f.user, c.user);
        EXPECT_EQ(f.shipped, c.shipped);
        EXPECT_EQ(f.problem, c.problem);
    }
}

TEST_F(DataFolderTest, WithoutShippedFilesTheProgramFolderIsKeptSoStartUpReportsThem)
{
    // The install folder does not exist here.
    query.installedDir = root / "nowhere";
    const DataFolders f = platform::FindDataFolders(query);
    EXPECT_EQ(f.user, bin);
    EXPECT_EQ(f.shipped, bin);
    // No home folder appears, so nothing is seeded when there are no shipped files.
    EXPECT_FALSE(fs::exists(root / "home"));
}

TEST_F(DataFolderTest, UserCopiesOfShippedFilesAreReadFirst)
{
    const DataFolders f = platform::FindDataFolders(query);
    // Writing into f.user works only because FindDataFolders has already created it.
    Write(f.user / "e.jpg", "own map");
    EXPECT_EQ(platform::DataFile(f, "e.jpg"), f.user / "e.jpg");
}

TEST_F(DataFolderTest, WindowStartRemovesTheTemporariesOfKilledRuns)
{
    // A portable copy: its data lie beside the program. No process has the id 2147483646.
    Write(bin / "kjz.dat", "own kjz.dat");
    // The process id after ".tmp" belongs to no live process, so the file counts as left by a
    // killed run.
    Write(bin / "kjz.dat.tmp2147483646-9", "half a list");
    QString warning;
    app::WindowEnvironment(bin, &warning);
    EXPECT_FALSE(fs::exists(bin / "kjz.dat.tmp2147483646-9"));
    // Only the temporary goes; the real file beside it is untouched.
    EXPECT_EQ(Read(bin / "kjz.dat"), "own kjz.dat");
}

} // namespace
