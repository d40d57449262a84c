// The registry-free installer of a .NET add-in: compiled by the real NSIS
// compiler, run silently under Wine for each scope with a real assembly and
// its manifest, then removed through its Programs and Features entry.
#include "generators/NsiScriptWriter.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <set>

#include "external/Launcher_win.h"
#include "generators/AddinManifestWriter.h"
#include "project/FileSystem.h"
#include "project/ToolChoice.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::joinPath;

TEST(DefaultNetNsiTemplate, IsTheResourceFileByteForByte) {
    EXPECT_EQ(defaultNetNsiTemplate(),
              test::readFile(test::sourcePath("resources/InventorAddinNetTemplate.nsi")));
}

// Windows' own conversion against the table the host tests use.
TEST(AddinManifestUtf8, TheSystemConversionAgreesWithWindows1252) {
    if (GetACP() != 1252) GTEST_SKIP() << "the system code page is " << GetACP();
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(systemAnsiToUtf8(every), windows1252ToUtf8(every));
    EXPECT_EQ(systemAnsiToUtf8(""), "");
}

// And back, as a project file saved in UTF-8 or UTF-16 is read: what the code
// page lacks is refused, never replaced by a look-alike ("A" for "Ā") or "?".
TEST(AddinManifestUtf8, TheSystemConversionBackRefusesWhatTheCodePageLacks) {
    if (GetACP() != 1252) GTEST_SKIP() << "the system code page is " << GetACP();
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(utf8ToSystemAnsi(windows1252ToUtf8(every)), every);
    EXPECT_EQ(utf8ToSystemAnsi(""), "");
    for (const char* lacking : {"\xC4\x80", "\xE6\x97\xA5", "\xF0\x9F\x94\xA7", "\xC3", "\xFF"}) {
        EXPECT_EQ(utf8ToSystemAnsi(lacking), std::nullopt) << lacking;
        EXPECT_EQ(utf8ToSystemAnsi(lacking), utf8ToWindows1252(lacking)) << lacking;
    }
}

using test::environment;
using test::filesIn;
using test::registryText;
using test::runToTheEnd;

// The visible message box of one process; a named stdcall function, as the
// 32-bit build needs for a window enumeration.
struct FoundBox {
    DWORD id;
    HWND box;
};

BOOL CALLBACK findMessageBox(HWND window, LPARAM data) {
    FoundBox& f = *reinterpret_cast<FoundBox*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (owner == f.id && std::string(className) == "#32770" && IsWindowVisible(window))
        f.box = window;
    return !f.box;
}

// Runs a program that shows one message box, presses its OK and returns
// what the box said; exitCode is the program's.
std::string messageOf(const std::string& commandLine, DWORD& exitCode) {
    HANDLE running = nullptr;
    DWORD id = 0;
    if (!test::startProcess(commandLine, running, id)) return "<not started>";
    FoundBox found{id, nullptr};
    for (int waited = 0; !found.box && waited < 60000; waited += 100) {
        if (WaitForSingleObject(running, 100) != WAIT_TIMEOUT) break;
        EnumWindows(findMessageBox, reinterpret_cast<LPARAM>(&found));
    }
    char text[512] = {};
    if (found.box) {
        GetWindowTextA(GetDlgItem(found.box, 0xFFFF), text, sizeof text);
        PostMessageA(found.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(found.box, IDOK)));
    }
    if (WaitForSingleObject(running, 30000) == WAIT_TIMEOUT) TerminateProcess(running, 99);
    GetExitCodeProcess(running, &exitCode);
    CloseHandle(running);
    return found.box ? text : "<no message>";
}

// The two places Inventor scans for add-ins that the installer offers.
struct Scope {
    const char* option;  // on the installer's command line
    HKEY root;           // of its Programs and Features entry
    std::string addins;  // the folder the add-in's own folder goes into
};

const char* const kClsid = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
const std::string kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NetWidget";
// Where the add-in's entry goes when another product has the one of its name.
const std::string kOwnUninstallKey = kUninstallKey + " " + kClsid;

void setText(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY opened = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(opened);
}

