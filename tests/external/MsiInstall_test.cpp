// Create MSI under Wine: the package written by msi.dll and cabinet.dll,
// read by Debian's msitools, installed and removed by Wine's msiexec per
// machine and per user, upgraded in place, checked by the load check, and
// signed by a sign command that osslsigncode verifies.
#include "external/MsiWriter_win.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <msi.h>

#include <filesystem>
#include <set>

#include "external/Launcher_win.h"
#include "generators/AddinManifestWriter.h"
#include "generators/CodePage.h"
#include "project/FileSystem.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UnixShell.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::joinPath;

// The .NET Framework 4.8 add-in of the fixtures, and its [Guid].
const char* const kFixture = "tests/netaddins/AddinNet48.dll";
const char* const kClsid = "{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}";

struct Scope {
    const char* name;
    const char* properties;  // on msiexec's command line
    std::string addins;      // the folder Inventor scans that the add-in's folder goes into
};

class MsiInstallTest : public ::testing::Test {
protected:
    MsiInstallTest() {
        test::writeFile(dll_, test::readFile(test::binaryPath(kFixture)));
        test::writeFile(readme_, "Read me.\r\n");
        test::writeFile(licence_, "Licence.\r\n");
        project_.dllPath = dll_;
        deriveNames(project_);
        project_.dllIsDotNet = true;
        project_.registryFree = true;
        project_.className = "VantrelTest.Net48Addin";
        project_.clsid = kClsid;
        project_.serverPath = dll_;
        project_.menuName = "Msi Widget";
        project_.description = "Adds \"smart\" parts";
        project_.minInventorVersion = "16";
        project_.productName = "VantrelMsi Widget";
        project_.productVersion = "1.0.0";
        project_.publisher = "Widget Works";
        project_.readmePath = readme_;
        project_.licensePath = licence_;
        AddinManifestWriter manifests(files_, folder_, systemAnsiToUtf8);
        EXPECT_EQ(manifests.writeAddinManifest(project_).end, ManifestWritten::Written);
        removeAll();
    }
    ~MsiInstallTest() override { removeAll(); }

    // Whatever an earlier run left installed.
    void removeAll() {
        for (const char* version : {"1.0.0", "1.1.0"})
            if (const auto code = msiProductCode(msiUpgradeCode(project_), version))
                for (const Scope& scope : scopes_)
                    test::runToTheEnd("msiexec /x " + *code + " /qn " + scope.properties);
        std::error_code ignored;
        for (const Scope& scope : scopes_) std::filesystem::remove_all(addinFolder(scope), ignored);
    }

    MsiBuildOutcome build() { return buildMsi(project_, files_, writer_, launcher_); }
    static std::string addinFolder(const Scope& scope) { return scope.addins + "\\MsiWidget"; }

    unsigned long msiexec(const std::string& arguments) {
        return test::runToTheEnd("msiexec " + arguments);
    }
    // A Linux command's standard output.
    std::string shell(const std::string& command) {
        const std::string out = joinPath(folder_, "shell.txt");
        EXPECT_EQ(test::runShell(command + " > " + test::shellQuote(test::unixPath(out)) + " 2>&1"),
                  0)
            << command << "\n"
            << test::readFile(out);
        return test::readFile(out);
    }
    INSTALLSTATE state(const std::string& productCode) {
        return MsiQueryProductStateA(productCode.c_str());
    }

    std::string folder_ = test::scratchFolder("msi-package");
    std::string dll_ = joinPath(folder_, "MsiWidget.dll");
    std::string readme_ = joinPath(folder_, "Read me.txt");
    std::string licence_ = joinPath(folder_, "Licence.txt");
    std::string msi_ = joinPath(folder_, "MsiWidget.msi");
    AddinProject project_;
    StdFileSystem files_;
    SystemMsiWriter writer_;
    WinLauncher launcher_;
    const std::vector<Scope> scopes_ = {
        {"per machine", "", test::environment("ALLUSERSPROFILE") + "\\Autodesk\\Inventor Addins"},
        {"per user", "ALLUSERS=\"\"",
         test::environment("APPDATA") + "\\Autodesk\\ApplicationPlugins"},
    };
    const std::set<std::string> installed_ = {"MsiWidget.dll", "Autodesk.MsiWidget.Inventor.addin",
                                              "Read me.txt", "Licence.txt"};
};

