// Registry-free add-ins in the real window with the real registry and NSIS:
// an unregistered DLL that declares its own class (a .NET add-in's [Guid], a
// native add-in's embedded manifest) is picked without a question, gets its
// .addin manifest and the registry-free installer, which installs and
// uninstalls; a stale registration gives way to the DLL's own class.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/MainWindow.h"
#include "external/CommandApprovals_win.h"
#include "external/SignApproval.h"
#include "project/ProjectFile.h"
#include "registry/ClassCatalogue.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UnixShell.h"

namespace vantrel {
namespace {

using test::Asked;
using test::okBox;
using test::yesNoBox;

std::string environment(const char* name) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return std::string(buffer, n < sizeof buffer ? n : 0);
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

bool setText(HKEY root, const std::string& key, const std::string& value) {
    return RegSetKeyValueA(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                           static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// A DLL that declares its own class, and what the window must find in it.
struct Declared {
    const char* what;
    const char* fixture;  // under the build tree
    const char* file;     // its name beside the test (a manifest names its DLL)
    const char* className;
    const char* clsid;
};

const Declared kNetAddin = {"a .NET add-in", "tests/netaddins/AddinProgId.dll", "NetGizmo.dll",
                            "VantrelTest.ProgIdAddin", "{3F2A9C4E-1B7D-4E60-A5C8-0D9E7F6B5A41}"};
const Declared kNativeAddin = {
    "a native add-in with its own manifest", "tests/tools/ManifestAddin.dll", "ManifestAddin.dll",
    "VantrelTest.ManifestAddin", "{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}"};

class RegistryFreeRoad : public ::testing::TestWithParam<Declared> {
protected:
    void SetUp() override {
        test::initControls();
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        oldCwd = cwd;
        ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
        folder = test::scratchFolder("app-registry-free");
        exeFolder = test::scratchFolder("app-registry-free-exe");
        clean();
    }
    void TearDown() override {
        if (window && IsWindow(window->hwnd())) test::click(window->button(Action::Cancel));
        EXPECT_TRUE(test::pumpUntil([&] { return app.ended; }, 5000));
        clean();
        SetCurrentDirectoryA(oldCwd.c_str());
    }
    void clean() {
        std::error_code ignored;
        std::filesystem::remove_all(addinFolder(), ignored);
        test::deleteTree(HKEY_CURRENT_USER, uninstallKey());
        test::deleteTree(HKEY_CLASSES_ROOT, "VantrelTest.Stale");
        test::deleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kStaleClsid);
    }
    std::string base() const {
        const std::string file = GetParam().file;
        return file.substr(0, file.size() - 4);
    }
    std::string dll() const { return test::joinPath(folder, GetParam().file); }
    std::string addinFolder() const {
        return environment("APPDATA") + "\\Autodesk\\ApplicationPlugins\\" + base();
    }
    std::string uninstallKey() const {
        return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + base();
    }
    // The window, with the DLL picked in it.
    void pick() {
        test::writeFile(dll(), test::readFile(test::binaryPath(GetParam().fixture)));
        window = MainWindow::create(app.services(exeFolder));
        ASSERT_NE(window, nullptr);
        ShowWindow(window->hwnd(), SW_SHOWNORMAL);
        UpdateWindow(window->hwnd());
        app.dialog.replies.push_back({dll(), nullptr});
        test::click(window->button(Action::BrowseDll));
    }
    Asked missingTemplate(const char* name) const {
        return okBox(
            "Not Found or Empty file: " + exeFolder + "\\" + name + "\r\nusing built in default",
            "Vantrel", Icon::Critical);
    }

    static constexpr const char* kStaleClsid = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0FF}";
    test::AppServices app;
    MainWindow* window = nullptr;
    test::NsisEntry nsisBefore;  // put back when the test ends
    std::string oldCwd, folder, exeFolder;
};

// Create MSI beside Create Installer: the package beside the DLL, and its
// UpgradeCode kept in the project file for the next version.
TEST_P(RegistryFreeRoad, CreateMsiBuildsThePackageAndKeepsItsUpgradeCode) {
    pick();
    test::type(window->field(&AddinProject::menuName), "Gizmo");
    test::type(window->field(&AddinProject::description), "Gizmo tools");
    test::type(window->field(&AddinProject::firstRelease), "2025");
    test::type(window->field(&AddinProject::installDir), "C:\\Unused");
    test::type(window->field(&AddinProject::productName), "Gizmo Product");
    EXPECT_FALSE(IsWindowEnabled(window->button(Action::CreateMsi)));
    test::click(window->button(Action::BuildScript));
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateMsi)));
    const std::size_t before = app.prompt.asked.size();
    test::click(window->button(Action::CreateMsi));
    const std::string msi = test::joinPath(folder, base() + ".msi");
    ASSERT_EQ(app.prompt.asked.size(), before + 1);
    EXPECT_EQ(app.prompt.asked.back().text, "The Windows Installer package was built:\r\n" + msi);
    EXPECT_TRUE(test::fileExists(msi));
    const std::string upgradeCode = window->project().upgradeCode;
    EXPECT_EQ(upgradeCode.size(), 38u);
    const std::string saved = test::readFile(test::joinPath(folder, base() + ".vantrel"));
    EXPECT_NE(saved.find("\r\nUpgradeCode=" + upgradeCode + "\r\n"), std::string::npos) << saved;
}

