// The whole road in the real window with real programs: the DLL through the
// real open-file dialog, registration by regsvr32, the registration files
// merged by regedit, an installer compiled by NSIS and run silently.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cctype>

#include "app/MainWindow.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::okBox;
using test::yesNoBox;

constexpr const char* kProgId = "VantrelTest.Addin";
constexpr const char* kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
constexpr const char* kClsidKey = "CLSID\\{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
constexpr const char* kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gizmo";
constexpr const char* kProductKey = "Software\\Gizmo Product";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// view: 0 for the test's own, or KEY_WOW64_32KEY / KEY_WOW64_64KEY.
std::string readText(HKEY root, const std::string& key, const char* name = nullptr,
                     REGSAM view = 0) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return "<missing>";
    char buffer[2048] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG r =
        RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    return r == ERROR_SUCCESS && type == REG_SZ ? buffer : "<missing>";
}

// The test add-in is built for the tests' machine: its keys belong in that
// machine's registry view, and the other one must stay clean.
#ifdef _WIN64
constexpr REGSAM kAddinView = KEY_WOW64_64KEY;
constexpr REGSAM kOtherView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kAddinView = KEY_WOW64_32KEY;
constexpr REGSAM kOtherView = KEY_WOW64_64KEY;
#endif
const std::string kMachineClsidKey = std::string("Software\\Classes\\") + kClsidKey;

// Where the installer of the add-in's machine puts $PROGRAMFILES.
std::string programFiles() {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path);
    return path;
}

// Whether this Windows has two registry views (a 32-bit test on 64-bit Windows).
bool twoViews() {
#ifdef _WIN64
    return true;
#else
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

void removeAddinKeys() {
    test::deleteTree(HKEY_CLASSES_ROOT, kProgId);
    test::deleteTree(HKEY_CLASSES_ROOT, kClsidKey);
}

// The first visible edit: the name box (the folder and type lists have none).
BOOL CALLBACK findNameBox(HWND child, LPARAM lp) {
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0 && IsWindowVisible(child) && !*reinterpret_cast<HWND*>(lp))
        *reinterpret_cast<HWND*>(lp) = child;
    return TRUE;
}

// Types the path into the open-file dialog's name box and presses Open.
void answerOpenDialog(HWND dialog, const std::string& path) {
    Sleep(300);  // let the dialog fill itself
    HWND name = nullptr;
    EnumChildWindows(dialog, findNameBox, reinterpret_cast<LPARAM>(&name));
    if (!name) {
        ADD_FAILURE() << "no file name box in the open-file dialog";
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        oldCwd = cwd;
        ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
        removeAddinKeys();

        folder = test::scratchFolder("app-road");
        exeFolder = test::scratchFolder("app-road-exe");  // no template files there
        dll = test::joinPath(folder, "Gizmo.dll");
        test::writeFile(dll, test::readFile(test::binaryPath("tests/tools/testaddin.dll")));
        target = test::joinPath(programFiles(), "Vantrel Road Gizmo");
    }
    void TearDown() override {
        if (window && IsWindow(main)) test::click(window->button(Action::Cancel));
        EXPECT_TRUE(test::pumpUntil([&] { return app.ended; }, 5000));
        removeAddinKeys();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kProductKey);
        // What an uninstall that did not run would leave.
        DeleteFileA(test::joinPath(target, "Gizmo.dll").c_str());
        DeleteFileA(test::joinPath(target, "UninstGizmo.exe").c_str());
        RemoveDirectoryA(target.c_str());
        SetCurrentDirectoryA(oldCwd.c_str());
    }

    test::AppServices app;
    WinFileDialog realDialog;
    MainWindow* window = nullptr;
    HWND main = nullptr;
    test::NsisEntry nsisBefore;  // put back when the test ends
    std::string oldCwd, folder, exeFolder, dll, target;
};