class NetInstallerTest : public ::testing::Test {
protected:
    NetInstallerTest() {
        clean();
        test::writeFile(dll_,
                        test::readFile(test::binaryPath("tests/dotnet/DotNetAddin-anycpu.dll")));
        test::writeFile(readme_, "Read me.\r\n");
        project_.dllPath = dll_;
        deriveNames(project_);
        project_.dllIsDotNet = true;
        project_.dllBits = addinBits(dllInfo(files_, dll_), launcher_.platform().windows);
        project_.className = "VantrelTest.DotNetAddin";
        project_.clsid = kClsid;
        project_.menuName = "Net Widget";
        project_.description = "Adds \"smart\" parts";
        project_.minInventorVersion = "16";
        project_.productName = "VantrelNet Widget";
        project_.productVersion = "2.1";
        project_.readmePath = readme_;
    }
    ~NetInstallerTest() override { clean(); }

    void clean() {
        for (const Scope& scope : scopes_) {
            std::error_code ignored;
            std::filesystem::remove_all(addinFolder(scope), ignored);
            test::deleteTree(scope.root, kUninstallKey);
            test::deleteTree(scope.root, kOwnUninstallKey);
        }
        std::error_code ignored;
        std::filesystem::remove_all(otherFolder_, ignored);
    }
    static std::string addinFolder(const Scope& scope) { return scope.addins + "\\NetWidget"; }

    // Build Script's manifest and Create Installer's script, compiled for the
    // add-in's machine as Create Installer does; the compiler's exit code.
    unsigned long writeAndCompile() {
        EXPECT_EQ(manifestWriter_.writeAddinManifest(project_).end, ManifestWritten::Written);
        EXPECT_TRUE(
            scriptWriter_.writeNsiScript(project_, "NetWidget.nsi", NsiTemplate::RegistryFree)
                .file.ok());
        target_ = chooseTools(launcher_.platform(), project_.dllBits).installer;
        unsigned long exitCode = 99;
        const std::string commandLine = "\"" + test::binaryPath("tests/tools/nsis") +
                                        "\\makensis.exe\" " + makensisTargetOption(target_) + "\"" +
                                        joinPath(dllDir_, "NetWidget.nsi") + "\"";
        const ProgramRun run =
            runAndWait(launcher_, commandLine, kStyleMinimizedFocus, Elevation::AsManifested);
        EXPECT_TRUE(run.started);
        exitCode = run.exitCode;
        return exitCode;
    }

    const Scope scopes_[2] = {
        {"/CurrentUser", HKEY_CURRENT_USER,
         environment("APPDATA") + "\\Autodesk\\ApplicationPlugins"},
        {"/AllUsers", HKEY_LOCAL_MACHINE,
         environment("ALLUSERSPROFILE") + "\\Autodesk\\Inventor Addins"},
    };
    std::string dllDir_ = test::scratchFolder("net-installer");
    std::string otherFolder_ = joinPath(test::scratchFolder("net-installer-other"), "Other");
    std::string exeDir_ = test::scratchFolder("net-installer-exe");
    std::string dll_ = joinPath(dllDir_, "NetWidget.dll");
    std::string readme_ = joinPath(dllDir_, "Read Me.txt");
    std::string manifest_ = joinPath(dllDir_, "Autodesk.NetWidget.Inventor.addin");
    std::string installer_ = joinPath(dllDir_, "InstNetWidget.exe");
    InstallerTarget target_ = InstallerTarget::Default;
    AddinProject project_;
    StdFileSystem files_;
    WinLauncher launcher_;
    AddinManifestWriter manifestWriter_{files_, exeDir_, systemAnsiToUtf8};
    NsiScriptWriter scriptWriter_{files_, exeDir_, defaultNsiTemplate, defaultNetNsiTemplate};
};