TEST_P(RegistryFreeRoad, PicksTheDeclaredClassAndInstallsItUnregistered) {
    const Declared& declared = GetParam();
    const std::string classKey = std::string("CLSID\\") + declared.clsid;
    ASSERT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, classKey));
    pick();
    // Nothing asked, nothing registered, the fields filled from the DLL.
    EXPECT_TRUE(app.prompt.asked.empty());
    EXPECT_EQ(test::windowText(window->field(&AddinProject::className)), declared.className);
    EXPECT_EQ(test::windowText(window->field(&AddinProject::clsid)), declared.clsid);
    EXPECT_EQ(test::windowText(window->field(&AddinProject::serverPath)), dll());
    EXPECT_TRUE(window->project().registryFree);
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, classKey));

    test::type(window->field(&AddinProject::menuName), "Gizmo");
    test::type(window->field(&AddinProject::description), "Gizmo tools");
    test::type(window->field(&AddinProject::firstRelease), "2025");
    test::type(window->field(&AddinProject::installDir), "C:\\Unused");
    test::type(window->field(&AddinProject::productName), "Gizmo Product");

    // Build Script: the registration files and the .addin manifest beside
    // the DLL, and no merge offered: the registry would hold keys for a
    // class without a server there.
    test::click(window->button(Action::BuildScript));
    EXPECT_TRUE(test::fileExists(test::joinPath(folder, "Reg-" + base() + ".reg")));
    EXPECT_TRUE(test::fileExists(test::joinPath(folder, "UnReg-" + base() + ".reg")));
    const std::string manifest =
        test::readFile(test::joinPath(folder, "Autodesk." + base() + ".Inventor.addin"));
    EXPECT_NE(manifest.find(std::string("<ClassId>") + declared.clsid + "</ClassId>"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<Assembly>" + std::string(declared.file) + "</Assembly>"),
              std::string::npos);

    // Create Installer: the registry-free one.
    app.prompt.answer({Answer::No, Answer::No});
    test::click(window->button(Action::CreateInstaller));
    const std::string installer = test::joinPath(folder, "Inst" + base() + ".exe");
    ASSERT_TRUE(test::fileExists(installer));
    const std::string script = test::readFile(test::joinPath(folder, base() + ".nsi"));
    EXPECT_NE(script.find("!define ADDIN_MANIFEST"), std::string::npos);
    EXPECT_EQ(script.find("RegDLL"), std::string::npos);
    EXPECT_EQ(
        app.prompt.asked,
        (std::vector<Asked>{
            missingTemplate("AddInTemplate.Reg"), missingTemplate("InventorAddinTemplate.addin"),
            missingTemplate("InventorAddinNetTemplate.nsi"), okBox("Script Created Successfully"),
            yesNoBox("Do you want to launch the NSI Script Editor?", "Launch NSI Script"),
            yesNoBox("Script Created Successfully, do you want to run it?")}));

    // It installs into the folder Inventor scans, registers nothing, and its
    // entry in Programs and Features takes it away again.
    EXPECT_EQ(test::runToTheEnd("\"" + installer + "\" /S /CurrentUser"), 0u);
    EXPECT_EQ(filesIn(addinFolder()),
              (std::set<std::string>{"Autodesk." + base() + ".Inventor.addin", declared.file,
                                     "Install.log", "Uninst" + base() + ".exe"}));
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, classKey));
    char entry[1024] = {};
    DWORD size = sizeof entry;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, uninstallKey().c_str(), "UninstallString",
                           RRF_RT_REG_SZ, nullptr, entry, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(test::runToTheEnd(std::string(entry) + " /S"), 0u);
    EXPECT_EQ(GetFileAttributesA(addinFolder().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(test::keyExists(HKEY_CURRENT_USER, uninstallKey()));
}

// A registration of an older build names another CLSID for the same DLL.
TEST_P(RegistryFreeRoad, AStaleRegistrationGivesWayToTheDllsOwnClass) {
    const Declared& declared = GetParam();
    ASSERT_TRUE(setText(HKEY_CLASSES_ROOT, "VantrelTest.Stale\\CLSID", kStaleClsid));
    ASSERT_TRUE(setText(HKEY_CLASSES_ROOT,
                        std::string("CLSID\\") + kStaleClsid + "\\InprocServer32", dll()));
    pick();
    EXPECT_EQ(app.prompt.asked,
              std::vector<Asked>{okBox(staleRegistrationMessage(kStaleClsid, declared.clsid))});
    EXPECT_EQ(test::windowText(window->field(&AddinProject::className)), declared.className);
    EXPECT_EQ(test::windowText(window->field(&AddinProject::clsid)), declared.clsid);
    EXPECT_EQ(test::windowText(window->field(&AddinProject::serverPath)), dll());
    EXPECT_TRUE(window->project().registryFree);
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));
}

