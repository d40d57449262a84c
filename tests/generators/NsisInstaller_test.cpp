// Generated scripts compiled by the real NSIS compiler, and their installers
// run under Wine on real COM add-ins, then uninstalled.
#include "generators/NsiScriptWriter.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>
#include <set>

#include "external/Launcher_win.h"
#include "generators/TemplateStore.h"
#include "project/FileSystem.h"
#include "project/ToolChoice.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::joinPath;

// The test add-ins' own classes, so that the installer's add-in entries land
// beside what their DllRegisterServer writes, and their DllUnregisterServer
// takes them away again.
struct TestAddin {
    const char* dll;  // in tests/tools
    std::string clsid, progId;
    std::string clsidKey() const { return "CLSID\\" + clsid; }
};
const TestAddin kAddin{"testaddin.dll", "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}",
                       "VantrelTest.Addin"};
// Its DllRegisterServer fails and writes nothing.
const TestAddin kBadAddin{"badaddin.dll", "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F608}",
                          "VantrelTest.BadAddin"};
const char* const kProduct = "VantrelGen Widget";

const std::string kClsidKey = kAddin.clsidKey();
const std::string kRememberKey = std::string("Software\\") + kProduct;
const std::string kUninstallKey =
    std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct;

// What the installer's exit code means to whoever runs it unattended.
constexpr DWORD kExitCancelled = 1;
constexpr DWORD kExitNotRegistered = 3;

struct Finished {
    bool started = false;
    DWORD exitCode = 0;
    std::vector<std::string> questions;  // texts of the message boxes answered
    bool handedOver = false;
};

// What to press: the button of each message box, once, and the button of
// the installer's own window, again and again until it goes (0: none), as
// long as no message box came and after one came (an installer that stopped
// can only be closed with Cancel).
struct Presses {
    WORD box = IDNO;
    WORD window = 0;
    WORD windowAfterBox = 0;
};

struct Dialogs {
    DWORD processId;
    Presses presses;
    std::set<HWND>* answered;
    std::vector<std::string>* questions;
};

void press(HWND dialog, WORD button) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

BOOL CALLBACK answerDialog(HWND window, LPARAM data) {
    Dialogs& d = *reinterpret_cast<Dialogs*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (owner != d.processId || std::string(className) != "#32770" || !IsWindowVisible(window) ||
        d.answered->count(window))
        return TRUE;
    // The installer's window shows its pages as child dialogs; a message box
    // has none, and holds its text in the static 0xFFFF.
    if (FindWindowExA(window, nullptr, "#32770", nullptr)) {
        const WORD button = d.questions->empty() ? d.presses.window : d.presses.windowAfterBox;
        if (button) press(window, button);
        return TRUE;
    }
    char text[512] = {};
    GetWindowTextA(GetDlgItem(window, 0xFFFF), text, sizeof text);
    d.questions->push_back(text);
    d.answered->insert(window);
    press(window, d.presses.box);
    return TRUE;
}

enum class HandOver { Stop, Follow };

// Runs a command line to its end, pressing buttons in what it shows. With
// Follow, a program that ends by handing over to one
// other program (an uninstaller runs on from a copy of itself) is followed
// to that one's end, whose exit code counts. Whatever still runs after two
// minutes is ended.
Finished runAnswering(const std::string& commandLine, Presses presses = {},
                      HandOver handOver = HandOver::Stop) {
    Finished result;
    HANDLE running = nullptr;
    DWORD id = 0;
    if (!test::startProcess(commandLine, running, id)) return result;
    result.started = true;
    std::set<HWND> answered;
    int waited = 0;
    for (;;) {
        Dialogs dialogs{id, presses, &answered, &result.questions};
        for (; WaitForSingleObject(running, 100) == WAIT_TIMEOUT; waited += 100) {
            if (waited > 120000) {
                TerminateProcess(running, 99);
                WaitForSingleObject(running, 10000);
                break;
            }
            EnumWindows(answerDialog, reinterpret_cast<LPARAM>(&dialogs));
        }
        GetExitCodeProcess(running, &result.exitCode);
        CloseHandle(running);
        if (handOver == HandOver::Stop) break;
        running = test::openOnlyChild(id, id);
        if (!running) break;
        result.handedOver = true;
    }
    return result;
}

class NsisInstallerTest : public ::testing::Test {
protected:
    NsisInstallerTest() {
        cleanRegistry();
        test::writeFile(readme_, kReadme);
        test::writeFile(licence_, "Licence.\r\n");
        useAddin(kAddin);
        project_.menuName = kProduct;
        project_.description = "Adds \"smart\" parts";
        project_.installDir = installDir_;
        project_.productName = kProduct;
    }
    ~NsisInstallerTest() override { cleanRegistry(); }