TEST_F(MsiInstallTest, MsitoolsReadTheTablesTheFilesAndTheSummary) {
    const MsiBuildOutcome built = build();
    ASSERT_EQ(built.end, MsiBuildEnd::Built) << built.message;
    EXPECT_EQ(test::filesIn(folder_),
              (std::set<std::string>{"MsiWidget.dll", "Autodesk.MsiWidget.Inventor.addin",
                                     "Read me.txt", "Licence.txt", "MsiWidget.msi"}));
    const std::string msi = test::shellQuote(test::unixPath(msi_));
    const std::string properties = shell("msiinfo export " + msi + " Property");
    for (const std::string& row : std::vector<std::string>{
             "ProductName\tVantrelMsi Widget", "ProductVersion\t1.0.0",
             "Manufacturer\tWidget Works", "ALLUSERS\t1", "UpgradeCode\t" + built.upgradeCode,
             "ProductCode\t" + *msiProductCode(built.upgradeCode, "1.0.0")})
        EXPECT_NE(properties.find(row + "\r\n"), std::string::npos) << row << "\n" << properties;
    const std::string tables = shell("msiinfo tables " + msi);
    for (const char* table : {"File", "Component", "Directory", "Upgrade", "Media", "CustomAction"})
        EXPECT_NE(tables.find(std::string(table) + "\n"), std::string::npos) << table;
    const std::string summary = shell("msiinfo suminfo " + msi);
    EXPECT_NE(summary.find("Template: Intel;1033"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Author: Widget Works"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Subject: VantrelMsi Widget"), std::string::npos) << summary;

    const std::string out = test::scratchFolder("msi-extracted");
    shell("msiextract -C " + test::shellQuote(test::unixPath(out)) + " " + msi);
    const std::string extracted =
        shell("cd " + test::shellQuote(test::unixPath(out)) + " && find . -type f | sort");
    for (const std::string& name : installed_)
        EXPECT_NE(extracted.find("/MsiWidget/" + name + "\n"), std::string::npos) << extracted;
    EXPECT_EQ(shell("cmp " + test::shellQuote(test::unixPath(dll_)) + " \"$(find " +
                    test::shellQuote(test::unixPath(out)) + " -name MsiWidget.dll)\" && echo same"),
              "same\n");
}

TEST_F(MsiInstallTest, InstallsForEachScopeLoadsAndRemovesItselfWhole) {
    const MsiBuildOutcome built = build();
    ASSERT_EQ(built.end, MsiBuildEnd::Built) << built.message;
    const std::string productCode = *msiProductCode(built.upgradeCode, "1.0.0");
    for (const Scope& scope : scopes_) {
        SCOPED_TRACE(scope.name);
        ASSERT_EQ(msiexec("/i \"" + msi_ + "\" /qn " + scope.properties), 0u);
        const std::string folder = addinFolder(scope);
        EXPECT_EQ(test::filesIn(folder), installed_);
        EXPECT_TRUE(test::readFile(joinPath(folder, "MsiWidget.dll")) == test::readFile(dll_));
        EXPECT_EQ(state(productCode), INSTALLSTATE_DEFAULT);
        char location[MAX_PATH] = {};
        DWORD size = sizeof location;
        MsiGetProductInfoA(productCode.c_str(), INSTALLPROPERTY_INSTALLLOCATION, location, &size);
        EXPECT_EQ(std::filesystem::path(location), std::filesystem::path(folder + "\\"));
        // The load check finds the installed add-in loadable.
        const std::string report = joinPath(folder_, "check.txt");
        EXPECT_EQ(
            test::runToTheEnd("cmd /c \"\"" + test::binaryPath(VANTRELC_EXE) + "\" --check \"" +
                              folder + "\" --release 2024 > \"" + report + "\"\""),
            0u)
            << test::readFile(report);
        EXPECT_NE(test::readFile(report).find("Inventor 2024: loads"), std::string::npos)
            << test::readFile(report);

        ASSERT_EQ(msiexec("/x \"" + msi_ + "\" /qn " + scope.properties), 0u);
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
        EXPECT_EQ(state(productCode), INSTALLSTATE_UNKNOWN);
    }
}

// Brackets in the DLL's name are no property reference to msiexec: the
// add-in's folder is named as the DLL, per machine and per user.
TEST_F(MsiInstallTest, BracketsInTheNameReachTheFolderAsTheyAre) {
    const std::string dll = joinPath(folder_, "Wid[get].dll");
    test::writeFile(dll, test::readFile(test::binaryPath(kFixture)));
    project_.dllPath = project_.serverPath = dll;
    deriveNames(project_);
    project_.productName = "VantrelMsi Wid[get] {Pro}";
    AddinManifestWriter manifests(files_, folder_, systemAnsiToUtf8);
    ASSERT_EQ(manifests.writeAddinManifest(project_).end, ManifestWritten::Written);
    const MsiBuildOutcome built = build();
    ASSERT_EQ(built.end, MsiBuildEnd::Built) << built.message;
    const std::string package = joinPath(folder_, "Wid[get].msi");
    for (const Scope& scope : scopes_) {
        SCOPED_TRACE(scope.name);
        const std::string folder = scope.addins + "\\Wid[get]";
        ASSERT_EQ(msiexec("/i \"" + package + "\" /qn " + scope.properties), 0u);
        EXPECT_EQ(test::filesIn(folder),
                  (std::set<std::string>{"Wid[get].dll", "Autodesk.Wid[get].Inventor.addin",
                                         "Read me.txt", "Licence.txt"}));
        EXPECT_EQ(GetFileAttributesA((scope.addins + "\\Wid").c_str()), INVALID_FILE_ATTRIBUTES);
        ASSERT_EQ(msiexec("/x \"" + package + "\" /qn " + scope.properties), 0u);
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::remove_all(scope.addins + "\\Wid", ignored);
    }
}

