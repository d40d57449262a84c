#include "project/AddinProject.h"

#include "project/AddinFields.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* file;
};

TEST(SplitPath, CutsAtTheLastBackslash) {
    const SplitCase cases[] = {
        {"C:\\Dev\\Tools\\Widget.dll", "C:\\Dev\\Tools\\", "Widget.dll"},
        {"Widget.dll", "", "Widget.dll"},
        {"", "", ""},
        {"C:\\", "C:\\", ""},
        {"\\\\server\\share\\a.dll", "\\\\server\\share\\", "a.dll"},
        {"C:\\Dev\\\\a.dll", "C:\\Dev\\\\", "a.dll"},
        {"C:/Dev/a.dll", "", "C:/Dev/a.dll"},
    };
    for (const SplitCase& c : cases) {
        SplitPath s = splitPath(c.path);
        EXPECT_EQ(s.folder, c.folder) << c.path;
        EXPECT_EQ(s.file, c.file) << c.path;
    }
}

struct DeriveCase {
    const char* dll;
    const char* dir;
    const char* base;
    const char* reg;
    const char* unreg;
    const char* install;
    const char* uninstall;
};

TEST(DeriveNames, FillsTheFourNamesFromTheDllPath) {
    const DeriveCase cases[] = {
        {"C:\\Dev\\Tools\\Widget.dll", "C:\\Dev\\Tools\\", "Widget",
         "C:\\Dev\\Tools\\Reg-Widget.reg", "C:\\Dev\\Tools\\UnReg-Widget.reg", "InstWidget.exe",
         "UninstWidget.exe"},
        // No folder: the registration files are bare names.
        {"Widget.dll", "", "Widget", "Reg-Widget.reg", "UnReg-Widget.reg", "InstWidget.exe",
         "UninstWidget.exe"},
        // Letter case is kept as typed.
        {"D:\\x\\MyADDIN.DLL", "D:\\x\\", "MyADDIN", "D:\\x\\Reg-MyADDIN.reg",
         "D:\\x\\UnReg-MyADDIN.reg", "InstMyADDIN.exe", "UninstMyADDIN.exe"},
        // The last four characters go, whatever they are.
        {"C:\\a\\Tool.ocx1", "C:\\a\\", "Tool.", "C:\\a\\Reg-Tool..reg", "C:\\a\\UnReg-Tool..reg",
         "InstTool..exe", "UninstTool..exe"},
        {"C:\\a\\.dll", "C:\\a\\", "", "C:\\a\\Reg-.reg", "C:\\a\\UnReg-.reg", "Inst.exe",
         "Uninst.exe"},
        // Names shorter than four characters lose only their extension.
        {"C:\\a\\x.d", "C:\\a\\", "x", "C:\\a\\Reg-x.reg", "C:\\a\\UnReg-x.reg", "Instx.exe",
         "Uninstx.exe"},
        {"C:\\a\\abc", "C:\\a\\", "abc", "C:\\a\\Reg-abc.reg", "C:\\a\\UnReg-abc.reg",
         "Instabc.exe", "Uninstabc.exe"},
        {"C:\\a\\", "C:\\a\\", "", "C:\\a\\Reg-.reg", "C:\\a\\UnReg-.reg", "Inst.exe",
         "Uninst.exe"},
    };
    for (const DeriveCase& c : cases) {
        AddinProject p;
        p.dllPath = c.dll;
        deriveNames(p);
        EXPECT_EQ(p.dllFolder, c.dir) << c.dll;
        EXPECT_EQ(p.dllBaseName, c.base) << c.dll;
        EXPECT_EQ(p.regFilePath, c.reg) << c.dll;
        EXPECT_EQ(p.unregFilePath, c.unreg) << c.dll;
        EXPECT_EQ(p.installerName, c.install) << c.dll;
        EXPECT_EQ(p.uninstallerName, c.uninstall) << c.dll;
    }
}

TEST(DeriveNames, OverwritesEditedNamesAndIgnoresAnEmptyPath) {
    AddinProject p;
    p.dllPath = "C:\\A\\One.dll";
    deriveNames(p);
    p.regFilePath = "edited.reg";
    p.installerName = "Setup.exe";

    p.dllPath = "C:\\B\\Two.dll";
    deriveNames(p);
    EXPECT_EQ(p.regFilePath, "C:\\B\\Reg-Two.reg");
    EXPECT_EQ(p.installerName, "InstTwo.exe");

    p.dllPath.clear();
    deriveNames(p);
    EXPECT_EQ(p.dllFolder, "C:\\B\\");
    EXPECT_EQ(p.dllBaseName, "Two");
    EXPECT_EQ(p.unregFilePath, "C:\\B\\UnReg-Two.reg");
}