TEST_F(NetInstallerTest, InstallsForEitherScopeAndItsEntryRemovesExactlyThat) {
    ASSERT_EQ(writeAndCompile(), 0u);
    // An any-CPU assembly runs as 64-bit code in 64-bit Inventor.
#ifdef _WIN64
    EXPECT_EQ(target_, InstallerTarget::Amd64);
#endif
    const std::vector<std::string> classBefore =
        test::listTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid);

    for (const Scope& scope : scopes_) {
        SCOPED_TRACE(scope.option);
        const Scope& other = &scope == &scopes_[0] ? scopes_[1] : scopes_[0];
        const std::string folder = addinFolder(scope);

        EXPECT_EQ(test::runToTheEnd("\"" + installer_ + "\" /S " + scope.option), 0u);
        EXPECT_EQ(filesIn(folder),
                  (std::set<std::string>{"Autodesk.NetWidget.Inventor.addin", "Install.log",
                                         "NetWidget.dll", "Read Me.txt", "UninstNetWidget.exe"}));
        EXPECT_EQ(test::readFile(joinPath(folder, "NetWidget.dll")), test::readFile(dll_));
        EXPECT_EQ(test::readFile(joinPath(folder, "Autodesk.NetWidget.Inventor.addin")),
                  test::readFile(manifest_));
        const std::string uninstallString =
            "\"" + folder + "\\UninstNetWidget.exe\" " + scope.option;
        EXPECT_EQ(test::listTree(scope.root, kUninstallKey),
                  (std::vector<std::string>{"|DisplayName=VantrelNet Widget", "|DisplayVersion=2.1",
                                            "|InstallLocation=" + folder,
                                            std::string("|InventorAddinClassId=") + kClsid,
                                            "|UninstallString=" + uninstallString}));
        // Nothing for the other scope, and nothing registered.
        EXPECT_FALSE(test::keyExists(other.root, kUninstallKey));
        EXPECT_TRUE(filesIn(addinFolder(other)).empty());
        EXPECT_EQ(test::listTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid), classBefore);

        // As Programs and Features runs it, unattended.
        const std::string entry = registryText(scope.root, kUninstallKey, "UninstallString");
        ASSERT_EQ(entry, uninstallString);
        EXPECT_EQ(test::runToTheEnd(entry + " /S"), 0u);
        EXPECT_TRUE(test::uninstalled(folder, scope.root, kUninstallKey)) << folder;
        EXPECT_TRUE(test::fileExists(dll_));  // the source stays where it was
    }
}

// Installed for both scopes side by side: each uninstaller, started by
// itself with no switch, removes its own installation and leaves the
// other; one started with the other scope's switch removes nothing.
TEST_F(NetInstallerTest, AnUninstallerStartedByItselfRemovesExactlyItsOwnInstallation) {
    ASSERT_EQ(writeAndCompile(), 0u);
    const std::set<std::string> installed = {"Autodesk.NetWidget.Inventor.addin", "Install.log",
                                             "NetWidget.dll", "Read Me.txt", "UninstNetWidget.exe"};
    const auto whole = [&](const Scope& scope) {
        return filesIn(addinFolder(scope)) == installed &&
               registryText(scope.root, kUninstallKey, "InstallLocation") == addinFolder(scope);
    };
    for (const Scope& scope : scopes_)
        ASSERT_EQ(test::runToTheEnd("\"" + installer_ + "\" /S " + scope.option), 0u);
    ASSERT_TRUE(whole(scopes_[0]) && whole(scopes_[1]));

    // _?= runs it in place and waits for its exit code.
    for (int i = 0; i < 2; ++i) {
        const std::string folder = addinFolder(scopes_[i]);
        SCOPED_TRACE(scopes_[1 - i].option);
        EXPECT_EQ(test::runToTheEnd("\"" + folder + "\\UninstNetWidget.exe\" /S " +
                                    scopes_[1 - i].option + " _?=" + folder),
                  2u);
        EXPECT_TRUE(whole(scopes_[0]));
        EXPECT_TRUE(whole(scopes_[1]));
    }

    // With its window, the refusal is a message.
    const std::string userFolder = addinFolder(scopes_[0]);
    DWORD exitCode = 99;
    EXPECT_EQ(messageOf("\"" + userFolder + "\\UninstNetWidget.exe\" /AllUsers _?=" + userFolder,
                        exitCode),
              "VantrelNet Widget in " + userFolder +
                  " is installed for the current user: /AllUsers names another installation. "
                  "Nothing was removed.");
    EXPECT_EQ(exitCode, 2u);
    EXPECT_TRUE(whole(scopes_[0]));

    // Waited for in place: all but itself.
    const std::string everyoneFolder = addinFolder(scopes_[1]);
    EXPECT_EQ(test::runToTheEnd("\"" + everyoneFolder +
                                "\\UninstNetWidget.exe\" /S _?=" + everyoneFolder),
              0u);
    EXPECT_EQ(filesIn(everyoneFolder), (std::set<std::string>{"UninstNetWidget.exe"}));
    EXPECT_FALSE(test::keyExists(scopes_[1].root, kUninstallKey));
    EXPECT_TRUE(whole(scopes_[0]));

    // From its folder, as a double-click starts it: each goes on from TEMP
    // and removes all of its own installation.
    ASSERT_EQ(test::runToTheEnd("\"" + installer_ + "\" /S " + scopes_[1].option), 0u);
    ASSERT_TRUE(whole(scopes_[1]));
    for (int i = 0; i < 2; ++i) {
        const std::string folder = addinFolder(scopes_[i]);
        SCOPED_TRACE(scopes_[i].option);
        EXPECT_EQ(test::runToTheEnd("\"" + folder + "\\UninstNetWidget.exe\" /S"), 0u);
        EXPECT_TRUE(test::uninstalled(folder, scopes_[i].root, kUninstallKey)) << folder;
        if (i == 0) {
            EXPECT_TRUE(whole(scopes_[1]));
        }
    }
}