    static void cleanRegistry() {
        for (const TestAddin* addin : {&kAddin, &kBadAddin}) {
            test::deleteTree(HKEY_CLASSES_ROOT, addin->clsidKey());
            test::deleteTree(HKEY_CLASSES_ROOT, addin->progId);
        }
        test::deleteTree(HKEY_CURRENT_USER, kRememberKey);
        test::deleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }

    // The add-in's DLL as Widget.dll, and its class as the window found it.
    void useAddin(const TestAddin& addin) {
        test::writeFile(joinPath(dllDir_, "Widget.dll"),
                        test::readFile(test::binaryPath(std::string("tests/tools/") + addin.dll)));
        project_.dllPath = joinPath(dllDir_, "Widget.dll");
        deriveNames(project_);
        project_.className = addin.progId;
        project_.clsid = addin.clsid;
    }

    // Writes the script and compiles it; the compiler's exit code.
    unsigned long writeAndCompile() {
        writer_.writeNsiScript(project_, "Widget.nsi");
        unsigned long exitCode = 99;
        // Built for the add-in's machine, as Create Installer does.
        const InstallerTarget target =
            chooseTools(launcher_.platform(), dllBits(files_, project_.dllPath)).installer;
        const std::string commandLine = "\"" + test::binaryPath("tests/tools/nsis") +
                                        "\\makensis.exe\" " + makensisTargetOption(target) + "\"" +
                                        joinPath(dllDir_, "Widget.nsi") + "\"";
        const ProgramRun run =
            runAndWait(launcher_, commandLine, kStyleMinimizedFocus, Elevation::AsManifested);
        EXPECT_TRUE(run.started);
        exitCode = run.exitCode;
        return exitCode;
    }
    std::string installer() const { return joinPath(dllDir_, "InstWidget.exe"); }
    std::string installed(const std::string& file) const { return joinPath(installDir_, file); }

    Finished installSilently() { return runAnswering("\"" + installer() + "\" /S"); }
    // As Add/Remove Programs starts it: it runs on from a copy of itself, so
    // that it can delete itself and its folder.
    Finished uninstallSilently() {
        return runAnswering("\"" + installed("UninstWidget.exe") + "\" /S", {}, HandOver::Follow);
    }

    // Whether the installed readme was opened: opening it runs it, and it
    // leaves a mark beside itself. Opening is not waited for, so this waits.
    bool readmeOpened() const {
        const std::string mark = installed("opened.txt");
        for (int waited = 0; waited < 3000; waited += 100) {
            if (test::fileExists(mark)) return true;
            Sleep(100);
        }
        return false;
    }

    static constexpr const char* kReadme = "@echo opened> \"%~dp0opened.txt\"\r\n";
    std::string dllDir_ = test::scratchFolder("nsis-build");
    std::string installDir_ = test::scratchFolder("nsis-target");
    std::string exeDir_ = test::scratchFolder("nsis-build-exe");
    std::string readme_ = joinPath(dllDir_, "Read Me.cmd");
    std::string licence_ = joinPath(dllDir_, "Licence.txt");
    AddinProject project_;
    StdFileSystem files_;
    WinLauncher launcher_;
    NsiScriptWriter writer_{files_, exeDir_, defaultNsiTemplate};
};

TEST_F(NsisInstallerTest, EveryScriptVariantCompiles) {
    struct Case {
        bool readme, licence, r6;
    };
    for (const Case c : {Case{true, true, true}, Case{false, false, true}, Case{true, false, false},
                         Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "readme " << c.readme << " licence " << c.licence << " R6 " << c.r6);
        project_.readmePath = c.readme ? readme_ : "";
        project_.licensePath = c.licence ? licence_ : "";
        project_.r6Category = c.r6;
        DeleteFileA(installer().c_str());
        EXPECT_EQ(writeAndCompile(), 0u);
        EXPECT_TRUE(test::fileExists(installer()));
    }
}