TEST_F(Road, FromTheDllToAnInstalledAddin) {
    window =
        MainWindow::create(app.services(app.winRegistry, app.winLauncher, realDialog, exeFolder));
    ASSERT_NE(window, nullptr);
    main = window->hwnd();
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    const AddinProject& p = window->project();

    // 1. The DLL, chosen in the real dialog; not registered yet, so the
    //    window offers regsvr32 and then finds the class.
    app.prompt.answer({Answer::Yes});
    {
        test::WindowWatcher watcher("Select Inventor Addin Dll", "#32770",
                                    [&](HWND d) { answerOpenDialog(d, dll); });
        test::click(window->button(Action::BrowseDll));
        ASSERT_TRUE(watcher.found());
    }
    EXPECT_EQ(lower(p.dllPath), lower(dll));
    EXPECT_EQ(test::windowText(window->field(&AddinProject::className)), kProgId);
    EXPECT_EQ(test::windowText(window->field(&AddinProject::clsid)), kClsid);
    EXPECT_EQ(lower(test::windowText(window->field(&AddinProject::serverPath))), lower(dll));
    EXPECT_EQ(test::windowText(window->field(&AddinProject::installerName)), "InstGizmo.exe");
    EXPECT_EQ(lower(test::windowText(window->field(&AddinProject::regFilePath))),
              lower(test::joinPath(folder, "Reg-Gizmo.reg")));
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));

    // 2. The add-in's details.
    test::type(window->field(&AddinProject::menuName), "Gizmo");
    test::type(window->field(&AddinProject::description), "Gizmo tools");
    test::type(window->field(&AddinProject::installDir), "$PROGRAMFILES\\Vantrel Road Gizmo");
    test::type(window->field(&AddinProject::productName), "Gizmo Product");

    // Text the files cannot hold as typed is refused, naming the field, and
    // nothing is written: a character the code page lacks (typed in UTF-16;
    // in an installer's name too, whose '?' is no file name's), a backslash
    // in the add-in's name.
    const struct {
        std::string AddinProject::*member;
        const wchar_t* text;
        const wchar_t* restored;
        std::string said;
    } refused[] = {
        {&AddinProject::menuName, L"Gizmo \x03A9", L"Gizmo",
         std::string("Add-in Manager Menu: ") + kMsgOutsideCodePage},
        {&AddinProject::installerName, L"Inst\x03A9.exe", L"InstGizmo.exe",
         std::string("Install exe: ") + kMsgOutsideCodePage},
        {&AddinProject::menuName, L"Tools\\Gizmo", L"Gizmo",
         std::string("Add-in Manager Menu: ") + kMsgBackslashInName},
    };
    for (const auto& r : refused) {
        SetWindowTextW(window->field(r.member), r.text);
        test::click(window->button(Action::BuildScript));
        ASSERT_FALSE(app.prompt.asked.empty());
        EXPECT_EQ(app.prompt.asked.back(), test::okBox(r.said));
        EXPECT_FALSE(test::fileExists(test::joinPath(folder, "Reg-Gizmo.reg")));
        SetWindowTextW(window->field(r.member), r.restored);
    }

    // 3. Build Script, merged into the registry by regedit.
    app.prompt.answer({Answer::Yes});
    test::click(window->button(Action::BuildScript));
    const std::string settings = std::string(kClsidKey) + "\\Settings";
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            return readText(HKEY_CLASSES_ROOT, settings, "SupportedSoftwareVersionGreaterThan") ==
                   "5";
        },
        20000))
        << "regedit did not merge the registration file";
    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\Description"), "Gizmo tools");
    // regedit of the add-in's machine: its keys sit in the add-in's view.
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kMachineClsidKey + "\\Description", nullptr, kAddinView),
              "Gizmo tools");
    if (twoViews()) {
        EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kMachineClsidKey, kOtherView));
    }
    EXPECT_TRUE(test::fileExists(test::joinPath(folder, "UnReg-Gizmo.reg")));
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::CreateInstaller)));

    // 4. Create Installer, compiled by NSIS; the test runs it itself, silently.
    app.prompt.answer({Answer::No, Answer::No});
    test::click(window->button(Action::CreateInstaller));
    const std::string installer = test::joinPath(folder, "InstGizmo.exe");
    ASSERT_TRUE(test::fileExists(installer));

    const std::vector<Asked> expected = {
        yesNoBox("DLL not found\r\nDo you want to register the Dll?", "Add to Registry"),
        okBox(std::string("Add-in Manager Menu: ") + kMsgOutsideCodePage),
        okBox(std::string("Install exe: ") + kMsgOutsideCodePage),
        okBox(std::string("Add-in Manager Menu: ") + kMsgBackslashInName),
        okBox("Not Found or Empty file: " + exeFolder +
                  "\\AddInTemplate.Reg\r\nusing built in default",
              "Vantrel", Icon::Critical),
        yesNoBox("Add to Registry?", "Add to Registry"),
        okBox("Not Found or Empty file: " + exeFolder +
                  "\\InventorAddinTemplate.nsi\r\nusing built in default",
              "Vantrel", Icon::Critical),
        okBox("Script Created Successfully"),
        yesNoBox("Do you want to launch the NSI Script Editor?", "Launch NSI Script"),
        yesNoBox("Script Created Successfully, do you want to run it?"),
    };
    EXPECT_EQ(app.prompt.asked, expected);
    EXPECT_EQ(app.prompt.unusedAnswers(), 0u);

    removeAddinKeys();  // what follows must come from the installer
    unsigned long exitCode = 1;
    {
        const ProgramRun run =
            runAndWait(app.winLauncher, "\"" + installer + "\" /S", 1, Elevation::AsManifested);
        ASSERT_TRUE(run.started);
        exitCode = run.exitCode;
    }
    EXPECT_EQ(exitCode, 0u);
    const std::string installedDll = test::joinPath(target, "Gizmo.dll");
    EXPECT_TRUE(test::fileExists(installedDll));
    EXPECT_EQ(lower(readText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InProcServer32")),
              lower(installedDll));
    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, kClsidKey), "Gizmo");
    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\Description"), "Gizmo tools");
    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, settings, "SupportedSoftwareVersionGreaterThan"), "5..");
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Gizmo Product");
    // An installer of the add-in's machine: where that machine's Inventor looks.
    EXPECT_EQ(lower(readText(HKEY_LOCAL_MACHINE, kMachineClsidKey + "\\InProcServer32", nullptr,
                             kAddinView)),
              lower(installedDll));
    if (twoViews()) {
        EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kMachineClsidKey, kOtherView));
    }

    // 5. The uninstaller takes the files and the class away again.
    const std::string uninstaller = test::joinPath(target, "UninstGizmo.exe");
    {
        const ProgramRun run = runAndWait(
            app.winLauncher, "\"" + uninstaller + "\" /S _?=" + target, 1, Elevation::AsManifested);
        ASSERT_TRUE(run.started);
        exitCode = run.exitCode;
    }
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(test::fileExists(installedDll));
    EXPECT_FALSE(test::keyExists(HKEY_LOCAL_MACHINE, kMachineClsidKey, kAddinView));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kProgId));
}

}  // namespace
}  // namespace vantrel
