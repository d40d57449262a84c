// Generated scripts compiled by the real NSIS compiler, and one installer
// run silently under Wine on a real COM add-in, then uninstalled.
#include "generators/modWriteNSIscript.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <set>

#include "external/modShell.h"
#include "generators/TemplateStore.h"
#include "tests/support/WinTestKit.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::joinPath;

// The test add-in's own class, so that the installer's add-in entries land
// beside what its DllRegisterServer writes, and its DllUnregisterServer
// takes them away again.
const char* const kAddinClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
const char* const kAddinProgId = "VantrelTest.Addin";
const char* const kProduct = "VantrelGen Widget";

const std::string kClsidKey = std::string("CLSID\\") + kAddinClsid;
const std::string kRememberKey = std::string("Software\\") + kProduct;
const std::string kUninstallKey =
    std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct;

struct Finished {
    bool started = false;
    DWORD exitCode = 0;
    std::vector<std::string> questions;  // texts of the message boxes answered
};

struct Dialogs {
    DWORD processId;
    std::set<HWND>* answered;
    std::vector<std::string>* questions;
};

BOOL CALLBACK answerNo(HWND window, LPARAM data) {
    Dialogs& d = *reinterpret_cast<Dialogs*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (owner != d.processId || std::string(className) != "#32770" || !IsWindowVisible(window) ||
        d.answered->count(window))
        return TRUE;
    char text[512] = {};
    GetWindowTextA(GetDlgItem(window, 0xFFFF), text, sizeof text);
    d.questions->push_back(text);
    d.answered->insert(window);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDNO)));
    return TRUE;
}

// Runs a command line to its end, answering No to every message box that
// the program shows. A program still running after two minutes is ended.
Finished runAnsweringNo(const std::string& commandLine) {
    Finished result;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return result;
    result.started = true;
    CloseHandle(process.hThread);
    std::set<HWND> answered;
    Dialogs dialogs{process.dwProcessId, &answered, &result.questions};
    for (int waited = 0; WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT;
         waited += 100) {
        if (waited > 120000) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
            break;
        }
        EnumWindows(answerNo, reinterpret_cast<LPARAM>(&dialogs));
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    return result;
}

class NsisInstallerTest : public ::testing::Test {
protected:
    NsisInstallerTest() {
        cleanRegistry();
        test::writeFile(joinPath(dllDir_, "Widget.dll"),
                        test::readFile(test::binaryPath("tests/tools/testaddin.dll")));
        test::writeFile(readme_, "Read me.\r\n");
        test::writeFile(licence_, "Licence.\r\n");
        project_.txtAddinDll = joinPath(dllDir_, "Widget.dll");
        deriveNames(project_);
        project_.lblClassName = kAddinProgId;
        project_.lblClsId = kAddinClsid;
        project_.tbMenu = kProduct;
        project_.txtDescription = "Adds \"smart\" parts";
        project_.txtInstallDir = installDir_;
        project_.txtProductName = kProduct;
    }
    ~NsisInstallerTest() override { cleanRegistry(); }

    static void cleanRegistry() {
        test::deleteTree(HKEY_CLASSES_ROOT, kClsidKey);
        test::deleteTree(HKEY_CLASSES_ROOT, kAddinProgId);
        test::deleteTree(HKEY_CURRENT_USER, kRememberKey);
        test::deleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }

    // Writes the script and compiles it; the compiler's exit code.
    unsigned long writeAndCompile() {
        writer_.writeNsiScript(project_, "Widget.nsi");
        unsigned long exitCode = 99;
        const std::string commandLine = "\"" + test::binaryPath("tests/tools/nsis") +
                                        "\\makensis.exe\" \"" + joinPath(dllDir_, "Widget.nsi") +
                                        "\"";
        EXPECT_TRUE(launcher_.runAndWait(commandLine, kStyleMinimizedFocus, exitCode));
        return exitCode;
    }
    std::string installer() const { return joinPath(dllDir_, "InstWidget.exe"); }

