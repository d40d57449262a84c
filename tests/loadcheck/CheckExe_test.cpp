// vantrelc --check under Wine: release keys and Inventor's folders made in
// the prefix, the tests' own .NET and native add-ins, and the live creation
// of a registry-free native add-in in a child process.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "tests/support/ConsoleProcess.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

const char kReleaseKey[] = "SOFTWARE\\Autodesk\\Inventor\\RegistryVersion28.0";  // 2024
const char kManifestClass[] = "{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}";
const char kNet8Class[] = "{5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D}";
const char kOtherClass[] = "{0A1B2C3D-4E5F-4061-8273-849506A7B8C9}";

using test::Ran;

std::string addin(const std::string& classId, const std::string& assembly,
                  const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Addin Type=\"Standard\">\r\n<ClassId>" +
           classId + "</ClassId><ClientId>" + classId +
           "</ClientId><DisplayName>Check test</DisplayName><Assembly>" + assembly + "</Assembly>" +
           extra + "</Addin>\r\n";
}

void makeFolders(const std::string& path) { SHCreateDirectoryExA(nullptr, path.c_str(), nullptr); }

void removeFolder(const std::string& path) {
    SHFILEOPSTRUCTA remove = {};
    const std::string from = path + std::string(1, '\0');
    remove.wFunc = FO_DELETE;
    remove.pFrom = from.c_str();
    remove.fFlags = FOF_NO_UI;
    SHFileOperationA(&remove);
}

// An installed release: its key with InstallLocation, and an Inventor.exe of this build's machine.
void installRelease(const std::string& key, const std::string& location) {
    makeFolders(location + "\\Bin");
    CopyFileA(test::binaryPath(VANTRELC_EXE).c_str(), (location + "\\Bin\\Inventor.exe").c_str(),
              FALSE);
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_64KEY, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened, "InstallLocation", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>(location.size() + 1));
    RegCloseKey(opened);
}

// A class served by `dll` in the process's own view.
void registerClass(const std::string& clsid, const std::string& dll) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\InprocServer32").c_str(),
                              0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                   static_cast<DWORD>(dll.size() + 1));
    RegCloseKey(key);
}

// "year:verdict;" for each release the report lists under the add-in in `file`.
std::string verdictsOf(const std::string& out, const std::string& file) {
    std::size_t at = out.find(file + " (");
    if (at == std::string::npos) return "<not listed>";
    std::string verdicts;
    // The add-in's lines are indented; the next add-in or the summary is not.
    for (at = out.find('\n', at); at != std::string::npos && out.compare(at + 1, 2, "  ") == 0;) {
        const std::size_t end = out.find('\n', at + 1);
        const std::string line = out.substr(at + 1, end - at - 1);
        if (line.compare(0, 11, "  Inventor ") == 0)
            verdicts += line.substr(11, 4) + ":" + line.substr(line.find(": ") + 2) + ";";
        at = end;
    }
    return verdicts;
}

class CheckExe : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::scratchFolder("check");
        char path[MAX_PATH] = "";
        GetEnvironmentVariableA("ALLUSERSPROFILE", path, MAX_PATH);
        // A folder of this test's own inside the shared one: other tests install there too.
        shared = std::string(path) + "\\Autodesk\\Inventor Addins\\VantrelCheckTest";
        // Inventor 2024, installed in the scratch folder, its Inventor.exe of this build's machine.
        install = folder + "\\Inventor 2024";
        installRelease(kReleaseKey, install);
    }
    void TearDown() override {
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kReleaseKey, KEY_WOW64_64KEY, 0);
        removeFolder(shared);
    }

    Ran run(const Args& args) {
        return test::runConsole({test::binaryPath(VANTRELC_EXE), args, folder});
    }

    // A copy of a built fixture in a folder, under a name of its own.
    std::string put(const std::string& fixture, const std::string& into, const std::string& name) {
        makeFolders(into);
        const std::string path = into + "\\" + name;
        EXPECT_TRUE(CopyFileA(test::binaryPath(fixture).c_str(), path.c_str(), FALSE)) << fixture;
        return path;
    }

    std::string folder, shared, install;
};

