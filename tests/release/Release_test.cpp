// Vantrel's own setup under Wine, for either scope: it installs silently,
// the installed console program says the project's version, the Start-menu
// shortcut leads to the window program, Programs and Features lists it,
// and its uninstaller removes all of it.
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

#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel";

std::string specialFolder(int csidl) {
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)) ? path : "";
}

// Where the shortcut leads, or "" when there is none.
std::string shortcutTarget(const std::string& link) {
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return "";
    std::string target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        std::wstring wide(link.begin(), link.end());
        char path[MAX_PATH] = {};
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
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info = {};
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    CloseHandle(write);
    std::string output;
    if (started) {
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(read, chunk, sizeof chunk, &n, nullptr) && n) output.append(chunk, n);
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

DWORD registryNumber(HKEY root, const char* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(root, kUninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

struct Scope {
    const char* option;
    HKEY root;
    int programsFolder;  // CSIDL of the Start menu's programs
};

TEST(VantrelSetup, InstallsForEitherScopeAndItsUninstallerRemovesAllOfIt) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::string setup = test::binaryPath(VANTREL_SETUP);
    ASSERT_TRUE(test::fileExists(setup)) << setup;
    const Scope scopes[] = {
        {"/CurrentUser", HKEY_CURRENT_USER, CSIDL_PROGRAMS},
        {"/AllUsers", HKEY_LOCAL_MACHINE, CSIDL_COMMON_PROGRAMS},
    };
    for (const Scope& scope : scopes) {
        SCOPED_TRACE(scope.option);
        const Scope& other = &scope == &scopes[0] ? scopes[1] : scopes[0];
        ASSERT_EQ(test::runToTheEnd("\"" + setup + "\" /S " + scope.option), 0u);

        const std::string folder = test::registryText(scope.root, kUninstallKey, "InstallLocation");
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(test::filesIn(folder),
                  (std::set<std::string>{"LICENSE.txt", "README.txt", "Uninstall Vantrel.exe",
                                         "vantrel64.exe", "vantrelc64.exe"}));
        EXPECT_EQ(test::readFile(folder + "\\vantrel64.exe"),
                  test::readFile(test::binaryPath("vantrel64.exe")));
        EXPECT_NE(test::readFile(folder + "\\README.txt").find("\r\n## Download and install\r\n"),
                  std::string::npos);

        DWORD exitCode = 99;
        EXPECT_EQ(outputOf("\"" + folder + "\\vantrelc64.exe\" --version", exitCode),
                  "vantrelc64 " VANTREL_VERSION "\n");
        EXPECT_EQ(exitCode, 0u);

        const std::string shortcut = specialFolder(scope.programsFolder) + "\\Vantrel.lnk";
        EXPECT_TRUE(test::fileExists(shortcut)) << shortcut;
        EXPECT_EQ(shortcutTarget(shortcut), folder + "\\vantrel64.exe");

        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayName"), "Vantrel");
        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayVersion"), VANTREL_VERSION);
        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "Publisher"), "The Vantrel authors");
        EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayIcon"),
                  folder + "\\vantrel64.exe,0");
        // In KB: the programs are well over one.
        EXPECT_GT(registryNumber(scope.root, "EstimatedSize"), 100u);
        EXPECT_FALSE(test::keyExists(other.root, kUninstallKey));

        // As Programs and Features runs it, unattended.
        const std::string uninstall =
            test::registryText(scope.root, kUninstallKey, "QuietUninstallString");
        EXPECT_EQ(uninstall, "\"" + folder + "\\Uninstall Vantrel.exe\" " + scope.option + " /S");
        EXPECT_EQ(test::runToTheEnd(uninstall), 0u);
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
        EXPECT_FALSE(test::fileExists(shortcut));
        EXPECT_FALSE(test::keyExists(scope.root, kUninstallKey));
    }
    CoUninitialize();
}

}  // namespace
}  // namespace vantrel