INSTANTIATE_TEST_SUITE_P(Declared, RegistryFreeRoad, ::testing::Values(kNetAddin, kNativeAddin),
                         [](const ::testing::TestParamInfo<Declared>& info) {
                             return info.index == 0 ? std::string("DotNet") : std::string("Native");
                         });

// A project file's sign command is shown for its DLL and runs only once the
// user has accepted it for that file: the tests' signer signs with a
// certificate made for the run and leaves a note when it runs.
class SignCommandInWindow : public RegistryFreeRoad {
protected:
    void SetUp() override {
        RegistryFreeRoad::SetUp();
        test::deleteTree(HKEY_CURRENT_USER, kAcceptedSignCommandsKey);
        recorded = test::joinPath(folder, "signed.txt");
        DeleteFileA(recorded.c_str());
        cert = test::joinPath(folder, "cert.pem");
        key = test::joinPath(folder, "key.pem");
        ASSERT_TRUE(test::makeTestCertificate(cert, key));
    }
    void TearDown() override {
        RegistryFreeRoad::TearDown();
        test::deleteTree(HKEY_CURRENT_USER, kAcceptedSignCommandsKey);
    }
    std::string command(const std::string& extra = "") const {
        return "\"" + test::binaryPath("tests/tools/signer.exe") + "\" /NOTE \"" + recorded +
               "\" \"" + cert + "\" \"" + key + "\" \"%1\"" + extra;
    }
    std::string projectFile() const { return test::joinPath(folder, base() + ".vantrel"); }
    void writeProjectFile(const std::string& signCommand) {
        AddinProject p;
        p.dllPath = dll();
        deriveNames(p);
        p.menuName = "Gizmo";
        p.description = "Gizmo tools";
        p.firstRelease = "2025";
        p.installDir = "C:\\Unused";
        p.productName = "Gizmo Product";
        p.signCommand = signCommand;
        const ProjectFileText text =
            formatProjectFile(p, ProjectFileEncoding::Ansi, systemAnsiText());
        ASSERT_TRUE(text.ok) << text.problem;
        test::writeFile(projectFile(), text.text);
    }
    // Create Installer with these answers: whether it asked about the sign
    // command, and whether the command ran.
    struct Built {
        bool asked;
        bool signedIt;
    };
    Built createInstaller(std::initializer_list<Answer> answers) {
        DeleteFileA(recorded.c_str());
        const std::size_t before = app.prompt.asked.size();
        app.prompt.answer(answers);
        test::click(window->button(Action::CreateInstaller));
        EXPECT_EQ(app.prompt.unusedAnswers(), 0u);
        EXPECT_TRUE(test::fileExists(test::joinPath(folder, "Inst" + base() + ".exe")));
        const std::vector<Asked> asked(app.prompt.asked.begin() + static_cast<long>(before),
                                       app.prompt.asked.end());
        const Asked question =
            yesNoBox(acceptSignCommandQuestion(projectFile(), window->project().signCommand),
                     kTitleSignCommand);
        return {std::find(asked.begin(), asked.end(), question) != asked.end(),
                test::fileExists(recorded)};
    }
    // The sign command as Package Settings shows it, and the window's line.
    std::string shownSignCommand() {
        std::string shown;
        EXPECT_TRUE(test::useSettings(*window, [&](HWND sheet) {
            shown = test::windowText(
                test::settingsControl(sheet, SettingsPage::Signing, kIdSignCommand));
            test::pressCancel(sheet);
        }));
        const std::string line = test::windowText(window->button(Action::ShowsSettings));
        EXPECT_NE(line.find("signed"), std::string::npos) << line;
        return shown;
    }
    std::string recorded, cert, key;
};

