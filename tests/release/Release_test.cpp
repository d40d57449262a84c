// Vantrel's own setup under Wine, for either scope: it installs silently,
// the installed console program says the project's version, the built-in
// templates lie beside it byte for byte, the Start-menu shortcut leads to the
// window program, Programs and Features lists it, and its uninstaller removes
// exactly that installation, however it is started.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "generators/AddinManifestWriter.h"
#include "generators/RegFileWriter.h"
#include "resources/nsitemplate.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

// The same path serves both scopes, so the registry root alone tells whose entry it is. That lets
// a test look under the other root and expect nothing there.
const char* const kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel";

// A failed lookup gives "", which shortcutOf would turn into the path "\Vantrel.lnk". The buffer
// has the MAX_PATH size that SHGetFolderPathA requires.
std::string specialFolder(int csidl) {
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)) ? path : "";
}

// Where the shortcut leads, or "" when there is none.
std::string shortcutTarget(const std::string& link) {
    // The calling thread must have initialized COM, or the creation fails and the result is the
    // same "" as for a missing link.
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return "";
    std::string target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        std::wstring wide(link.begin(), link.end());
        char path[MAX_PATH] = {};
        // Load and GetPath only read what the link stores. Nothing resolves it, so a target that
        // does not exist is still reported as written.
        if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) &&
            SUCCEEDED(shellLink->GetPath(path, sizeof path, nullptr, 0)))
            target = path;
        file->Release();
    }
    shellLink->Release();
    return target;
}

// What a console program prints on standard output, and its exit code.
std::string outputOf(const std::string& commandLine, DWORD& exitCode) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return "";
    // Only the write end is meant for the child. The pipe was created with both ends inheritable,
    // so the read end is taken out again before the start.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Output and errors share one pipe, so a caller comparing the whole text also fails on
    // anything unexpected written to standard error.
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info = {};
    // CreateProcessA takes a mutable, null-terminated command line, hence the copy.
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    // This process must give up its own write end before reading. While it stayed open, ReadFile
    // would never report the end of the pipe and the loop below would hang.
    CloseHandle(write);
    std::string output;
    if (started) {
        // Reading comes before waiting for the exit: a child that fills the pipe blocks until
        // someone reads, so waiting first could deadlock. The loop ends when the last write handle
        // is closed and ReadFile fails.
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(read, chunk, sizeof chunk, &n, nullptr) && n) output.append(chunk, n);
        // If the minute runs out, the exit code fetched next is STILL_ACTIVE (259), which fails a
        // caller's check for 0.
        WaitForSingleObject(info.hProcess, 60000);
        GetExitCodeProcess(info.hProcess, &exitCode);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(read);
    // The C library writes LF as CR LF.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    return output;
}