TEST(AddinProjectRecord, StartsWithTheWindowsInitialValues) {
    AddinProject p;
    EXPECT_EQ(p.dllPath, "MyAddin.dll");
    EXPECT_EQ(p.firstRelease, "2002");  // what "greater than 5" meant
    EXPECT_EQ(p.lastRelease, "");
    EXPECT_EQ(p.minInventorVersion, "");
    EXPECT_TRUE(p.r6Category);
    EXPECT_EQ(p.installDir, "C:\\Program Files\\Autodesk\\Macros\\MyAddin");
    EXPECT_EQ(p.productVersion, "1.0.0");
    // The initial DLL name derives nothing.
    for (const std::string* s :
         {&p.className, &p.clsid, &p.serverPath, &p.menuName, &p.description, &p.productName,
          &p.readmePath, &p.licensePath, &p.installerName, &p.uninstallerName, &p.regFilePath,
          &p.unregFilePath, &p.dllFolder, &p.dllBaseName})
        EXPECT_TRUE(s->empty());
}

AddinProject complete() {
    AddinProject p;
    p.dllPath = "C:\\Dev\\Widget.dll";
    deriveNames(p);
    p.className = "Widget.Addin";
    p.clsid = "{11111111-2222-3333-4444-555555555555}";
    p.serverPath = "C:\\Dev\\Widget.dll";
    p.menuName = "Widget";
    p.description = "Widget tools";
    p.installDir = "C:\\Program Files\\Widget";
    p.productName = "Widget";
    return p;
}

const std::string kDefaultDirMessage =
    "The install directory needs to be something other than:\r\"C:\\Program "
    "Files\\Autodesk\\Macros\\MyAddin\"";

TEST(BuildCheck, ApprovesACompleteProject) { EXPECT_FALSE(buildCheck(complete()).has_value()); }

TEST(BuildCheck, AnswersWithTheFirstFailingRule) {
    struct Case {
        const char* what;
        void (*change)(AddinProject&);
        std::optional<std::string> expected;
    };
    const std::string missing = "Missing inputs, please fill in all values";
    const Case cases[] = {
        {"default folder", [](AddinProject& p) { p.installDir = kDefaultInstallDir; },
         kDefaultDirMessage},
        {"default folder wins over missing values",
         [](AddinProject& p) {
             p.installDir = kDefaultInstallDir;
             p.menuName.clear();
             p.clsid.clear();
         },
         kDefaultDirMessage},
        {"default folder in other case passes",
         [](AddinProject& p) { p.installDir = "c:\\program files\\autodesk\\macros\\myaddin"; },
         std::nullopt},
        {"blanks count as content",
         [](AddinProject& p) {
             p.menuName = " ";
             p.description = "   ";
         },
         std::nullopt},
        {"readme, licence and R6 are not checked",
         [](AddinProject& p) {
             p.readmePath.clear();
             p.licensePath.clear();
             p.r6Category = false;
         },
         std::nullopt},
        {"empty install folder", [](AddinProject& p) { p.installDir.clear(); }, missing},
        {"dll", [](AddinProject& p) { p.dllPath.clear(); }, missing},
        {"class name", [](AddinProject& p) { p.className.clear(); }, missing},
        {"clsid", [](AddinProject& p) { p.clsid.clear(); }, missing},
        {"server", [](AddinProject& p) { p.serverPath.clear(); }, missing},
        {"menu", [](AddinProject& p) { p.menuName.clear(); }, missing},
        {"description", [](AddinProject& p) { p.description.clear(); }, missing},
        {"first release", [](AddinProject& p) { p.firstRelease.clear(); }, missing},
        {"product", [](AddinProject& p) { p.productName.clear(); }, missing},
        {"version", [](AddinProject& p) { p.productVersion.clear(); }, missing},
        {"installer", [](AddinProject& p) { p.installerName.clear(); }, missing},
        {"uninstaller", [](AddinProject& p) { p.uninstallerName.clear(); }, missing},
        {"reg file", [](AddinProject& p) { p.regFilePath.clear(); }, missing},
        {"unreg file", [](AddinProject& p) { p.unregFilePath.clear(); }, missing},
    };
    for (const Case& c : cases) {
        AddinProject p = complete();
        c.change(p);
        EXPECT_EQ(buildCheck(p), c.expected) << c.what;
    }
}

std::string kNotATag(const char* version) {
    return "The Inventor version \"" + std::string(version) +
           "\" is no version that Inventor's tags can hold after \"greater than\" (such as 27 for "
           "Inventor 2024 and later): Inventor would not read the tags made from it.\r\nChoose "
           "the releases by year instead, such as 2024-.";
}