TEST_F(NsisInstallerTest, SilentInstallAndUninstallOfARealAddin) {
    project_.readmePath = readme_;
    project_.licensePath = licence_;
    ASSERT_EQ(writeAndCompile(), 0u);

    const Finished install = installSilently();
    ASSERT_TRUE(install.started);
    EXPECT_EQ(install.exitCode, 0u);
    // Unattended: nothing asked, and the readme stays shut.
    EXPECT_TRUE(install.questions.empty());
    EXPECT_FALSE(readmeOpened());

    const std::string dll = installed("Widget.dll");
    const std::string uninstaller = installed("UninstWidget.exe");
    EXPECT_TRUE(test::fileExists(dll));
    EXPECT_TRUE(test::fileExists(installed("Read Me.cmd")));
    EXPECT_TRUE(test::fileExists(uninstaller));
    const std::string r6 = kInventorR6Category;
    EXPECT_EQ(test::listTree(HKEY_CLASSES_ROOT, kClsidKey),
              (std::vector<std::string>{
                  "Description", "Description|@=Adds \"smart\" parts", "Implemented Categories",
                  "Implemented Categories\\" + r6,
                  "Implemented Categories\\" + r6 + "|@=", "InProcServer32",
                  "InProcServer32|@=" + dll, "InProcServer32|ThreadingModel=Apartment", "ProgID",
                  "ProgID|@=VantrelTest.Addin", "Required Categories", "Required Categories\\" + r6,
                  "Required Categories\\" + r6 + "|@=", "Settings", "Settings|LoadOnStartUp=1",
                  "Settings|SupportedSoftwareVersionGreaterThan=5..", "Settings|Type=Standard",
                  std::string("|@=") + kProduct}));
    EXPECT_EQ(test::listTree(HKEY_CURRENT_USER, kRememberKey),
              std::vector<std::string>{"|@=" + installDir_});
    EXPECT_EQ(test::listTree(HKEY_LOCAL_MACHINE, kUninstallKey),
              (std::vector<std::string>{std::string("|DisplayName=") + kProduct,
                                        "|UninstallString=" + uninstaller}));

    const Finished uninstall = uninstallSilently();
    ASSERT_TRUE(uninstall.started);
    EXPECT_TRUE(uninstall.handedOver);
    EXPECT_EQ(uninstall.exitCode, 0u);
    EXPECT_TRUE(uninstall.questions.empty());
    EXPECT_FALSE(test::fileExists(dll));
    EXPECT_FALSE(test::fileExists(installed("Read Me.cmd")));
    EXPECT_FALSE(test::fileExists(uninstaller));
    EXPECT_EQ(GetFileAttributesA(installDir_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kAddin.progId));
    EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, kRememberKey));
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// The installer registers the releases as the registration file does: the
// last one too, in tags the load check reads.
TEST_F(NsisInstallerTest, TheLastReleaseReachesTheRegistryAsTheRegistrationFileHasIt) {
    project_.firstRelease = "2022";
    project_.lastRelease = "2024";
    ASSERT_EQ(writeAndCompile(), 0u);
    const Finished install = installSilently();
    ASSERT_TRUE(install.started);
    EXPECT_EQ(install.exitCode, 0u);
    const std::string settings = kClsidKey + "\\Settings";
    EXPECT_EQ(
        test::registryText(HKEY_CLASSES_ROOT, settings, "SupportedSoftwareVersionGreaterThan"),
        "25..");
    EXPECT_EQ(test::registryText(HKEY_CLASSES_ROOT, settings, "SupportedSoftwareVersionLessThan"),
              "29..");
    const Finished uninstall = uninstallSilently();
    EXPECT_EQ(uninstall.exitCode, 0u);
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
}

// makensis expands ${define} and $%variable% while compiling, even after $$:
// a description that holds them reaches the registry as typed.
TEST_F(NsisInstallerTest, DefinesAndVariablesInAValueReachTheRegistryAsTyped) {
    const std::string typed =
        "${NSISDIR} ${PRODUCT} ${U+24} $%TEMP% $$ $INSTDIR Costs $5 {x} %y% $";
    project_.description = typed;
    ASSERT_EQ(writeAndCompile(), 0u);
    const Finished install = installSilently();
    ASSERT_TRUE(install.started);
    EXPECT_EQ(install.exitCode, 0u);
    const std::vector<std::string> classKey = test::listTree(HKEY_CLASSES_ROOT, kClsidKey);
    EXPECT_NE(std::find(classKey.begin(), classKey.end(), "Description|@=" + typed), classKey.end())
        << ::testing::PrintToString(classKey);
    EXPECT_EQ(uninstallSilently().exitCode, 0u);
}

