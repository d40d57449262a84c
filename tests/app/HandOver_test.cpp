// The add-in set up once: the real window builds and writes the project file,
// a new window started with the DLL on its command line has every value
// back, a drop picks a DLL as the button does, a DLL without a project file
// starts from its version resource, and the console program replays the
// window's project file to the same bytes.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

#include "app/MainWindow.h"
#include "project/ProjectFile.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::okBox;
using test::yesNoBox;

struct AddinKind {
    const char* name;
    const char* fixture;  // in the build tree
    const char* progId;
    const char* clsidKey;
    bool dotNet;
    // The fixture of a further build of the same class, for 2025 and later;
    // such an add-in declares its class itself and is not registered.
    const char* laterBuild = nullptr;
};

const AddinKind kNative{"native", "tests/tools/testaddin.dll", "VantrelTest.Addin",
                        "CLSID\\{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}", false};
const AddinKind kDotNet{".NET", "tests/dotnet/DotNetAddin-anycpu.dll", "VantrelTest.DotNetAddin",
                        "CLSID\\{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}", true};
const AddinKind kBuilds{"two builds",
                        "tests/netaddins/AddinNet48.dll",
                        "VantrelTest.Net48Addin",
                        "CLSID\\{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}",
                        true,
                        "tests/netaddins/AddinNet8Twin.dll"};

void removeKeys() {
    for (const AddinKind* kind : {&kNative, &kDotNet, &kBuilds}) {
        test::deleteTree(HKEY_CLASSES_ROOT, kind->progId);
        test::deleteTree(HKEY_CLASSES_ROOT, kind->clsidKey);
    }
}

// Runs a program with its standard output going to a file; its exit code.
DWORD runProcess(const std::string& commandLine, const std::string& outPath) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &si, &pi);
    CloseHandle(out);
    if (!started) return 0xFFFFFFFF;
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        oldCwd = cwd;
        removeKeys();
        ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
        // A blank and a character of the ANSI code page in the folder.
        folder = test::scratchFolder("hand-over") + "\\Add-in \xE9t\xE9";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        exeFolder = test::scratchFolder("hand-over-exe");  // no template files there
    }
    void TearDown() override {
        closeWindow();
        removeKeys();
        SetCurrentDirectoryA(oldCwd.c_str());
    }

    std::string at(const std::string& name) const { return folder + "\\" + name; }
    std::string copyFixture(const char* fixture, const std::string& name) {
        const std::string path = at(name);
        EXPECT_TRUE(CopyFileA(test::binaryPath(fixture).c_str(), path.c_str(), FALSE));
        return path;
    }

    // A new window of a new run of the program, shown as main.cpp shows it.
    MainWindow* start(std::vector<std::string> handedOver = {}) {
        closeWindow();
        app = std::make_unique<test::AppServices>();
        window = MainWindow::create(app->services(exeFolder), std::move(handedOver));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        ShowWindow(window->hwnd(), SW_SHOWNORMAL);
        UpdateWindow(window->hwnd());
        return window;
    }
    void closeWindow() {
        if (!app) return;
        if (window && window->hwnd() && IsWindow(window->hwnd()))
            test::click(window->button(Action::Cancel));
        EXPECT_TRUE(test::pumpUntil([&] { return app->ended; }, 5000));
        window = nullptr;
    }
    // Waits until the pick that a hand-over or drop started has found its class.
    bool picked(const std::string& dll) {
        return test::pumpUntil(
            [&] { return window->project().dllPath == dll && !window->project().clsid.empty(); },
            20000);
    }
    // The pick runs whole inside the message that started it.
    bool settled(const std::string& dll) {
        return test::pumpUntil([&] { return window->project().dllPath == dll; }, 20000);
    }

    std::unique_ptr<test::AppServices> app;
    MainWindow* window = nullptr;
    test::NsisEntry nsisBefore;
    std::string oldCwd, folder, exeFolder;
};