// A missing value and one that is not a DWORD both give 0, so a caller can only tell them from a
// real number by expecting more than 0.
DWORD registryNumber(HKEY root, const char* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(root, kUninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

// Ties together what must change together: the setup's switch, the registry root of its entry and
// the Start menu folder of its shortcut.
struct Scope {
    const char* option;
    HKEY root;
    int programsFolder;  // CSIDL of the Start menu's programs
};
// The order matters: the tests take index 0 as the current user's scope and index 1 as everyone's.
const Scope kScopes[] = {
    {"/CurrentUser", HKEY_CURRENT_USER, CSIDL_PROGRAMS},
    {"/AllUsers", HKEY_LOCAL_MACHINE, CSIDL_COMMON_PROGRAMS},
};

const char* const kUninstaller = "Uninstall Vantrel.exe";
// Compared for equality with a folder's listing, so a file added to the setup must be added here
// too, and a stray one fails the tests just as a missing one does.
const std::set<std::string> kInstalledFiles = {"AddInTemplate.Reg",
                                               "InventorAddinNetTemplate.nsi",
                                               "InventorAddinTemplate.addin",
                                               "InventorAddinTemplate.nsi",
                                               "LICENSE.txt",
                                               "README.txt",
                                               kUninstaller,
                                               "vantrel64.exe",
                                               "vantrelc64.exe"};

std::string setupPath() { return test::binaryPath(VANTREL_SETUP); }
std::string shortcutOf(const Scope& scope) {
    return specialFolder(scope.programsFolder) + "\\Vantrel.lnk";
}

// Installs silently for the scope; the folder its entry names.
std::string install(const Scope& scope) {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed setup the callers stop on an empty folder instead.
    EXPECT_EQ(test::runToTheEnd("\"" + setupPath() + "\" /S " + scope.option), 0u);
    return test::registryText(scope.root, kUninstallKey, "InstallLocation");
}

// Checks names and places, not contents. The last comparison makes sure that the scope's entry
// still names this very folder.
bool installedWhole(const Scope& scope, const std::string& folder) {
    return test::filesIn(folder) == kInstalledFiles && test::fileExists(shortcutOf(scope)) &&
           test::registryText(scope.root, kUninstallKey, "InstallLocation") == folder;
}

// The folder itself must be gone, not just emptied. Right after an uninstaller returns this may
// still be false, so callers that let it run from its TEMP copy poll it.
bool goneWhole(const Scope& scope, const std::string& folder) {
    return GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
           !test::fileExists(shortcutOf(scope)) && !test::keyExists(scope.root, kUninstallKey);
}

// A text resource of a program file, as the program reads its own.
std::string textResource(const std::string& program, int id) {
    // Mapped as data only: none of the program's code runs and its imports are not loaded.
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The bracketed texts cannot equal a template, so a failed comparison shows which step went
    // wrong.
    if (!module) return "<" + program + " not loaded>";
    std::string text = "<no resource>";
    if (HRSRC found = FindResourceExA(module, "NSITEXT", MAKEINTRESOURCEA(id),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))) {
        // The pointer leads into the mapped module, so the text is copied before FreeLibrary. Its
        // length comes from the resource, not from a terminating null.
        const void* bytes = LockResource(LoadResource(module, found));
        if (bytes) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

TEST(VantrelSetup, InstallsForEitherScopeAndItsUninstallerRemovesAllOfIt) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(test::fileExists(setupPath())) << setupPath();
    // Each pass must end with its installation removed, because the next one expects no entry
    // under the other scope's root.
    for (const Scope& scope : kScopes) {
        SCOPED_TRACE(scope.option);
        // Compares addresses, which works because the loop variable is a reference into kScopes
        // and not a copy.
        const Scope& other = &scope == &kScopes[0] ? kScopes[1] : kScopes[0];
        const std::string folder = install(scope);
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(test::filesIn(folder), kInstalledFiles);
        EXPECT_EQ(test::readFile(folder + "\\vantrel64.exe"),
                  test::readFile(test::binaryPath("vantrel64.exe")));

        // The templates are the programs' own, so the first Build Script and
        // Create Installer warn of none.
        const std::string program = folder + "\\vantrel64.exe";
        // Two templates are compared with the texts of the writers linked into this test, the two
        // scripts with resources read from the installed program itself.
        EXPECT_EQ(test::readFile(folder + "\\AddInTemplate.Reg"),
                  RegFileWriter::defaultRegTemplate());
        EXPECT_EQ(test::readFile(folder + "\\InventorAddinTemplate.addin"),
                  AddinManifestWriter::defaultManifestTemplate());
        EXPECT_EQ(test::readFile(folder + "\\InventorAddinTemplate.nsi"),
                  textResource(program, IDR_NSI_TEMPLATE));
        EXPECT_EQ(test::readFile(folder + "\\InventorAddinNetTemplate.nsi"),
                  textResource(program, IDR_NET_NSI_TEMPLATE));
        // The CR LF on both sides requires the heading to stand on a line of its own and the
        // installed text to have Windows line ends.
        EXPECT_NE(test::readFile(folder + "\\README.txt").find("\r\n## Download and install\r\n"),
                  std::string::npos);

        // outputOf leaves this untouched when the program cannot start, so the value must not be
        // 0, or the check below would pass without a run.
        DWORD exitCode = 99;
        EXPECT_EQ(outputOf("\"" + folder + "\\vantrelc64.exe\" --version", exitCode),
                  "vantrelc64 " VANTREL_VERSION "\n");
        EXPECT_EQ(exitCode, 0u);

        const std::string shortcut = shortcutOf(scope);
        EXPECT_TRUE(test::fileExists(shortcut)) << shortcut;
        EXPECT_EQ(shortcutTarget(shortcut), folder + "\\vantrel64.exe");

        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayName"), "Vantrel");
        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayVersion"), VANTREL_VERSION);
        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "Publisher"),
                  "The Vantrel authors");
        // The ",0" after the path picks the first icon in the program.
        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayIcon"),
                  folder + "\\vantrel64.exe,0");
        // In KB: the programs are well over one.
        EXPECT_GT(registryNumber(scope.root, "EstimatedSize"), 100u);
        EXPECT_FALSE(test::keyExists(other.root, kUninstallKey));

        // As Programs and Features runs it, unattended.
        const std::string uninstall =
            test::registryText(scope.root, kUninstallKey, "QuietUninstallString");
        // The stored command carries its scope: for the first pass it is the quoted uninstaller
        // path followed by /CurrentUser /S.
        EXPECT_EQ(uninstall, "\"" + folder + "\\Uninstall Vantrel.exe\" " + scope.option + " /S");
        EXPECT_EQ(test::runToTheEnd(uninstall), 0u);
        EXPECT_TRUE(test::waitUntil([&] { return goneWhole(scope, folder); })) << folder;
    }
    CoUninitialize();
}