TEST_F(CheckExe, ANet8AddinLoadsIn2025AndNotIn2024) {
    put("tests/netaddins/AddinNet8.dll", folder + "\\net8", "Net8.dll");
    test::writeFile(folder + "\\net8\\Net8.addin", addin(kNet8Class, "Net8.dll"));
    const Ran ran =
        run({"--check", folder + "\\net8\\Net8.addin", "--release", "2024", "--release=2025"});
    EXPECT_EQ(ran.code, 6u) << ran.out << ran.err;
    EXPECT_EQ(
        ran.out,
        folder +
            "\\net8\\Net8.addin (Check test)\n"
            "  Inventor 2024: will not load\n"
            "    - the DLL targets .NET 8 (.NETCoreApp,Version=v8.0), and Inventor 2024 runs .NET "
            "Framework 4.8\n"
            "      file: " +
            folder +
            "\\net8\\Net8.dll\n"
            "    note: lies in no folder that Inventor reads: checked as if it were installed into "
            "one that every release reads\n"
            "  Inventor 2025: loads\n"
            "    note: lies in no folder that Inventor reads: checked as if it were installed into "
            "one that every release reads\n"
            "    note: Inventor will ask before it first loads it: the DLL is not signed, so each "
            "user has to allow it in the Add-In Manager.\n"
            "      file: " +
            folder +
            "\\net8\\Net8.dll\n"
            "1 add-in checked for Inventor 2024, Inventor 2025: 1 will not load everywhere.\n");
    EXPECT_EQ(ran.err, "");
}

TEST_F(CheckExe, ADllWithoutItsAddinIsCheckedAsBuildScriptWouldWriteIt) {
    const std::string dll =
        put("tests/tools/ManifestAddin.dll", folder + "\\native", "ManifestAddin.dll");
    const Ran ran = run({"--check", dll, "--activate"});
    // Inventor 2024 is installed: the release checked, its Inventor.exe of the DLL's machine.
    EXPECT_EQ(ran.code, 0u) << ran.out << ran.err;
    EXPECT_NE(
        ran.out.find(folder + "\\native\\Autodesk.ManifestAddin.Inventor.addin (ManifestAddin)\n"
                              "  Inventor 2024: loads\n"),
        std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("    note: its class was created from the DLL's manifest\n"),
              std::string::npos)
        << ran.out;
}

TEST_F(CheckExe, ActivationOfAnotherClassIsRefusedWithTheSystemsWords) {
    put("tests/tools/ManifestAddin.dll", folder + "\\foreign", "ManifestAddin.dll");
    test::writeFile(folder + "\\foreign\\Other.addin", addin(kOtherClass, "ManifestAddin.dll"));
    const Ran ran = run({"--check", folder + "\\foreign\\Other.addin", "--activate", "--json"});
    EXPECT_EQ(ran.code, 6u) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("{\"code\": \"class-mismatch\""), std::string::npos) << ran.out;
    EXPECT_NE(
        ran.out.find("{\"code\": \"activation\", \"words\": \"its class could not be created: "),
        std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("(0x80040154)"), std::string::npos) << ran.out;  // REGDB_E_CLASSNOTREG
}