TEST_P(SignCommandInWindow, IsShownAndRunsOnlyOnceAcceptedForThatFileAndCommand) {
    writeProjectFile(command());
    pick();
    EXPECT_EQ(shownSignCommand(), command());
    test::click(window->button(Action::BuildScript));
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateInstaller)));

    // Declined: built unsigned, and said so.
    Built built = createInstaller({Answer::No, Answer::No, Answer::No});
    EXPECT_TRUE(built.asked);
    EXPECT_FALSE(built.signedIt) << "the command ran though it was declined";
    EXPECT_NE(std::find(app.prompt.asked.begin(), app.prompt.asked.end(),
                        okBox(kMsgBuiltUnsigned, kTitleSignCommand)),
              app.prompt.asked.end());
    // Accepted: it runs, and the next build runs it without asking.
    built = createInstaller({Answer::Yes, Answer::No, Answer::No});
    EXPECT_TRUE(built.asked);
    EXPECT_TRUE(built.signedIt);
    built = createInstaller({Answer::No, Answer::No});
    EXPECT_FALSE(built.asked);
    EXPECT_TRUE(built.signedIt);

    // Another command in the file: shown when the DLL is picked, asked again.
    writeProjectFile(command(" /exit:0"));
    app.dialog.replies.push_back({dll(), nullptr});
    test::click(window->button(Action::BrowseDll));
    EXPECT_EQ(shownSignCommand(), command(" /exit:0"));
    built = createInstaller({Answer::No, Answer::No, Answer::No});
    EXPECT_TRUE(built.asked);
    EXPECT_FALSE(built.signedIt);
}

// Create MSI runs the command itself, so one without %1 (which makensis
// would never be given) is asked about as well; declined, it never runs
// and the package is built unsigned.
TEST_P(SignCommandInWindow, CreateMsiAsksForACommandWithoutTheFileMark) {
    const std::string noMark = "\"" + test::binaryPath("tests/tools/signer.exe") + "\" /NOTE \"" +
                               recorded + "\" \"" + cert + "\" \"" + key + "\" C:\\elsewhere.msi";
    writeProjectFile(noMark);
    pick();
    test::click(window->button(Action::BuildScript));
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateMsi)));
    const std::size_t before = app.prompt.asked.size();
    app.prompt.answer({Answer::No});
    test::click(window->button(Action::CreateMsi));
    EXPECT_EQ(app.prompt.unusedAnswers(), 0u);
    const std::vector<Asked> asked(app.prompt.asked.begin() + static_cast<long>(before),
                                   app.prompt.asked.end());
    const std::string msi = test::joinPath(folder, base() + ".msi");
    EXPECT_EQ(asked,
              (std::vector<Asked>{
                  yesNoBox(acceptSignCommandQuestion(projectFile(), noMark, SignedFile::Package),
                           kTitleSignCommand),
                  okBox(kMsgPackageBuiltUnsigned, kTitleSignCommand),
                  okBox("The Windows Installer package was built:\r\n" + msi)}));
    EXPECT_FALSE(test::fileExists(recorded)) << "the declined command ran";
    EXPECT_TRUE(test::fileExists(msi));
}

INSTANTIATE_TEST_SUITE_P(NetAddin, SignCommandInWindow, ::testing::Values(kNetAddin));

}  // namespace
}  // namespace vantrel
