// One add-in for several Inventor releases: a .NET Framework build for
// 2022-2024 and a .NET 8 build of the same class for 2025 and later, packed
// into one registry-free installer by the real NSIS compiler and installed
// under Wine for each scope, with the keys of installed releases made in the
// prefix. The load check then finds each release loading its own build and
// none loading two; the uninstaller leaves nothing; an installer of the same
// add-in over an older one leaves one installation.
#include "generators/NsiScriptWriter.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <set>

#include "external/Launcher_win.h"
#include "generators/AddinManifestWriter.h"
#include "loadcheck/BuildsCheck.h"
#include "loadcheck/LoadCheck.h"
#include "loadcheck/LoadCheckReport.h"
#include "project/AddinBuilds.h"
#include "project/FileSystem.h"
#include "project/ToolChoice.h"
#include "registry/RegistryAPI.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::environment;
using test::filesIn;
using test::joinPath;

const char kClsid[] = "{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}";  // AddinNet48 and AddinNet8Twin
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Widget";
const char kReleasesKey[] = "SOFTWARE\\Autodesk\\Inventor";

struct Scope {
    const char* option;
    HKEY root;
    std::string addins;
};

void setText(HKEY key, const char* name, const std::string& value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

class MultiReleaseInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        clean();
        std::filesystem::create_directories(joinPath(dllDir_, "net48"));
        std::filesystem::create_directories(joinPath(dllDir_, "net8"));
        test::writeFile(net48_, test::readFile(test::binaryPath("tests/netaddins/AddinNet48.dll")));
        test::writeFile(net8_,
                        test::readFile(test::binaryPath("tests/netaddins/AddinNet8Twin.dll")));
        // Inventor 2024 and 2025 are installed here, and Inventor LT 2023.
        for (const auto& [version, product] :
             {std::pair<const char*, const char*>{"28", "Autodesk Inventor Professional 2024"},
              {"29", "Autodesk Inventor Professional 2025"},
              {"27", "Autodesk Inventor LT 2023"}}) {
            HKEY key;
            const std::string path =
                std::string(kReleasesKey) + "\\RegistryVersion" + version + ".0";
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                      KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            setText(key, "InstallLocation", joinPath(dllDir_, std::string("Inventor ") + version));
            setText(key, "ProductName", product);
            RegCloseKey(key);
        }
        project_.dllPath = net48_;
        deriveNames(project_);
        project_.dllIsDotNet = true;
        project_.dllBits = addinBits(dllInfo(files_, net48_), launcher_.platform().windows);
        project_.className = "VantrelTest.Net48Addin";
        project_.clsid = kClsid;
        project_.serverPath = net48_;
        project_.menuName = "Widget";
        project_.description = "Widget tools";
        project_.productName = "Widget";
        project_.firstRelease = "2022";
        project_.lastRelease = "2024";
        project_.furtherBuilds = {{"2025-", net8_}};
    }
    void TearDown() override {
        clean();
        for (const char* version : {"27", "28", "29"})
            RegDeleteKeyExA(
                HKEY_LOCAL_MACHINE,
                (std::string(kReleasesKey) + "\\RegistryVersion" + version + ".0").c_str(),
                KEY_WOW64_64KEY, 0);
    }
    void clean() {
        for (const Scope& scope : scopes_) {
            std::error_code ignored;
            std::filesystem::remove_all(folderOf(scope), ignored);
            test::deleteTree(scope.root, kUninstallKey);
        }
    }
    static std::string folderOf(const Scope& scope) { return scope.addins + "\\Widget"; }

    // Build Script's manifests and Create Installer's script, compiled as
    // Create Installer does; the compiler's exit code.
    unsigned long writeAndCompile(const AddinProject& project) {
        EXPECT_EQ(buildsCheck(project, files_), std::nullopt);
        EXPECT_EQ(manifestWriter_.writeAddinManifest(project).end, ManifestWritten::Written);
        for (const ManifestOutcome& build : manifestWriter_.writeBuildManifests(project))
            EXPECT_EQ(build.end, ManifestWritten::Written) << build.file.path;
        const std::string script = project.installerName + ".nsi";
        EXPECT_TRUE(
            scriptWriter_.writeNsiScript(project, script, NsiTemplate::RegistryFree).file.ok());
        const InstallerTarget target = chooseTools(launcher_.platform(), project.dllBits).installer;
        unsigned long exitCode = 99;
        const std::string commandLine = "\"" + test::binaryPath("tests/tools/nsis") +
                                        "\\makensis.exe\" " + makensisTargetOption(target) + "\"" +
                                        joinPath(project.dllFolder, script) + "\"";
        const ProgramRun run =
            runAndWait(launcher_, commandLine, kStyleMinimizedFocus, Elevation::AsManifested);
        EXPECT_TRUE(run.started);
        exitCode = run.exitCode;
        return exitCode;
    }

    // For each installed release that loads add-ins: the .addin files below
    // the folder that it loads.
    std::map<int, std::vector<std::string>> loadedBelow(const std::string& folder) {
        WinRegistry registry;
        const std::vector<InventorRelease> releases = installedReleases(registry);
        LoadChecker checker(files_, registry, thisMachineFolders(), releases);
        std::map<int, std::vector<std::string>> loaded;
        const std::vector<CheckedAddin> checked = checker.checkFolder(folder);
        report_ = reportText(checked, releases);
        for (const CheckedAddin& addin : checked)
            for (const ReleaseVerdict& verdict : addin.releases)
                if (verdict.verdict == Verdict::Loads)
                    loaded[verdict.release.year].push_back(addin.file.substr(folder.size() + 1));
        return loaded;
    }

    const Scope scopes_[2] = {
        {"/CurrentUser", HKEY_CURRENT_USER,
         environment("APPDATA") + "\\Autodesk\\ApplicationPlugins"},
        {"/AllUsers", HKEY_LOCAL_MACHINE,
         environment("ALLUSERSPROFILE") + "\\Autodesk\\Inventor Addins"},
    };
    std::string dllDir_ = test::scratchFolder("multi-release");
    std::string exeDir_ = test::scratchFolder("multi-release-exe");
    std::string net48_ = joinPath(dllDir_, "net48\\Widget.dll");
    std::string net8_ = joinPath(dllDir_, "net8\\Widget.dll");
    std::string report_;  // the load check's, in words
    AddinProject project_;
    StdFileSystem files_;
    WinLauncher launcher_;
    AddinManifestWriter manifestWriter_{files_, exeDir_, systemAnsiToUtf8};
    NsiScriptWriter scriptWriter_{files_, exeDir_, defaultNsiTemplate, defaultNetNsiTemplate};
};