TEST_F(CheckExe, TheMachineWithItsFoldersAndReleases) {
    // In the all-users folder: one that loads, one whose DLL is missing, and
    // the same class again.
    put("tests/tools/ManifestAddin.dll", shared + "\\Good", "ManifestAddin.dll");
    test::writeFile(shared + "\\Good\\Good.addin", addin(kManifestClass, "ManifestAddin.dll"));
    makeFolders(shared + "\\Missing");
    test::writeFile(shared + "\\Missing\\Missing.addin", addin(kOtherClass, "Gone.dll"));
    makeFolders(shared + "\\Twice");
    test::writeFile(shared + "\\Twice\\Twice.addin",
                    addin(kManifestClass, shared + "\\Good\\ManifestAddin.dll"));
    const Ran ran = run({"--check"});
    EXPECT_EQ(ran.code, 6u) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(shared +
                           "\\Good\\Good.addin (Check test)\n  Inventor 2024: loads\n"
                           "    note: is found twice: another .addin has the same ClassId\n"
                           "      file: " +
                           shared + "\\Twice\\Twice.addin\n"),
              std::string::npos)
        << ran.out;
    EXPECT_NE(
        ran.out.find(shared +
                     "\\Missing\\Missing.addin (Check test)\n  Inventor 2024: will not load\n"
                     "    - names the Assembly \"Gone.dll\", which is not found (looked for " +
                     install + "\\Bin\\Gone.dll or " + shared + "\\Missing\\Gone.dll)\n"),
        std::string::npos)
        << ran.out;
    EXPECT_NE(
        ran.out.find(shared +
                     "\\Twice\\Twice.addin (Check test)\n  Inventor 2024: will not load\n"
                     "    - Inventor 2024 reads the same ClassId from another .addin first\n"),
        std::string::npos)
        << ran.out;
}

TEST_F(CheckExe, EachFolderServesItsReleasesAndTheUsersCopyOverrides) {
    const std::string release2023Key = "SOFTWARE\\Autodesk\\Inventor\\RegistryVersion27.0";
    installRelease(release2023Key, folder + "\\Inventor 2023");
    const std::string allUsers = test::environment("ALLUSERSPROFILE") + "\\Autodesk\\";
    const std::string user = test::environment("APPDATA") + "\\Autodesk\\";
    const struct {
        std::string folder;
        const char* verdicts;
    } rows[] = {
        {allUsers + "Inventor Addins\\VantrelFolders", "2023:loads;2024:loads;"},
        {allUsers + "Inventor 2023\\Addins\\VantrelFolders", "2023:loads;"},
        {install + "\\Bin\\Addins\\VantrelFolders", "2024:loads;"},
        {user + "Inventor 2024\\Addins\\VantrelFolders", "2024:loads;"},
        {user + "ApplicationPlugins\\VantrelFolders", "2023:loads;2024:loads;"},
    };
    // A registered native add-in of this build's machine (the process's own
    // view), a class of its own in each folder.
    std::vector<std::string> classes;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        classes.push_back("{5A0E1D2C-0000-4000-8000-00000000000" + std::to_string(i) + "}");
        const std::string dll = put("tests/tools/testaddin.dll", rows[i].folder, "Folder.dll");
        // Names of their own: the same name for this user would override an all-users one.
        test::writeFile(rows[i].folder + "\\Folder" + std::to_string(i) + ".addin",
                        addin(classes[i], "Folder.dll"));
        registerClass(classes[i], dll);
    }
    // The same file name for this user's Inventor 2024 and for all users, a
    // class of its own: in 2024 the user's copy is the one read, and no
    // duplicate. The same name in the user's ApplicationPlugins overrides nothing.
    const std::string overridden = allUsers + "Inventor Addins\\VantrelFolders\\Same.addin";
    const std::string overriding = user + "Inventor 2024\\Addins\\VantrelFolders\\Same.addin";
    const std::string sameName = user + "ApplicationPlugins\\VantrelFolders\\Folder0.addin";
    const std::string sameClass = "{5A0E1D2C-0000-4000-8000-000000000005}";
    const std::string otherClass = "{5A0E1D2C-0000-4000-8000-000000000006}";
    registerClass(sameClass, user + "Inventor 2024\\Addins\\VantrelFolders\\Folder.dll");
    registerClass(otherClass, user + "ApplicationPlugins\\VantrelFolders\\Folder.dll");
    classes.push_back(sameClass);
    classes.push_back(otherClass);
    test::writeFile(overridden, addin(sameClass, "Folder.dll"));
    test::writeFile(overriding,
                    addin(sameClass, user + "Inventor 2024\\Addins\\VantrelFolders\\Folder.dll"));
    test::writeFile(sameName, addin(otherClass, "Folder.dll"));

    const Ran ran = run({"--check"});
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(verdictsOf(ran.out, rows[i].folder + "\\Folder" + std::to_string(i) + ".addin"),
                  rows[i].verdicts)
            << ran.out;
    EXPECT_EQ(verdictsOf(ran.out, overridden), "2023:loads;2024:overridden;") << ran.out;
    EXPECT_EQ(verdictsOf(ran.out, overriding), "2024:loads;") << ran.out;
    EXPECT_EQ(verdictsOf(ran.out, sameName), "2023:loads;2024:loads;") << ran.out;

    for (const auto& row : rows) removeFolder(row.folder);
    for (const std::string& cls : classes) test::deleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + cls);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, release2023Key.c_str(), KEY_WOW64_64KEY, 0);
}