// Every value of steps 2 and 3 and the built files' names, typed into the window.
void typeEverything(MainWindow* w, const std::string& folder) {
    test::type(w->field(&AddinProject::menuName), "Gizmo = \"tools\"; [beta]");
    test::type(w->field(&AddinProject::description), "  Gizmo tools \xE9 \\ $5  ");
    test::type(w->field(&AddinProject::firstRelease), "2022");
    test::click(w->checkBox(&AddinProject::r6Category));
    test::type(w->field(&AddinProject::installDir), "$PROGRAMFILES\\Gizmo \xE9");
    test::type(w->field(&AddinProject::productName), "\"Gizmo\" Product");
    test::type(w->field(&AddinProject::productVersion), "3.1.4");
    test::type(w->field(&AddinProject::installerName), "Setup Gizmo.exe");
    test::type(w->field(&AddinProject::uninstallerName), "Remove Gizmo.exe");
    test::type(w->field(&AddinProject::regFilePath), folder + "\\reg\\Register Gizmo.reg");
    test::type(w->field(&AddinProject::unregFilePath), folder + "\\reg\\Unregister Gizmo.reg");
}

TEST_F(HandOver, ValuesComeBackWithTheDllOnTheCommandLineAndTheConsoleReplaysThem) {
    for (const AddinKind* kind : {&kNative, &kDotNet, &kBuilds}) {
        SCOPED_TRACE(kind->name);
        removeKeys();
        DeleteFileA(at("Gizmo.vantrel").c_str());  // the last kind's
        const std::string dll = copyFixture(kind->fixture, "Gizmo.dll");
        ASSERT_TRUE(CreateDirectoryA(at("reg").c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        test::writeFile(at("Read Me.txt"), "read me\r\n");
        const std::string licence =
            test::joinPath(test::scratchFolder("hand-over-licence"), "Licence.txt");
        test::writeFile(licence, "licence\r\n");
        if (kind->dotNet && !kind->laterBuild) {
            const std::string regasm = "\"" + test::binaryPath("tests/tools/regasm_standin.exe") +
                                       "\" /codebase \"" + dll + "\"";
            ASSERT_EQ(runProcess(regasm, at("regasm.txt")), 0u);
        }

        // 1. The first run: picked with the button, every value typed, built.
        ASSERT_TRUE(start());
        if (!kind->dotNet) app->prompt.answer({Answer::Yes});  // register with regsvr32
        app->dialog.replies.push_back({dll, nullptr});
        test::click(window->button(Action::BrowseDll));
        ASSERT_TRUE(picked(dll));
        typeEverything(window, folder);
        // The last release, and a further build for the later ones, on the sheet.
        const std::string later = at("later\\Gizmo.dll");
        if (kind->laterBuild) {
            ASSERT_TRUE(CreateDirectoryA(at("later").c_str(), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS);
            copyFixture(kind->laterBuild, "later\\Gizmo.dll");
        }
        ASSERT_TRUE(test::useSettings(*window, [&](HWND sheet) {
            test::type(test::settingsControl(sheet, SettingsPage::Releases, kIdLastRelease),
                       "2024");
            if (kind->laterBuild) {
                test::type(test::settingsControl(sheet, SettingsPage::Releases, kIdBuildReleases),
                           "2025-");
                test::type(test::settingsControl(sheet, SettingsPage::Releases, kIdBuildDll),
                           later);
                test::click(test::settingsControl(sheet, SettingsPage::Releases, kIdBuildAdd));
            }
            test::pressOk(sheet);
        }));
        app->dialog.replies.push_back({at("Read Me.txt"), nullptr});
        test::click(window->browseButton(&AddinProject::readmePath));
        app->dialog.replies.push_back({licence, nullptr});
        test::click(window->browseButton(&AddinProject::licensePath));
        if (!kind->laterBuild)
            app->prompt.answer({Answer::No});  // no merge: it is declared, not registered
        test::click(window->button(Action::BuildScript));
        app->prompt.answer({Answer::Yes});  // to the editor, not the compiler
        test::click(window->button(Action::CreateInstaller));
        EXPECT_EQ(app->prompt.unusedAnswers(), 0u);
        const AddinProject built = window->project();
        EXPECT_FALSE(built.r6Category);

        const std::string projectFile = at("Gizmo.vantrel");
        const std::string saved = test::readFile(projectFile);
        EXPECT_NE(saved.find("\r\nReadme=Read Me.txt\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\r\nRegFile=reg\\Register Gizmo.reg\r\n"), std::string::npos)
            << saved;
        EXPECT_NE(saved.find("\r\nLicence=" + licence + "\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\r\nDescription=\"  Gizmo tools \xE9 \\ $5  \"\r\n"),
                  std::string::npos)
            << saved;
        EXPECT_EQ(saved.find(kind->progId), std::string::npos);
        EXPECT_NE(saved.find("\r\nFirstRelease=2022\r\nLastRelease=2024\r\n"), std::string::npos)
            << saved;
        if (kind->laterBuild) {
            EXPECT_NE(saved.find("\r\nBuild=2025-=later\\Gizmo.dll\r\n"), std::string::npos)
                << saved;
        }
        const std::string manifestName = "Autodesk.Gizmo.Inventor.addin";
        const std::vector<std::string> outputs = {
            built.regFilePath, built.unregFilePath, at("Gizmo.nsi"),
            kind->dotNet ? at(manifestName) : std::string(),
            kind->laterBuild ? at("later\\" + manifestName) : std::string()};
        std::vector<std::string> windowBytes;
        for (const std::string& file : outputs) {
            windowBytes.push_back(file.empty() ? "" : test::readFile(file));
            if (!file.empty()) {
                EXPECT_FALSE(windowBytes.back().empty()) << file;
            }
        }

        // 2. The second run, handed the DLL by Explorer, relative to the current folder.
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
        ASSERT_TRUE(start({"Gizmo.dll"}));
        ASSERT_TRUE(picked(dll));
        const AddinProject& again = window->project();
        for (const AddinField& key : projectKeys())
            EXPECT_TRUE(sameValue(key, again, built)) << key.key;
        EXPECT_EQ(again.clsid, built.clsid);
        EXPECT_EQ(test::windowText(window->field(&AddinProject::description)), built.description);
        EXPECT_EQ(SendMessageA(window->checkBox(&AddinProject::r6Category), BM_GETCHECK, 0, 0),
                  BST_UNCHECKED);
        EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));
        EXPECT_TRUE(app->prompt.asked.empty() ||
                    app->prompt.asked.front().text.find("project file") == std::string::npos);
        SetCurrentDirectoryA(oldCwd.c_str());
        closeWindow();

        // 3. The console, given only the DLL, reads the file and writes the same bytes.
        for (const std::string& file : outputs)
            if (!file.empty()) DeleteFileA(file.c_str());
        const std::string console = "\"" + test::binaryPath(VANTRELC_EXE) + "\" --dll \"" + dll +
                                    "\" --write-reg --write-script";
        const std::string consoleOut = at("console.txt");
        EXPECT_EQ(runProcess(console, consoleOut), 0u) << test::readFile(consoleOut);
        std::string printed = test::readFile(consoleOut);
        printed.erase(std::remove(printed.begin(), printed.end(), '\r'), printed.end());
        EXPECT_NE(printed.find("Read " + projectFile + "\n"), std::string::npos) << printed;
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (!outputs[i].empty()) {
                EXPECT_EQ(test::readFile(outputs[i]), windowBytes[i]) << outputs[i];
            }
        EXPECT_EQ(test::readFile(projectFile), saved);  // read, not written
        removeKeys();
    }
}

TEST_F(HandOver, ADropPicksTheDllAndAnotherStartsFromItsVersionResource) {
    const std::string gizmo = copyFixture("tests/tools/testaddin.dll", "Gizmo.dll");
    const std::string sprocket = copyFixture("tests/tools/versionaddin.dll", "Sprocket.dll");
    test::writeFile(
        at("Gizmo.vantrel"),
        "[Vantrel]\r\nFormat=1\r\nProductName=Gizmo Product\r\nProductVersion=3.0.0\r\n");
    test::writeFile(at("Notes.txt"), "notes");
    ASSERT_TRUE(start());

    // Gizmo, dropped: its project file's values (registered first).
    app->prompt.answer({Answer::Yes});
    test::dropFiles(window->hwnd(), {gizmo});
    ASSERT_TRUE(picked(gizmo));
    EXPECT_EQ(window->project().productName, "Gizmo Product");
    EXPECT_EQ(window->project().productVersion, "3.0.0");
    EXPECT_EQ(window->project().regFilePath, at("Reg-Gizmo.reg"));
    test::type(window->field(&AddinProject::menuName), "Typed");

    // Refused drops change nothing.
    const std::size_t before = app->prompt.asked.size();
    test::dropFiles(window->hwnd(), {gizmo, sprocket});
    test::dropFiles(window->hwnd(), {at("Notes.txt")});
    test::dropFiles(window->hwnd(), {at("Gone.dll")});
    ASSERT_TRUE(test::pumpUntil([&] { return app->prompt.asked.size() == before + 3; }));
    const std::vector<Asked> refusals(app->prompt.asked.begin() + before, app->prompt.asked.end());
    const std::vector<Asked> expected = {
        okBox("Vantrel takes one add-in DLL at a time."),
        okBox("This is not a DLL:\r\n" + at("Notes.txt")),
        okBox("There is no such file:\r\n" + at("Gone.dll")),
    };
    EXPECT_EQ(refusals, expected);
    EXPECT_EQ(window->project().dllPath, gizmo);
    EXPECT_EQ(window->project().productName, "Gizmo Product");

    // Sprocket has no project file: Gizmo's values go, its version resource
    // fills what is left at the starting values, and the typed name stays.
    app->prompt.answer({Answer::No});  // not registered, and stays so
    test::dropFiles(window->hwnd(), {sprocket});
    ASSERT_TRUE(settled(sprocket));
    const AddinProject& p = window->project();
    EXPECT_EQ(p.productName, "Sprocket Suite");
    EXPECT_EQ(p.productVersion, "2.3.4");
    EXPECT_EQ(p.description, "Sprocket tools for Inventor");
    EXPECT_EQ(p.menuName, "Typed");
    EXPECT_EQ(p.regFilePath, at("Reg-Sprocket.reg"));
    EXPECT_EQ(test::windowText(window->field(&AddinProject::productName)), "Sprocket Suite");
    EXPECT_EQ(app->prompt.unusedAnswers(), 0u);
}

// Notepad's "Unicode": the values reach the fields in the code page and the
// manifest as the same characters, and the build writes the file back as
// UTF-16. Then a copy of the DLL cut in half is refused at the pick.
TEST_F(HandOver, AUnicodeProjectFileStaysUnicodeAndADllCutShortIsRefused) {
    // A .NET add-in: its class comes from the DLL itself, with nothing registered.
    const std::string dll = copyFixture("tests/netaddins/AddinProgId.dll", "Gizmo.dll");
    const std::string latin1 =
        "[Vantrel]\r\nFormat=1\r\nMenuName=Gr\xF6\xDF"
        "e\r\nDescription=Tools\r\n"
        "InstallDir=C:\\Gizmo\r\nProductName=Gizmo\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : latin1) utf16 += std::string{c, '\0'};
    test::writeFile(at("Gizmo.vantrel"), utf16);
    ASSERT_TRUE(start({dll}));
    ASSERT_TRUE(picked(dll));
    EXPECT_EQ(test::windowText(window->field(&AddinProject::menuName)),
              "Gr\xF6\xDF"
              "e");
    test::click(window->button(Action::BuildScript));
    EXPECT_EQ(app->prompt.unusedAnswers(), 0u);
    const std::string saved = test::readFile(at("Gizmo.vantrel"));
    // Written back as UTF-16, its lines where they stood: no comment put above them.
    EXPECT_EQ(saved.rfind(std::string("\xFF\xFE[\0", 4), 0), 0u);
    const std::string menu =
        "MenuName=Gr\xF6\xDF"
        "e\r\n";
    std::string menu16;
    for (char c : menu) menu16 += std::string{c, '\0'};
    EXPECT_NE(saved.find(menu16), std::string::npos);
    EXPECT_NE(test::readFile(at("Autodesk.Gizmo.Inventor.addin"))
                  .find(">Gr\xC3\xB6\xC3\x9F"
                        "e<"),
              std::string::npos);

    const std::string whole = test::readFile(dll);
    const std::string cut = at("Cut.dll");
    test::writeFile(cut, whole.substr(0, whole.size() / 2));
    const std::size_t before = app->prompt.asked.size();
    test::dropFiles(window->hwnd(), {cut});
    ASSERT_TRUE(test::pumpUntil([&] { return app->prompt.asked.size() == before + 1; }));
    EXPECT_EQ(app->prompt.asked.back(),
              okBox(cut + " is not an add-in: the file is damaged (its section .text runs past the "
                          "end of the file)."));
    EXPECT_EQ(window->project().dllPath, cut);
    EXPECT_EQ(window->project().clsid, "");
    EXPECT_EQ(test::windowText(window->field(&AddinProject::clsid)), "");
}

// A later version's project file: its own key is told at the pick and
// stays in the file the build writes back.
TEST_F(HandOver, ALaterVersionsKeysAreToldAtThePickAndKeptByTheBuild) {
    const std::string dll = copyFixture("tests/netaddins/AddinProgId.dll", "Gizmo.dll");
    test::writeFile(at("Gizmo.vantrel"),
                    "[Vantrel]\r\nFormat=2\r\nMenuName=Gizmo\r\nDescription=Tools\r\n"
                    "InstallDir=C:\\Gizmo\r\nProductName=Gizmo\r\nAuthor=Ann\r\n");
    ASSERT_TRUE(start({dll}));
    ASSERT_TRUE(settled(dll));
    ASSERT_FALSE(app->prompt.asked.empty());
    EXPECT_EQ(app->prompt.asked.front(),
              okBox("The add-in's project file was written by a later version of Vantrel:\r\n" +
                    at("Gizmo.vantrel") +
                    "\r\nline 7: Author is a value of a later version of Vantrel; it has no effect "
                    "here and stays in the file."));
    EXPECT_EQ(test::windowText(window->field(&AddinProject::menuName)), "Gizmo");
    test::click(window->button(Action::BuildScript));
    EXPECT_EQ(app->prompt.unusedAnswers(), 0u);
    const std::string saved = test::readFile(at("Gizmo.vantrel"));
    EXPECT_NE(saved.find("\r\nAuthor=Ann\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nMenuName=Gizmo\r\n"), std::string::npos) << saved;
}

// Build Script writes nothing when an output would land on an input or on
// another output, or when a path from the project file leaves the DLL's folder.
TEST_F(HandOver, BuildScriptRefusesOutputsOnInputsAndWritesNothing) {
    const std::string dll = copyFixture("tests/tools/ManifestAddin.dll", "ManifestAddin.dll");
    const std::string precious = at("..\\precious.txt");
    test::writeFile(precious, "precious");
    test::writeFile(
        at("ManifestAddin.vantrel"),
        "[Vantrel]\r\nFormat=1\r\nMenuName=Gizmo\r\nDescription=Tools\r\n"
        "InstallDir=$PROGRAMFILES\\Gizmo\r\nProductName=Gizmo\r\nRegFile=..\\precious.txt\r\n");
    ASSERT_TRUE(start({dll}));
    ASSERT_TRUE(picked(dll));
    const auto refusal = [&](const std::string& sentence) {
        app->prompt.asked.clear();
        test::click(window->button(Action::BuildScript));
        EXPECT_EQ(app->prompt.asked, std::vector<test::Asked>{okBox(sentence)});
    };
    refusal("Cannot write " + precious +
            " as the registration file (RegFileName): a path from a "
            "project file stays inside the DLL's folder " +
            folder + "\\.");
    test::type(window->field(&AddinProject::regFilePath), dll);
    refusal("Cannot write " + dll +
            " as the registration file (RegFileName): it is the add-in DLL.");
    test::type(window->field(&AddinProject::regFilePath), at("Gizmo.reg"));
    test::type(window->field(&AddinProject::unregFilePath), at("GIZMO.REG"));
    refusal("Cannot write " + at("GIZMO.REG") +
            " as the unregistration file (UnRegFileName): the registration file (RegFileName) is "
            "written there too.");
    EXPECT_EQ(test::readFile(precious), "precious");
    EXPECT_EQ(test::readFile(dll),
              test::readFile(test::binaryPath("tests/tools/ManifestAddin.dll")));
    for (const char* name :
         {"Gizmo.reg", "UnReg-ManifestAddin.reg", "Autodesk.ManifestAddin.Inventor.addin"})
        EXPECT_EQ(GetFileAttributesA(at(name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_FALSE(IsWindowEnabled(window->button(Action::CreateInstaller)));
}

// A folder where the project file belongs is told at the pick.
TEST_F(HandOver, AProjectFileThatIsAFolderIsToldAtThePick) {
    const std::string dll = copyFixture("tests/tools/ManifestAddin.dll", "ManifestAddin.dll");
    ASSERT_TRUE(CreateDirectoryA(at("ManifestAddin.vantrel").c_str(), nullptr));
    ASSERT_TRUE(start({dll}));
    ASSERT_TRUE(picked(dll));
    ASSERT_FALSE(app->prompt.asked.empty());
    EXPECT_EQ(
        app->prompt.asked.front(),
        okBox("The add-in's project file could not be read:\r\n" + at("ManifestAddin.vantrel") +
              "\r\nit is a folder\r\n\r\n"
              "The usual values are used; the file is left as it is until the next build."));

    // The build then says why the file could not be written, in the system's words.
    test::type(window->field(&AddinProject::menuName), "Gizmo");
    test::type(window->field(&AddinProject::description), "Tools");
    test::type(window->field(&AddinProject::installDir), "$PROGRAMFILES\\Gizmo");
    test::type(window->field(&AddinProject::productName), "Gizmo");
    app->prompt.asked.clear();
    test::click(window->button(Action::BuildScript));
    ASSERT_FALSE(app->prompt.asked.empty());
    const std::string told = app->prompt.asked.back().text;
    const std::string head = "The add-in's project file could not be written:\r\n" +
                             at("ManifestAddin.vantrel") + "\r\n";
    EXPECT_EQ(told.substr(0, head.size()), head) << told;
    EXPECT_GT(told.size(), head.size()) << told;
}

TEST_F(HandOver, ADamagedProjectFileIsNamedAndLeftAlone) {
    const std::string dll = copyFixture("tests/tools/versionaddin.dll", "Sprocket.dll");
    const std::string damaged =
        "[Vantrel]\r\nFormat=1\r\nProductName=Mine\r\nR6Category=perhaps\r\n";
    test::writeFile(at("Sprocket.vantrel"), damaged);
    // A path the window cannot find is refused before anything changes.
    ASSERT_TRUE(start({at("Missing.dll")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !app->prompt.asked.empty(); }));
    EXPECT_EQ(app->prompt.asked.front(), okBox("There is no such file:\r\n" + at("Missing.dll")));
    EXPECT_EQ(window->project().dllPath, "MyAddin.dll");

    ASSERT_TRUE(start({dll}));
    app->prompt.answer({Answer::No});
    ASSERT_TRUE(settled(dll));
    ASSERT_FALSE(app->prompt.asked.empty());
    EXPECT_EQ(app->prompt.asked.front(),
              okBox("The add-in's project file could not be read:\r\n" + at("Sprocket.vantrel") +
                    "\r\nline 4: R6Category must be 1 or 0\r\n\r\n"
                    "The usual values are used; the file is left as it is until the next build."));
    // The usual values: the starting ones, the derived ones and the DLL's own.
    EXPECT_EQ(window->project().productName, "Sprocket Suite");
    EXPECT_TRUE(window->project().r6Category);
    EXPECT_EQ(test::readFile(at("Sprocket.vantrel")), damaged);
}

}  // namespace
}  // namespace vantrel