    std::string dllDir_ = test::scratchFolder("nsis-build");
    std::string installDir_ = test::scratchFolder("nsis-target");
    std::string exeDir_ = test::scratchFolder("nsis-build-exe");
    std::string readme_ = joinPath(dllDir_, "Read Me.txt");
    std::string licence_ = joinPath(dllDir_, "Licence.txt");
    AddinProject project_;
    StdFileSystem files_;
    test::ScriptedPrompt prompt_;
    WinLauncher launcher_;
    modWriteNSIscript writer_{files_, prompt_, exeDir_, defaultNsiTemplate};
};

TEST_F(NsisInstallerTest, EveryScriptVariantCompiles) {
    struct Case {
        bool readme, licence, r6;
    };
    for (const Case c : {Case{true, true, true}, Case{false, false, true},
                         Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "readme " << c.readme << " licence " << c.licence
                                        << " R6 " << c.r6);
        project_.txtReadMe = c.readme ? readme_ : "";
        project_.txtLicenseFile = c.licence ? licence_ : "";
        project_.chkR6 = c.r6;
        DeleteFileA(installer().c_str());
        EXPECT_EQ(writeAndCompile(), 0u);
        EXPECT_TRUE(test::fileExists(installer()));
    }
}

TEST_F(NsisInstallerTest, SilentInstallAndUninstallOfARealAddin) {
    project_.txtReadMe = readme_;
    project_.txtLicenseFile = licence_;
    ASSERT_EQ(writeAndCompile(), 0u);

    const Finished install = runAnsweringNo("\"" + installer() + "\" /S");
    ASSERT_TRUE(install.started);
    EXPECT_EQ(install.exitCode, 0u);
    // Even a silent install offers the readme: the template's box has no
    // silent default.
    EXPECT_EQ(install.questions,
              std::vector<std::string>{"Would you like View the Documentation?"});

    const std::string dll = joinPath(installDir_, "Widget.dll");
    const std::string uninstaller = joinPath(installDir_, "UninstWidget.exe");
    EXPECT_TRUE(test::fileExists(dll));
    EXPECT_TRUE(test::fileExists(joinPath(installDir_, "Read Me.txt")));
    EXPECT_TRUE(test::fileExists(uninstaller));
    const std::string r6 = kInventorR6Category;
    EXPECT_EQ(test::listTree(HKEY_CLASSES_ROOT, kClsidKey),
              (std::vector<std::string>{
                  "Description", "Description|@=Adds \"smart\" parts",
                  "Implemented Categories", "Implemented Categories\\" + r6,
                  "Implemented Categories\\" + r6 + "|@=",
                  "InProcServer32", "InProcServer32|@=" + dll,
                  "InProcServer32|ThreadingModel=Apartment",
                  "ProgID", "ProgID|@=VantrelTest.Addin",
                  "Required Categories", "Required Categories\\" + r6,
                  "Required Categories\\" + r6 + "|@=",
                  "Settings", "Settings|LoadOnStartUp=1",
                  "Settings|SupportedSoftwareVersionGreaterThan=5..", "Settings|Type=Standard",
                  std::string("|@=") + kProduct}));
    EXPECT_EQ(test::listTree(HKEY_CURRENT_USER, kRememberKey),
              std::vector<std::string>{"|@=" + installDir_});
    EXPECT_EQ(test::listTree(HKEY_LOCAL_MACHINE, kUninstallKey),
              (std::vector<std::string>{std::string("|DisplayName=") + kProduct,
                                        "|UninstallString=" + uninstaller}));

    // In place, so that it does not copy itself away and return at once.
    const Finished uninstall = runAnsweringNo("\"" + uninstaller + "\" /S _?=" + installDir_);
    ASSERT_TRUE(uninstall.started);
    EXPECT_EQ(uninstall.exitCode, 0u);
    EXPECT_TRUE(uninstall.questions.empty());
    EXPECT_FALSE(test::fileExists(dll));
    EXPECT_FALSE(test::fileExists(joinPath(installDir_, "Read Me.txt")));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kAddinProgId));
    // NSIS 3 deletes a key with /ifempty only when it has neither sub-keys nor
    // values (NSIS 2 looked at sub-keys only), and this one holds the folder.
    EXPECT_EQ(test::listTree(HKEY_CURRENT_USER, kRememberKey),
              std::vector<std::string>{"|@=" + installDir_});
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

}  // namespace
}  // namespace vantrel