// Another product's Programs and Features entry that happens to have the
// add-in's name is neither run nor changed; the add-in's own entry goes
// beside it and is the one its uninstaller removes.
TEST_F(NetInstallerTest, AnotherProductsEntryOfTheSameNameIsNeverRun) {
    ASSERT_EQ(writeAndCompile(), 0u);
    const Scope& scope = scopes_[0];
    // Its uninstaller records that it ran.
    ASSERT_TRUE(std::filesystem::create_directories(otherFolder_));
    const std::string uninstaller = joinPath(otherFolder_, "Uninstall.exe");
    const std::string ran = joinPath(otherFolder_, "ran.txt");
    ASSERT_TRUE(CopyFileA(test::binaryPath("tests/tools/argrecorder.exe").c_str(),
                          uninstaller.c_str(), FALSE));
    setText(scope.root, kUninstallKey, "DisplayName", "NetWidget by Others");
    setText(scope.root, kUninstallKey, "InstallLocation", otherFolder_);
    setText(scope.root, kUninstallKey, "UninstallString",
            "\"" + uninstaller + "\" \"" + ran + "\"");
    const std::vector<std::string> theirs = test::listTree(scope.root, kUninstallKey);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "over its own installation" : "first installation");
        ASSERT_EQ(test::runToTheEnd("\"" + installer_ + "\" /S " + scope.option), 0u);
        EXPECT_FALSE(test::fileExists(ran));
        EXPECT_TRUE(test::fileExists(uninstaller));
        EXPECT_EQ(test::listTree(scope.root, kUninstallKey), theirs);
        EXPECT_EQ(registryText(scope.root, kOwnUninstallKey, "InstallLocation"),
                  addinFolder(scope));
        EXPECT_EQ(registryText(scope.root, kOwnUninstallKey, "InventorAddinClassId"), kClsid);
    }
    const std::string entry = registryText(scope.root, kOwnUninstallKey, "UninstallString");
    EXPECT_EQ(test::runToTheEnd(entry + " /S"), 0u);
    EXPECT_TRUE(test::uninstalled(addinFolder(scope), scope.root, kOwnUninstallKey));
    EXPECT_EQ(test::listTree(scope.root, kUninstallKey), theirs);
    EXPECT_FALSE(test::fileExists(ran));
}

// An entry made before the marker is the add-in's when it is for the add-in's
// folder and the .addin there names its class: it is replaced, not doubled.
TEST_F(NetInstallerTest, AnEarlierEntryWithoutTheMarkerIsTakenByItsClass) {
    ASSERT_EQ(writeAndCompile(), 0u);
    const Scope& scope = scopes_[1];
    ASSERT_EQ(test::runToTheEnd("\"" + installer_ + "\" /S " + scope.option), 0u);
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(scope.root, kUninstallKey.c_str(), 0, KEY_SET_VALUE, &opened),
              ERROR_SUCCESS);
    RegDeleteValueA(opened, "InventorAddinClassId");
    RegCloseKey(opened);

    ASSERT_EQ(test::runToTheEnd("\"" + installer_ + "\" /S " + scope.option), 0u);
    EXPECT_FALSE(test::keyExists(scope.root, kOwnUninstallKey));
    EXPECT_EQ(registryText(scope.root, kUninstallKey, "InventorAddinClassId"), kClsid);
    EXPECT_EQ(registryText(scope.root, kUninstallKey, "InstallLocation"), addinFolder(scope));
    EXPECT_EQ(test::runToTheEnd(registryText(scope.root, kUninstallKey, "UninstallString") + " /S"),
              0u);
    EXPECT_TRUE(test::uninstalled(addinFolder(scope), scope.root, kUninstallKey));
}

}  // namespace
}  // namespace vantrel