const std::map<int, std::vector<std::string>> kEachItsOwn = {
    {2024, {"2022-2024\\Autodesk.Widget.Inventor.addin"}},
    {2025, {"2025\\Autodesk.Widget.Inventor.addin"}},
};

TEST_F(MultiReleaseInstaller, EachReleaseLoadsItsOwnBuildForEitherScopeAndUninstallLeavesNothing) {
    ASSERT_EQ(writeAndCompile(project_), 0u);
    const std::string installer = joinPath(project_.dllFolder, project_.installerName);
    for (const Scope& scope : scopes_) {
        SCOPED_TRACE(scope.option);
        const std::string folder = folderOf(scope);
        ASSERT_EQ(test::runToTheEnd("\"" + installer + "\" /S " + scope.option), 0u);
        EXPECT_EQ(filesIn(folder),
                  (std::set<std::string>{"2022-2024", "2025", "Install.log", "UninstWidget.exe"}));
        for (const auto& [sub, dll] :
             {std::pair<const char*, std::string>{"2022-2024", net48_}, {"2025", net8_}}) {
            EXPECT_EQ(filesIn(joinPath(folder, sub)),
                      (std::set<std::string>{"Autodesk.Widget.Inventor.addin", "Widget.dll"}));
            EXPECT_EQ(test::readFile(joinPath(folder, std::string(sub) + "\\Widget.dll")),
                      test::readFile(dll));
        }
        EXPECT_EQ(test::readFile(joinPath(folder, "Install.log")),
                  "Inventor LT 2023 loads no add-ins.\r\n"
                  "Inventor 2024 will load Widget, its build for 2022 to 2024.\r\n"
                  "Inventor 2025 will load Widget, its build for 2025 and later.\r\n");
        EXPECT_EQ(loadedBelow(folder), kEachItsOwn) << report_;

        const std::string entry = test::registryText(scope.root, kUninstallKey, "UninstallString");
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(test::runToTheEnd(entry + " /S"), 0u);
        const auto gone = [&] {
            return GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
                   !test::keyExists(scope.root, kUninstallKey);
        };
        for (int waited = 0; !gone() && waited < 30000; waited += 100) Sleep(100);
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(test::keyExists(scope.root, kUninstallKey));
    }
}

// The add-in's older installer had one build for every release; the new one
// takes its place: one entry, and no .addin of the older one left beside
// the builds, so no release finds the add-in twice.
TEST_F(MultiReleaseInstaller, AnUpgradeOverAnOlderInstallationLeavesOne) {
    AddinProject older = project_;
    older.furtherBuilds.clear();
    older.lastRelease.clear();
    older.installerName = "InstWidgetOld.exe";
    older.productVersion = "1.0.0";
    ASSERT_EQ(writeAndCompile(older), 0u);
    project_.productVersion = "2.0.0";
    ASSERT_EQ(writeAndCompile(project_), 0u);

    const Scope& scope = scopes_[0];
    const std::string folder = folderOf(scope);
    ASSERT_EQ(test::runToTheEnd("\"" + joinPath(project_.dllFolder, older.installerName) +
                                "\" /S " + scope.option),
              0u);
    ASSERT_EQ(filesIn(folder),
              (std::set<std::string>{"Autodesk.Widget.Inventor.addin", "Install.log",
                                     "UninstWidget.exe", "Widget.dll"}));
    ASSERT_EQ(test::runToTheEnd("\"" + joinPath(project_.dllFolder, project_.installerName) +
                                "\" /S " + scope.option),
              0u);
    EXPECT_EQ(filesIn(folder),
              (std::set<std::string>{"2022-2024", "2025", "Install.log", "UninstWidget.exe"}));
    EXPECT_EQ(test::registryText(scope.root, kUninstallKey, "DisplayVersion"), "2.0.0");
    EXPECT_EQ(loadedBelow(folder), kEachItsOwn) << report_;
    EXPECT_EQ(test::runToTheEnd("\"" + folder + "\\UninstWidget.exe\" /S _?=" + folder), 0u);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"UninstWidget.exe"}));
}

}  // namespace
}  // namespace vantrel