// After the other rules: a year where Inventor wants its version number, and
// a .NET 8 add-in marked for an Inventor that cannot load it.
TEST(BuildCheck, RefusesAYearAndANetCoreAddinForAnOldInventor) {
    const std::string year2025 =
        "The Inventor version \"2025\" is a release year. Inventor numbers its versions as the "
        "year minus 1996, so an add-in marked with a year would never load.\r\nUse 29 instead.";
    const std::string netCore16 =
        "This add-in targets .NET 8, which Inventor loads from Inventor 2025 (version 29) on, "
        "but its Inventor version is 16.\r\nUse 28 or higher.";
    const struct {
        const char* version;
        bool dotNet;
        bool netCore;
        std::optional<std::string> expected;
    } cases[] = {
        {"2025", false, false, year2025},
        {"2025", true, true, year2025},
        {"2000", false, false,
         "The Inventor version \"2000\" is a release year. Inventor numbers its versions as the "
         "year minus 1996, so an add-in marked with a year would never load.\r\nUse 4 instead."},
        {"1999", false, false, std::nullopt},
        {"20250", false, false, std::nullopt},
        {"29", false, false, std::nullopt},
        {"16", true, true, netCore16},
        {"27", true, true,
         "This add-in targets .NET 8, which Inventor loads from Inventor 2025 (version 29) on, "
         "but its Inventor version is 27.\r\nUse 28 or higher."},
        {"28", true, true, std::nullopt},
        {"28.5", true, true, std::nullopt},
        {"16", true, false, std::nullopt},  // .NET Framework loads in older Inventors
        {"16", false, true, std::nullopt},  // not .NET at all
        {"x", true, true, kNotATag("x")},
        {"5.3.2", false, false, kNotATag("5.3.2")},
        {"28.5", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        AddinProject p = complete();
        p.minInventorVersion = c.version;
        p.dllIsDotNet = c.dotNet;
        p.declaration.netCore = c.netCore;
        EXPECT_EQ(buildCheck(p), c.expected) << c.version << " " << c.dotNet << c.netCore;
    }
    // The earlier rules come first.
    AddinProject p = complete();
    p.minInventorVersion = "2025";
    p.menuName.clear();
    EXPECT_EQ(buildCheck(p), std::string(kMsgMissingInputs));
}

// Releases are read by one table of known years, on every road.
TEST(BuildCheck, ReleasesOutsideTheKnownYearsAreRefusedWithThem) {
    for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
             {"1999", ""}, {"2022", "2030"}, {"1997", "2024"}}) {
        AddinProject p = complete();
        p.firstRelease = first;
        p.lastRelease = last;
        EXPECT_EQ(buildCheck(p),
                  "First Inventor Release: Inventor releases are chosen by year, from 2002 to "
                  "2027, such as "
                  "2022; the last may stay empty for every later release: " +
                      first + (last.empty() ? "" : "-" + last));
    }
    AddinProject p = complete();
    p.firstRelease = "2002";
    EXPECT_EQ(buildCheck(p), std::nullopt);
}