TEST(VantrelSetup, TheInstalledConsoleProgramFindsEveryTemplateBesideIt) {
    const Scope& scope = kScopes[0];
    const std::string folder = install(scope);
    ASSERT_FALSE(folder.empty());
    // A registry-free add-in: its registration files, manifest and script.
    const std::string work = test::scratchFolder("release-first-run");
    // The DLL is copied so that the files generated beside it land in the scratch folder, where
    // the checks below look for them.
    const std::string dll = work + "\\ManifestAddin.dll";
    ASSERT_TRUE(
        CopyFileA(test::binaryPath("tests/tools/ManifestAddin.dll").c_str(), dll.c_str(), FALSE));
    DWORD exitCode = 99;
    const std::string output = outputOf(
        "\"" + folder + "\\vantrelc64.exe\" --dll \"" + dll +
            "\" --menu Gizmo --description \"Gizmo tools\" --install-dir \"$PROGRAMFILES\\Gizmo\"" +
            " --product Gizmo --write-reg --write-script",
        exitCode);
    EXPECT_EQ(exitCode, 0u) << output;
    // Found on either stream, since outputOf joins them. A template missing beside the program
    // would show here.
    EXPECT_EQ(output.find("Not Found or Empty file"), std::string::npos) << output;
    EXPECT_TRUE(test::fileExists(work + "\\Reg-ManifestAddin.reg")) << output;
    EXPECT_TRUE(test::fileExists(work + "\\Autodesk.ManifestAddin.Inventor.addin")) << output;
    EXPECT_TRUE(test::fileExists(work + "\\ManifestAddin.nsi")) << output;
    EXPECT_EQ(test::runToTheEnd("\"" + folder + "\\" + kUninstaller + "\" /S"), 0u);
    EXPECT_TRUE(test::waitUntil([&] { return goneWhole(scope, folder); }));
}

// Both installations side by side: each uninstaller, started by itself with
// no scope switch, removes its own installation and leaves the other; one
// started with the other scope's switch removes nothing and says so.
TEST(VantrelSetup, AnUninstallerStartedByItselfRemovesExactlyItsOwnInstallation) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const Scope& user = kScopes[0];
    const Scope& everyone = kScopes[1];
    const std::string userFolder = install(user);
    const std::string everyoneFolder = install(everyone);
    // The rest only means something with two complete installations in different folders, so each
    // of these conditions stops the test.
    ASSERT_FALSE(userFolder.empty());
    ASSERT_FALSE(everyoneFolder.empty());
    ASSERT_NE(userFolder, everyoneFolder);
    ASSERT_TRUE(installedWhole(user, userFolder));
    ASSERT_TRUE(installedWhole(everyone, everyoneFolder));

    // _?= runs it in place and waits for its exit code.
    const struct {
        const std::string& folder;
        const char* wrongSwitch;
    } refused[] = {
        {userFolder, "/AllUsers"},
        {everyoneFolder, "/CurrentUser"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.wrongSwitch);
        // NSIS needs _?= as the last parameter and without quotes, even when the folder has
        // spaces: it takes the whole rest of the line as the path.
        EXPECT_EQ(test::runToTheEnd("\"" + r.folder + "\\" + kUninstaller + "\" /S " +
                                    r.wrongSwitch + " _?=" + r.folder),
                  2u);
        // Both are checked after each refusal, since a wrong switch could cost either the
        // installation it names or the uninstaller's own.
        EXPECT_TRUE(installedWhole(user, userFolder));
        EXPECT_TRUE(installedWhole(everyone, everyoneFolder));
    }

    // Waited for in place: everything but itself and its folder.
    const std::string uninstaller = everyoneFolder + "\\" + kUninstaller;
    EXPECT_EQ(test::runToTheEnd("\"" + uninstaller + "\" /S _?=" + everyoneFolder), 0u);
    // A running program's file cannot be deleted, so the uninstaller is left over. No polling is
    // needed, because the process waited for did the work itself.
    EXPECT_EQ(test::filesIn(everyoneFolder), (std::set<std::string>{kUninstaller}));
    EXPECT_FALSE(test::fileExists(shortcutOf(everyone)));
    EXPECT_FALSE(test::keyExists(everyone.root, kUninstallKey));
    EXPECT_TRUE(installedWhole(user, userFolder));

    // As a double-click in the folder starts it, unattended: each copies
    // itself to TEMP and removes all of its installation from there.
    ASSERT_EQ(install(everyone), everyoneFolder);
    ASSERT_TRUE(installedWhole(everyone, everyoneFolder));
    const struct {
        // A reference, so that its address can be compared with that of user in the loop.
        const Scope& scope;
        const std::string& folder;
    } plain[] = {
        {user, userFolder},
        {everyone, everyoneFolder},
    };
    for (const auto& p : plain) {
        SCOPED_TRACE(p.scope.option);
        EXPECT_EQ(test::runToTheEnd("\"" + p.folder + "\\" + kUninstaller + "\" /S"), 0u);
        EXPECT_TRUE(test::waitUntil([&] { return goneWhole(p.scope, p.folder); })) << p.folder;
        // Only after the first pass is there another installation left to check; the second pass
        // removes that one.
        if (&p.scope == &user) {
            EXPECT_TRUE(installedWhole(everyone, everyoneFolder));
        }
    }
    CoUninitialize();
}

}  // namespace
}  // namespace vantrel
