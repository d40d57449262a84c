#include "project/RememberedValues.h"

#include <gtest/gtest.h>

#include "tests/support/MemoryFiles.h"

namespace vantrel {
namespace {

const AnsiText kAnsi = windows1252Text();

AddinProject picked(const std::string& dll) {
    AddinProject p;
    p.dllPath = dll;
    deriveNames(p);
    return p;
}

// The window picks Alpha.dll, the user edits some values, then picks
// another DLL: what Alpha's file brought and nobody changed goes back to
// its starting value, what the user typed stays.
TEST(RememberedValues, AnotherPickTakesBackOnlyWhatNobodyChanged) {
    test::MemoryFiles files;
    files.files["C:\\A\\Alpha.dll"] = "MZ";
    files.files["C:\\A\\Alpha.vantrel"] =
        "[Vantrel]\r\nFormat=1\r\nMenuName=Alpha\r\nDescription=From the file\r\n"
        "InventorVersion=27\r\nR6Category=0\r\nReadme=Readme.txt\r\nInstaller=SetupAlpha.exe\r\n";
    AddinProject p = picked("C:\\A\\Alpha.dll");
    const RememberedValues remembered = rememberValues(p, files, "C:\\A\\Alpha.vantrel", kAnsi);
    ASSERT_EQ(remembered.from, RememberedFrom::ProjectFile) << remembered.read.problem;
    EXPECT_EQ(p.firstRelease, "2024");  // an older file's number, as it meant
    EXPECT_EQ(p.readmePath, "C:\\A\\Readme.txt");

    p.description = "Typed";
    p.productVersion = "2.0.0";  // not in the file
    const AddinField& description = *fieldOf(&AddinProject::description);
    const AddinField& menu = *fieldOf(&AddinProject::menuName);
    EXPECT_FALSE(remembered.fromFileUnchanged(description, p));
    EXPECT_TRUE(remembered.fromFileUnchanged(menu, p));

    remembered.takeBack(p);
    const AddinProject starting;
    const struct {
        const char* what;
        std::string actual;
        std::string expected;
    } values[] = {
        {"from the file", p.menuName, starting.menuName},
        {"from the file, a number for the releases", p.firstRelease, starting.firstRelease},
        {"from the file, a path", p.readmePath, starting.readmePath},
        {"from the file, a derived name", p.installerName, starting.installerName},
        {"typed over the file's", p.description, "Typed"},
        {"typed, not in the file", p.productVersion, "2.0.0"},
    };
    for (const auto& v : values) EXPECT_EQ(v.actual, v.expected) << v.what;
    EXPECT_EQ(p.r6Category, starting.r6Category);
}

// The console gives some values on its command line: the file fills only
// the others, and says which it set.
TEST(RememberedValues, KeptKeysAreNotTouchedAndEachOutcomeSaysWhereFrom) {
    test::MemoryFiles files;
    files.files["C:\\A\\Alpha.dll"] = "MZ";
    files.files["C:\\A\\Alpha.vantrel"] =
        "[Vantrel]\r\nFormat=2\r\nMenuName=Alpha\r\nProductName=P\r\n";
    AddinProject p = picked("C:\\A\\Alpha.dll");
    p.menuName = "Given";
    const RememberedValues remembered =
        rememberValues(p, files, "C:\\A\\Alpha.vantrel", kAnsi,
                       [](const AddinField& f) { return f.text == &AddinProject::menuName; });
    EXPECT_EQ(p.menuName, "Given");
    EXPECT_EQ(p.productName, "P");
    ASSERT_EQ(remembered.set.size(), 1u);
    EXPECT_EQ(remembered.set[0]->text, &AddinProject::productName);

    // No file (and no version facts on this host), and a damaged one.
    AddinProject none = picked("C:\\A\\Alpha.dll");
    EXPECT_EQ(rememberValues(none, files, "C:\\A\\None.vantrel", kAnsi).from,
              RememberedFrom::Nothing);
    files.files["C:\\A\\Bad.vantrel"] = "[Vantrel]\r\nFormat=9\r\nMenuName=Bad\r\n";
    AddinProject bad = picked("C:\\A\\Alpha.dll");
    const RememberedValues damaged = rememberValues(bad, files, "C:\\A\\Bad.vantrel", kAnsi);
    EXPECT_EQ(damaged.from, RememberedFrom::Nothing);
    EXPECT_EQ(damaged.read.state, ProjectFileState::Damaged);
    EXPECT_EQ(bad.menuName, "");
    damaged.takeBack(bad);  // nothing to take back
    EXPECT_EQ(bad.installerName, "InstAlpha.exe");
}

}  // namespace
}  // namespace vantrel