TEST(BuildCheck, AFreshRecordWithAnotherFolderLacksInputs) {
    AddinProject p;
    EXPECT_EQ(buildCheck(p), kDefaultDirMessage);
    p.installDir = "C:\\Elsewhere";
    EXPECT_EQ(buildCheck(p), std::string("Missing inputs, please fill in all values"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(BuildCheck, RefusesValuesTheFilesCannotHoldNamingTheField) {
    const struct Case {
        const char* what;
        void (*change)(AddinProject&);
        std::optional<std::string> expected;
    } cases[] = {
        {"a line break", [](AddinProject& p) { p.description = "two\r\nlines"; },
         std::string("Description: ") + kMsgLineBreak},
        {"a bare line feed", [](AddinProject& p) { p.menuName = "a\nb"; },
         std::string("Add-in Manager Menu: ") + kMsgLineBreak},
        {"a control character", [](AddinProject& p) { p.productName = "bell\x07"; },
         "Product Name: a control character cannot be written into the registration file, the "
         "manifest or the installer script (character 0x07)."},
        {"a delete character", [](AddinProject& p) { p.productVersion = "1\x7F"; },
         "Product Version: a control character cannot be written into the registration file, the "
         "manifest or the installer script (character 0x7F)."},
        {"a tab is text", [](AddinProject& p) { p.description = "a\tb"; }, std::nullopt},
        {"eight-bit characters are text", [](AddinProject& p) { p.menuName = "Caf\xE9 \xA9"; },
         std::nullopt},
        {"the longest description", [](AddinProject& p) { p.description.assign(1023, 'd'); },
         std::nullopt},
        {"a description too long", [](AddinProject& p) { p.description.assign(1024, 'd'); },
         "Description: longer than 1023 characters: an installer's text holds no more."},
        {"the longest add-in name", [](AddinProject& p) { p.menuName.assign(255, 'm'); },
         std::nullopt},
        {"an add-in name too long", [](AddinProject& p) { p.menuName.assign(256, 'm'); },
         "Add-in Manager Menu: longer than 255 characters: it names a registry key, which takes no "
         "more."},
        {"a product name too long", [](AddinProject& p) { p.productName.assign(256, 'p'); },
         "Product Name: longer than 255 characters: it names a registry key, which takes no more."},
        {"a backslash in the add-in name", [](AddinProject& p) { p.menuName = "Tools\\Widget"; },
         std::string("Add-in Manager Menu: ") + kMsgBackslashInName},
        {"a dollar in the DLL's name", [](AddinProject& p) { p.dllPath = "C:\\Dev\\Cost$.dll"; },
         std::string("Select Add-In Dll: ") + kMsgDollarInDll},
        {"a dollar in the DLL's folder", [](AddinProject& p) { p.dllPath = "C:\\$Dev\\W.dll"; },
         std::nullopt},
        {"an installer in a folder", [](AddinProject& p) { p.installerName = "out\\Inst.exe"; },
         std::string("Install exe: ") + kMsgNotAFileName},
        {"an installer with a quote", [](AddinProject& p) { p.installerName = "In\"st.exe"; },
         std::string("Install exe: ") + kMsgNotAFileName},
        {"an uninstaller on a drive", [](AddinProject& p) { p.uninstallerName = "C:Un.exe"; },
         std::string("Uninstall exe: ") + kMsgNotAFileName},
        {"a line break in an optional path",
         [](AddinProject& p) { p.readmePath = "C:\\Read\nMe.txt"; },
         std::string("Readme File to Include: ") + kMsgLineBreak},
    };
    for (const Case& c : cases) {
        AddinProject p = complete();
        c.change(p);
        EXPECT_EQ(buildCheck(p), c.expected) << c.what;
    }
}

TEST(BuildCheck, ACharacterTheCodePageLostIsToldBeforeTheValueRules) {
    // The record holds '?' for it, which an installer's name cannot hold.
    AddinProject p = complete();
    p.installerName = "Inst?.exe";
    const std::string lost = std::string("Install exe: ") + kMsgOutsideCodePage;
    EXPECT_EQ(buildCheck(p), std::string("Install exe: ") + kMsgNotAFileName);
    EXPECT_EQ(buildCheck(p, windowFieldNames(), ClassFields::Required, lost), lost);
    // After the missing values.
    p.menuName.clear();
    EXPECT_EQ(buildCheck(p, windowFieldNames(), ClassFields::Required, lost),
              std::string(kMsgMissingInputs));
}

TEST(BuildCheck, NamesEveryMissingValueWhenAskedTo) {
    AddinProject p = complete();
    p.menuName.clear();
    p.productVersion.clear();
    FieldNames names = windowFieldNames();
    EXPECT_EQ(buildCheck(p, names), std::string(kMsgMissingInputs));
    names.listMissing = true;
    EXPECT_EQ(buildCheck(p, names),
              std::string(kMsgMissingInputs) + "\r\nMissing: Add-in Manager Menu, Product Version");
}

// Every value the check visits is checked by the window's name for it:
// a row is enough, no list of names elsewhere to forget.
TEST(AddinFields, TheCheckVisitsEveryCheckedValueByItsName) {
    ASSERT_FALSE(buildCheck(complete()).has_value());
    for (const AddinField& f : addinFields()) {
        if (!checked(f)) continue;
        AddinProject p = complete();
        p.*f.text = "a\nb";
        EXPECT_EQ(buildCheck(p), std::string(f.caption) + ": " + kMsgLineBreak) << f.caption;
        p.*f.text = std::string(f.limit + 1, 'a');
        const auto longer = buildCheck(p);
        ASSERT_TRUE(longer.has_value()) << f.caption;
        EXPECT_EQ(longer->rfind(std::string(f.caption) + ": longer than ", 0), 0u) << *longer;
        if (f.need == FieldNeed::Required) {
            p.*f.text = "";
            EXPECT_EQ(buildCheck(p), std::string(kMsgMissingInputs)) << f.caption;
        }
    }
}

}  // namespace
}  // namespace vantrel
