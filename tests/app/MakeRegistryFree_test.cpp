// The window's Registry-free choice with the real registry and the real
// test add-in: offered only for a registered native DLL that declares no
// class; checked, Build Script embeds the registry's class and goes the
// registry-free way, and the stand-in for Inventor creates the class with
// nothing registered, beside the DLL and where its installer put it;
// unchecked, the road is today's, box for box.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/MainWindow.h"
#include "external/CommandApprovals_win.h"
#include "external/SignApproval.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/PeResources.h"
#include "project/ProjectFile.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/InstallScopes.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UnixShell.h"

namespace vantrel {
namespace {

using test::Asked;
using test::okBox;
using test::yesNoBox;

const char* const kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F60A}";
const std::string kClassKey = std::string("CLSID\\") + kClsid;

class MakeRegistryFree : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        unregister();
        folder = test::scratchFolder("app-make-registry-free");
        exeFolder = test::scratchFolder("app-make-registry-free-exe");
        dll = test::joinPath(folder, "Sprocket.dll");
        test::writeFile(dll, test::readFile(test::binaryPath("tests/tools/rfaddin.dll")));
        ASSERT_EQ(test::runToTheEnd("regsvr32.exe /s \"" + dll + "\""), 0u);
        ASSERT_TRUE(test::keyExists(HKEY_CLASSES_ROOT, kClassKey));
    }
    void TearDown() override {
        if (window && IsWindow(window->hwnd())) test::click(window->button(Action::Cancel));
        EXPECT_TRUE(test::pumpUntil([&] { return app.ended; }, 5000));
        unregister();
    }
    static void unregister() {
        test::deleteTree(HKEY_CLASSES_ROOT, kClassKey);
        test::deleteTree(HKEY_CLASSES_ROOT, "VantrelTest.RfAddin");
    }
    void pick(const std::string& path) {
        if (!window) {
            window = MainWindow::create(app.services(exeFolder));
            ASSERT_NE(window, nullptr);
            ShowWindow(window->hwnd(), SW_SHOWNORMAL);
            UpdateWindow(window->hwnd());
        }
        app.dialog.replies.push_back({path, nullptr});
        test::click(window->button(Action::BrowseDll));
    }
    void fill() {
        test::type(window->field(&AddinProject::menuName), "Sprocket");
        test::type(window->field(&AddinProject::description), "Sprocket tools");
        test::type(window->field(&AddinProject::installDir), "C:\\Sprocket");
        test::type(window->field(&AddinProject::productName), "Sprocket");
    }
    // Package Settings' Registry-free page: whether it says the choice
    // applies to the picked DLL; with check, the choice is made there.
    bool offered(bool check = false) {
        std::string note;
        EXPECT_TRUE(test::useSettings(*window, [&](HWND sheet) {
            HWND box =
                test::settingsControl(sheet, SettingsPage::RegistryFree, kIdMakeRegistryFree);
            note = test::windowText(GetDlgItem(GetParent(box), kIdRegistryFreeNote));
            if (check) test::click(box);
            test::pressOk(sheet);
        }));
        return note.find("Build Script can embed") != std::string::npos;
    }
    Asked missingTemplate(const char* name) const {
        return okBox(
            "Not Found or Empty file: " + exeFolder + "\\" + name + "\r\nusing built in default",
            "Vantrel", Icon::Critical);
    }

    test::AppServices app;
    MainWindow* window = nullptr;
    std::string folder, exeFolder, dll;
};

TEST_F(MakeRegistryFree, UncheckedTheRoadIsTodays) {
    pick(dll);
    EXPECT_TRUE(offered());
    EXPECT_FALSE(window->project().registryFree);
    const std::string before = test::readFile(dll);
    fill();
    app.prompt.answer({Answer::No});
    test::click(window->button(Action::BuildScript));
    EXPECT_EQ(app.prompt.asked,
              (std::vector<Asked>{missingTemplate("AddInTemplate.Reg"),
                                  yesNoBox("Add to Registry?", "Add to Registry")}));
    EXPECT_TRUE(test::readFile(dll) == before);
    EXPECT_FALSE(test::fileExists(test::joinPath(folder, "Autodesk.Sprocket.Inventor.addin")));

    // A DLL that declares its own class is not offered the choice.
    const std::string own = test::joinPath(folder, "ManifestAddin.dll");
    test::writeFile(own, test::readFile(test::binaryPath("tests/tools/ManifestAddin.dll")));
    pick(own);
    EXPECT_FALSE(offered());
}

