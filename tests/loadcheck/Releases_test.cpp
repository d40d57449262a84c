// Inventor's releases: numbers, runtimes, registry keys and the folders each reads.
#include <gtest/gtest.h>

#include "loadcheck/Releases.h"

namespace vantrel {
namespace {

// Leaving out the last two arguments gives update 0 and no install location, so a test spells out
// only what its case depends on.
InventorRelease release(int year, unsigned update = 0, std::string install = std::string()) {
    InventorRelease r;
    r.year = year;
    r.update = update;
    r.installLocation = std::move(install);
    return r;
}

// Fixed folders keep the expected paths independent of the computer running the tests. The first
// two members hold the same path, so an expectation under C:\ProgramData fits either.
const MachineFolders kMachine{"C:\\ProgramData", "C:\\ProgramData",
                              "C:\\Users\\ann\\AppData\\Roaming", "C:\\Program Files"};

TEST(Releases, NumbersRuntimesAndKeys) {
    struct Case {
        int year;
        unsigned update;
        unsigned major;
        Runtime runtime;
    };
    // In each row the major is the year minus 1996, so 2025 gives 29. The runtime can change
    // within a year: 2025 moves to Net10 at update 5 and 2026 at update 4, hence the rows on both
    // sides of each switch.
    const Case cases[] = {
        {2013, 0, 17, Runtime::NetFramework}, {2024, 3, 28, Runtime::NetFramework},
        {2025, 0, 29, Runtime::Net8},         {2025, 4, 29, Runtime::Net8},
        {2025, 5, 29, Runtime::Net10},        {2026, 3, 30, Runtime::Net8},
        {2026, 4, 30, Runtime::Net10},        {2027, 0, 31, Runtime::Net10},
    };
    for (const Case& c : cases) {
        const InventorRelease r = release(c.year, c.update);
        EXPECT_EQ(majorOfYear(c.year), c.major);
        EXPECT_EQ(releaseRuntime(r), c.runtime) << releaseName(r);
        // Checks the way back: major 29 makes RegistryVersion29.0, which must yield 2025 again.
        EXPECT_EQ(yearOfRegistryKey("RegistryVersion" + std::to_string(c.major) + ".0"), c.year);
    }
    EXPECT_EQ(registryKeyOfYear(2025), "Software\\Autodesk\\Inventor\\RegistryVersion29.0");
    // Near misses: a minor other than 0, a major of 2 (which would mean 1998), a shortened prefix
    // and letters in place of digits.
    for (const char* other :
         {"RegistryVersion29.1", "RegistryVersion2.0", "Registry29.0", "RegistryVersionAB.0"})
        EXPECT_FALSE(yearOfRegistryKey(other)) << other;
    EXPECT_FALSE(hidesRegistryAddins(2021));
    EXPECT_TRUE(hidesRegistryAddins(2022));
}

TEST(Releases, ReleaseArguments) {
    EXPECT_EQ(parseReleaseArgument("2025")->year, 2025);
    EXPECT_EQ(parseReleaseArgument("2025.5")->update, 5u);
    // 29 is a major, not a year; 2012 and 2099 are well formed but out of range. After a dot, an
    // empty, three-digit or second part is refused.
    for (const char* bad : {"29", "2012", "2099", "2025.", "2025.123", "20x5", "2025.1.2", ""})
        EXPECT_FALSE(parseReleaseArgument(bad)) << bad;
}

TEST(Releases, FoldersOfEachRelease) {
    // Marks a folder tied to a year with @ and one with year 0 with *, so one string comparison
    // covers both path and kind.
    auto paths = [](const std::vector<AddinFolder>& folders) {
        std::vector<std::string> out;
        for (const AddinFolder& f : folders) out.push_back(f.path + (f.year ? " @" : " *"));
        return out;
    };
    // Comparing whole vectors also pins the order of the folders.
    EXPECT_EQ(paths(releaseFolders(kMachine, release(2023))),
              (std::vector<std::string>{
                  "C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\Inventor 2023\\Addins @",
                  "C:\\ProgramData\\Autodesk\\Inventor 2023\\Addins @",
                  "C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\ApplicationPlugins *",
                  "C:\\ProgramData\\Autodesk\\Inventor Addins *",
                  "C:\\ProgramData\\Autodesk\\ApplicationPlugins *"}));
    // The trailing backslash of the install location must not be doubled in the result.
    EXPECT_EQ(paths(releaseFolders(kMachine, release(2025, 0, "D:\\Inventor 2025\\")))[1],
              "D:\\Inventor 2025\\Bin\\Addins @");
    // Without an install location, the path is built from the Program Files folder and the year.
    EXPECT_EQ(paths(releaseFolders(kMachine, release(2024)))[1],
              "C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\Addins @");
}

TEST(Releases, WhichFolderAPathLiesIn) {
    const std::vector<InventorRelease> installed{release(2025, 0, "D:\\Inventor 2025")};
    struct Case {
        const char* path;
        bool found;
        int year;
        int serves2025;  // -1: not found
    };
    // The lower-case row shows that case is ignored. The ProgramData folder for 2025 is recognised
    // with its year yet does not serve 2025, and the bare Inventor Addins folder, with nothing
    // below it, is not found.
    const Case cases[] = {
        {"c:\\programdata\\autodesk\\inventor addins\\W\\W.addin", true, 0, 1},
        {"C:\\ProgramData\\Autodesk\\Inventor 2023\\Addins\\W.addin", true, 2023, 0},
        {"C:\\ProgramData\\Autodesk\\Inventor 2025\\Addins\\W.addin", true, 2025, 0},
        {"D:\\Inventor 2025\\Bin\\Addins\\W\\W.addin", true, 2025, 1},
        {"C:\\Program Files\\Autodesk\\Inventor 2025\\Bin\\Addins\\W.addin", false, 0, -1},
        {"C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\Inventor 2025\\Addins\\W.addin", true, 2025,
         1},
        {"C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\ApplicationPlugins\\W\\W.addin", true, 0, 1},
        {"C:\\Build\\W\\W.addin", false, 0, -1},
        {"C:\\ProgramData\\Autodesk\\Inventor Addins", false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto folder = folderOfPath(kMachine, installed, c.path);
        ASSERT_EQ(folder.has_value(), c.found);
        // Rows expected to be missing end here, so their -1 is never compared and the empty
        // optional is not dereferenced.
        if (!folder) continue;
        EXPECT_EQ(folder->year, c.year);
        EXPECT_EQ(folderServes(*folder, kMachine, installed[0]), c.serves2025 == 1);
    }
}

}  // namespace
}  // namespace vantrel