TEST_F(MsiInstallTest, ANewerVersionReplacesTheOlderInPlace) {
    ASSERT_EQ(build().end, MsiBuildEnd::Built);
    const std::string older = joinPath(folder_, "MsiWidget-1.0.0.msi");
    ASSERT_TRUE(MoveFileExA(msi_.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING));
    project_.productVersion = "1.1.0";
    test::writeFile(readme_, "Read me, version 1.1.\r\n");
    const MsiBuildOutcome newer = build();
    ASSERT_EQ(newer.end, MsiBuildEnd::Built) << newer.message;
    const std::string oldCode = *msiProductCode(newer.upgradeCode, "1.0.0");
    const std::string newCode = *msiProductCode(newer.upgradeCode, "1.1.0");
    ASSERT_NE(oldCode, newCode);

    const Scope& machine = scopes_[0];
    ASSERT_EQ(msiexec("/i \"" + older + "\" /qn"), 0u);
    ASSERT_EQ(state(oldCode), INSTALLSTATE_DEFAULT);
    ASSERT_EQ(msiexec("/i \"" + msi_ + "\" /qn"), 0u);
    EXPECT_EQ(state(oldCode), INSTALLSTATE_UNKNOWN);
    EXPECT_EQ(state(newCode), INSTALLSTATE_DEFAULT);
    EXPECT_EQ(test::filesIn(addinFolder(machine)), installed_);
    EXPECT_EQ(test::readFile(joinPath(addinFolder(machine), "Read me.txt")),
              "Read me, version 1.1.\r\n");
    // The older one, offered again, is refused: the newer stays.
    EXPECT_EQ(msiexec("/i \"" + older + "\" /qn"), 1603u);
    EXPECT_EQ(state(oldCode), INSTALLSTATE_UNKNOWN);
    EXPECT_EQ(state(newCode), INSTALLSTATE_DEFAULT);

    ASSERT_EQ(msiexec("/x " + newCode + " /qn"), 0u);
    EXPECT_EQ(GetFileAttributesA(addinFolder(machine).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MsiInstallTest, ASignedPackageVerifiesAndAFailedSignLeavesNone) {
    const std::string certFolder = test::scratchFolder("msi-cert");
    const std::string cert = joinPath(certFolder, "cert.pem"),
                      key = joinPath(certFolder, "key.pem");
    ASSERT_TRUE(test::makeTestCertificate(cert, key));
    project_.signCommand = "\"" + test::binaryPath("tests/tools/signer.exe") + "\" \"" + cert +
                           "\" \"" + key + "\" \"%1\"";
    const MsiBuildOutcome built = build();
    ASSERT_EQ(built.end, MsiBuildEnd::Built) << built.message;
    EXPECT_EQ(
        test::runShell("osslsigncode verify -CAfile " + test::shellQuote(test::unixPath(cert)) +
                       " " + test::shellQuote(test::unixPath(msi_)) + " >/dev/null 2>&1"),
        0);
    // Signed, it still installs.
    ASSERT_EQ(msiexec("/i \"" + msi_ + "\" /qn"), 0u);
    ASSERT_EQ(msiexec("/x \"" + msi_ + "\" /qn"), 0u);

    // A sign command that fails, or signs nothing, leaves no package at all.
    const std::set<std::string> before = test::filesIn(folder_);
    DeleteFileA(msi_.c_str());
    project_.signCommand =
        "\"" + test::binaryPath("tests/tools/signer.exe") + "\" none.pem none.pem \"%1\"";
    EXPECT_EQ(build().end, MsiBuildEnd::SignFailed);
    project_.signCommand = "cmd /c rem \"%1\"";
    const MsiBuildOutcome unsigned_ = build();
    EXPECT_EQ(unsigned_.end, MsiBuildEnd::Failed);
    EXPECT_NE(unsigned_.message.find("the sign command did not leave a signed package: it carries "
                                     "no signature."),
              std::string::npos)
        << unsigned_.message;
    std::set<std::string> after = before;
    after.erase("MsiWidget.msi");
    EXPECT_EQ(test::filesIn(folder_), after);
}

// The package cannot be moved onto a folder: the step and the system's
// words are named, and neither the package nor its temporary is left.
TEST_F(MsiInstallTest, AFailedStepIsNamedAndLeavesNothing) {
    ASSERT_TRUE(CreateDirectoryA(msi_.c_str(), nullptr));
    const MsiBuildOutcome built = build();
    EXPECT_EQ(built.end, MsiBuildEnd::Failed);
    EXPECT_NE(built.message.find("moving the package into place failed: "), std::string::npos)
        << built.message;
    EXPECT_EQ(test::filesIn(folder_),
              (std::set<std::string>{"MsiWidget.dll", "Autodesk.MsiWidget.Inventor.addin",
                                     "Read me.txt", "Licence.txt", "MsiWidget.msi"}));
    RemoveDirectoryA(msi_.c_str());
}

}  // namespace
}  // namespace vantrel