TEST_F(MakeRegistryFree, CheckedBuildScriptEmbedsTheClassAndItLoadsUnregistered) {
    pick(dll);
    fill();
    EXPECT_TRUE(offered(true));
    EXPECT_TRUE(window->project().makeRegistryFree);
    // Nothing to merge for a class the DLL now declares itself.
    test::click(window->button(Action::BuildScript));

    const std::string made = dll + " now declares the class " + kClsid +
                             " in its embedded manifest: Inventor loads it through its .addin "
                             "file, with nothing registered.";
    ASSERT_FALSE(app.prompt.asked.empty());
    EXPECT_EQ(app.prompt.asked[0].text, made);
    EXPECT_EQ(readDeclaration(test::readFile(dll), "Sprocket.dll").clsid, kClsid);
    EXPECT_TRUE(window->project().registryFree);
    EXPECT_FALSE(offered());
    const std::string addin = test::joinPath(folder, "Autodesk.Sprocket.Inventor.addin");
    ASSERT_TRUE(test::fileExists(addin));
    // The project file remembers the choice.
    EXPECT_NE(test::readFile(test::joinPath(folder, "Sprocket.vantrel")).find("MakeRegistryFree=1"),
              std::string::npos);

    unregister();
    const auto host = [](const std::string& addinFile) {
        return test::runToTheEnd("\"" + test::binaryPath("tests/tools/addinhost.exe") + "\" \"" +
                                 addinFile + "\"");
    };
    EXPECT_EQ(host(addin), 0u);

    // Create Installer builds the registry-free installer; what each scope
    // installs is created there, with the class still unregistered.
    test::NsisEntry nsisBefore;  // put back when the test ends
    ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
    app.prompt.answer({Answer::No, Answer::No});
    test::click(window->button(Action::CreateInstaller));
    EXPECT_EQ(app.prompt.unusedAnswers(), 0u);
    const std::string installer = test::joinPath(folder, "InstSprocket.exe");
    ASSERT_TRUE(test::fileExists(installer));
    test::installEachScopeAndUninstall(installer, "Sprocket", [&](const std::string& installed) {
        EXPECT_TRUE(test::readFile(test::joinPath(installed, "Sprocket.dll")) ==
                    test::readFile(dll));
        EXPECT_EQ(host(test::joinPath(installed, "Autodesk.Sprocket.Inventor.addin")), 0u);
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClassKey));
    });
}

// A signed DLL is signed again after the embedding only by a project
// file's command the user accepted; declined, the DLL stays as it was.
TEST_F(MakeRegistryFree, AProjectFilesSignCommandSignsTheDllOnlyOnceAccepted) {
    const std::string certFolder = test::scratchFolder("app-make-registry-free-cert");
    const std::string cert = test::joinPath(certFolder, "cert.pem"),
                      key = test::joinPath(certFolder, "key.pem");
    ASSERT_TRUE(test::makeTestCertificate(cert, key));
    const std::string sign = "\"" + test::binaryPath("tests/tools/signer.exe") + "\" \"" + cert +
                             "\" \"" + key + "\" \"%1\"";
    ASSERT_EQ(test::runToTheEnd(std::string(sign).replace(sign.find("%1"), 2, dll)), 0u);
    const std::string signedDll = test::readFile(dll);
    ASSERT_TRUE(hasSecurityDirectory(signedDll));
    test::deleteTree(HKEY_CURRENT_USER, kAcceptedSignCommandsKey);

    AddinProject p;
    p.dllPath = dll;
    deriveNames(p);
    p.signCommand = sign;
    p.makeRegistryFree = true;
    const ProjectFileText text = formatProjectFile(p, ProjectFileEncoding::Ansi, systemAnsiText());
    ASSERT_TRUE(text.ok) << text.problem;
    const std::string projectFile = test::joinPath(folder, "Sprocket.vantrel");
    test::writeFile(projectFile, text.text);
    pick(dll);
    fill();
    EXPECT_TRUE(window->project().makeRegistryFree);
    const Asked question =
        yesNoBox(acceptSignCommandQuestion(projectFile, sign, SignedFile::Dll), kTitleSignCommand);

    app.prompt.answer({Answer::No});
    test::click(window->button(Action::BuildScript));
    ASSERT_EQ(app.prompt.asked.size(), 2u);
    EXPECT_EQ(app.prompt.asked[0], question);
    EXPECT_NE(app.prompt.asked[1].text.find("Authenticode signature"), std::string::npos)
        << app.prompt.asked[1].text;
    EXPECT_TRUE(test::readFile(dll) == signedDll) << "the declined command changed the DLL";

    app.prompt.asked.clear();
    app.prompt.answer({Answer::Yes});
    test::click(window->button(Action::BuildScript));
    ASSERT_GE(app.prompt.asked.size(), 2u);
    EXPECT_EQ(app.prompt.asked[0], question);
    EXPECT_NE(app.prompt.asked[1].text.find("now declares the class"), std::string::npos)
        << app.prompt.asked[1].text;
    EXPECT_EQ(readDeclaration(test::readFile(dll), "Sprocket.dll").clsid, kClsid);
    EXPECT_EQ(
        test::runShell("osslsigncode verify -CAfile " + test::shellQuote(test::unixPath(cert)) +
                       " " + test::shellQuote(test::unixPath(dll)) + " >/dev/null 2>&1"),
        0);
    test::deleteTree(HKEY_CURRENT_USER, kAcceptedSignCommandsKey);
}

}  // namespace
}  // namespace vantrel