// The class key goes with everything the installer wrote under it, whatever
// the DLL's own unregistration does; the rest of the registry is left alone.
TEST_F(NsisInstallerTest, UninstallTakesTheClassAwayEvenWhenTheDllDoesNot) {
    ASSERT_EQ(writeAndCompile(), 0u);
    struct Case {
        const char* what;
        std::function<void()> beforeUninstall;
        bool progIdStays;  // the DLL's own key, unknown to the uninstaller
        std::vector<std::string> productKeyLeft;
    };
    const Case cases[] = {
        {"the DLL is gone already",
         [&] { DeleteFileA(installed("Widget.dll").c_str()); },
         true,
         {}},
        {"the DLL's unregistration leaves the class (it removes another one)",
         [&] {
             test::writeFile(installed("Widget.dll"),
                             test::readFile(test::binaryPath("tests/tools/badaddin.dll")));
         },
         true,
         {}},
        {"other software keeps a value under the product's key",
         [&] {
             HKEY key;
             ASSERT_EQ(
                 RegOpenKeyExA(HKEY_CURRENT_USER, kRememberKey.c_str(), 0, KEY_SET_VALUE, &key),
                 ERROR_SUCCESS);
             RegSetValueExA(key, "Theme", 0, REG_SZ, reinterpret_cast<const BYTE*>("dark"), 5);
             RegCloseKey(key);
         },
         false,
         {"|Theme=dark"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cleanRegistry();
        ASSERT_EQ(installSilently().exitCode, 0u);
        ASSERT_TRUE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey + "\\Settings"));
        c.beforeUninstall();

        const Finished uninstall = uninstallSilently();
        EXPECT_EQ(uninstall.exitCode, 0u);
        EXPECT_TRUE(uninstall.questions.empty());
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
        EXPECT_EQ(test::keyExists(HKEY_CLASSES_ROOT, kAddin.progId), c.progIdStays);
        EXPECT_EQ(test::listTree(HKEY_CURRENT_USER, kRememberKey), c.productKeyLeft);
        EXPECT_EQ(test::keyExists(HKEY_CURRENT_USER, kRememberKey), !c.productKeyLeft.empty());
        EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_FALSE(test::fileExists(installed("Widget.dll")));
        EXPECT_FALSE(test::fileExists(installed("UninstWidget.exe")));
    }
}

// A DLL that cannot register fails the install loudly, silent or not, and
// writes no add-in entries; what was copied stays for a look, and its
// uninstaller removes it.
TEST_F(NsisInstallerTest, AnAddinThatCannotRegisterFailsTheInstall) {
    useAddin(kBadAddin);
    project_.readmePath = readme_;
    ASSERT_EQ(writeAndCompile(), 0u);
    const std::string message = "The add-in could not be registered:\r\n" + installed("Widget.dll");
    struct Case {
        const char* what;
        const char* options;
        Presses presses;
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {"silent", " /S", {}, {}},
        {"through its pages", "", {IDOK, IDOK, IDCANCEL}, {message}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cleanRegistry();
        const Finished install = runAnswering("\"" + installer() + "\"" + c.options, c.presses);
        ASSERT_TRUE(install.started);
        EXPECT_EQ(install.exitCode, kExitNotRegistered);
        EXPECT_EQ(install.questions, c.questions);
        EXPECT_FALSE(readmeOpened());
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kBadAddin.clsidKey()));
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kBadAddin.progId));
        EXPECT_TRUE(test::fileExists(installed("Widget.dll")));
        EXPECT_TRUE(test::fileExists(installed("UninstWidget.exe")));
        EXPECT_TRUE(test::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));

        const Finished uninstall = uninstallSilently();
        EXPECT_EQ(uninstall.exitCode, 0u);
        EXPECT_TRUE(uninstall.questions.empty());
        EXPECT_EQ(GetFileAttributesA(installDir_.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kBadAddin.clsidKey()));
        EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, kRememberKey));
        EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    }
}

// /D= names the folder: last on the line and unquoted, spaces and all. The
// uninstaller then works there.
TEST_F(NsisInstallerTest, TheCommandLineChoosesTheInstallFolder) {
    ASSERT_EQ(writeAndCompile(), 0u);
    installDir_ = joinPath(test::scratchFolder("nsis-chosen"), "Chosen Place");
    const Finished install = runAnswering("\"" + installer() + "\" /S /D=" + installDir_);
    EXPECT_EQ(install.exitCode, 0u);
    EXPECT_TRUE(test::fileExists(installed("Widget.dll")));
    EXPECT_EQ(test::listTree(HKEY_CURRENT_USER, kRememberKey),
              std::vector<std::string>{"|@=" + installDir_});

    EXPECT_EQ(uninstallSilently().exitCode, 0u);
    EXPECT_EQ(GetFileAttributesA(installDir_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
}

// Cancel on the first page: the installer says so in its exit code and
// leaves nothing.
TEST_F(NsisInstallerTest, ACancelledInstallExitsWithItsOwnCode) {
    ASSERT_EQ(writeAndCompile(), 0u);
    const Finished install = runAnswering("\"" + installer() + "\"", {IDNO, IDCANCEL, IDCANCEL});
    ASSERT_TRUE(install.started);
    EXPECT_EQ(install.exitCode, kExitCancelled);
    EXPECT_FALSE(test::fileExists(installed("Widget.dll")));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, kRememberKey));
}

}  // namespace
}  // namespace vantrel