// Files the check cannot judge as Inventor would: another product's
// manifest is skipped; names outside the code page are reported, never
// passed over. (A NUL byte is held by the logic tests under Wine.)
TEST_F(CheckExe, FilesItCannotReadAreToldAndTheRunEnds) {
    const std::string odd = folder + "\\odd";
    makeFolders(odd);
    test::writeFile(odd + "\\Revit.addin",
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RevitAddIns><AddIn "
                    "Type=\"Application\"><Assembly>R.dll</Assembly></AddIn></RevitAddIns>\r\n");
    // An Assembly of Chinese characters, in UTF-8: 插件.dll.
    test::writeFile(odd + "\\Cjk.addin", addin(kNet8Class, "\xE6\x8F\x92\xE4\xBB\xB6.dll"));
    // A folder named 文件夹.
    const std::wstring wide(odd.begin(), odd.end());
    ASSERT_TRUE(CreateDirectoryW((wide + L"\\\u6587\u4EF6\u5939").c_str(), nullptr));

    const Ran all = run({"--check", odd, "--release", "2025"});
    EXPECT_EQ(all.code, 7u) << all.out << all.err;
    EXPECT_NE(all.out.find(odd + "\\Revit.addin\n  skipped: is not an Inventor add-in file"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("  Inventor 2025: not checked\n    - names the Assembly \"??.dll\""),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find(odd + "\\???\n  not checked: is a folder whose name holds characters "
                                 "outside this system's code page"),
              std::string::npos)
        << all.out;

    const Ran cjk = run({"--check", odd + "\\Cjk.addin", "--release", "2025", "--json"});
    EXPECT_EQ(cjk.code, 7u) << cjk.out << cjk.err;
    EXPECT_NE(cjk.out.find("\"allLoad\": false"), std::string::npos) << cjk.out;
    const Ran revit = run({"--check", odd + "\\Revit.addin", "--release", "2025"});
    EXPECT_EQ(revit.code, 0u) << revit.out << revit.err;
    EXPECT_EQ(revit.out, odd + "\\Revit.addin\n  skipped: is not an Inventor add-in file: its root "
                               "element is <RevitAddIns>, and Inventor reads only <Addin>\n"
                               "No add-ins found.\n1 file skipped: it is not an Inventor add-in "
                               "file.\n");
}

TEST_F(CheckExe, WrongUsageAndMissingFiles) {
    struct Case {
        Args args;
        DWORD code;
        const char* err;
    };
    const Case cases[] = {
        {{"--check", "--release", "1999"}, 2, "--release needs a release year from 2013 to 2027"},
        {{"--check", "--release"}, 2, "--release needs a value"},
        {{"--check", "--json=yes"}, 2, "--json takes no value"},
        {{"--check", "--menu", "x"}, 2, "unknown option --menu (with --check)"},
        {{"--check", "C:\\no\\such\\thing.addin"},
         4,
         "there is no such file or folder: C:\\no\\such\\thing.addin"},
    };
    for (const Case& c : cases) {
        const Ran ran = run(c.args);
        EXPECT_EQ(ran.code, c.code) << c.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out, "");
    }
}

}  // namespace
}  // namespace vantrel
