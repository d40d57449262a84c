// Create MSI's road on any machine: what is refused before anything is
// written, the files it packs, the sign command on the package before it
// is moved into place, and the step each failure names. msi.dll itself is
// tested under Wine.
#include "external/MsiBuild.h"

#include <gtest/gtest.h>

#include "external/SignCommand.h"
#include "generators/NameGuid.h"
#include "tests/support/FakeLauncher.h"
#include "tests/support/MemoryFiles.h"

namespace vantrel {
namespace {

const char* const kClsid = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";

// Records what it was asked to write, sign-check and move.
class RecordingWriter : public MsiWriter {
public:
    std::string newGuid() override { return "{ABCDEF01-2222-3333-4444-555555555555}"; }
    MsiWriteResult write(const MsiPackage& package, const std::string& path) override {
        written = package;
        writtenPath = path;
        return writeResult;
    }
    std::string signatureProblem(const std::string& path) override {
        checked.push_back(path);
        return signature;
    }
    bool replace(const std::string& from, const std::string& to, std::string& reason) override {
        moves.push_back({from, to});
        reason = replaceReason;
        return replaceReason.empty();
    }
    void remove(const std::string& path) override { removed.push_back(path); }
    int codePage() override { return 1252; }

    MsiWriteResult writeResult;
    std::string signature, replaceReason;
    std::optional<MsiPackage> written;
    std::string writtenPath;
    std::vector<std::string> checked, removed;
    std::vector<std::pair<std::string, std::string>> moves;
};

class MsiBuildTest : public ::testing::Test {
protected:
    MsiBuildTest() {
        project_.dllPath = "C:\\Addins\\Widget.dll";
        deriveNames(project_);
        project_.dllIsDotNet = true;
        project_.registryFree = true;
        project_.clsid = kClsid;
        project_.productName = "Widget Tools";
        project_.productVersion = "2.3.4";
        project_.description = "Widget tools";
        project_.readmePath = "C:\\Docs\\Readme.txt";
        files_.files["C:\\Addins\\Widget.dll"] = std::string(100, 'x');
        files_.files["C:\\Addins\\Autodesk.Widget.Inventor.addin"] = "<Addin/>";
        files_.files["C:\\Docs\\Readme.txt"] = "read";
    }
    MsiBuildOutcome build() { return buildMsi(project_, files_, writer_, launcher_); }

    AddinProject project_;
    test::MemoryFiles files_;
    RecordingWriter writer_;
    test::FakeLauncher launcher_;
    const std::string temporary_ = "C:\\Addins\\Widget.ABCDEF01.vantrel-tmp.msi";
};

TEST_F(MsiBuildTest, PacksWhatTheRegistryFreeInstallerInstallsAndMovesItIntoPlace) {
    const MsiBuildOutcome outcome = build();
    ASSERT_EQ(outcome.end, MsiBuildEnd::Built) << outcome.message;
    EXPECT_EQ(outcome.path, "C:\\Addins\\Widget.msi");
    EXPECT_EQ(outcome.message,
              "The Windows Installer package was built:\r\nC:\\Addins\\Widget.msi");
    EXPECT_EQ(writer_.writtenPath, temporary_);
    EXPECT_EQ(
        writer_.moves,
        (std::vector<std::pair<std::string, std::string>>{{temporary_, "C:\\Addins\\Widget.msi"}}));
    EXPECT_TRUE(launcher_.runs.empty());
    ASSERT_TRUE(writer_.written);
    const MsiTable* fileTable = writer_.written->table("File");
    ASSERT_EQ(fileTable->rows.size(), 3u);
    EXPECT_EQ(fileTable->rows[0][2], "Widget.dll");
    EXPECT_EQ(fileTable->rows[0][3], "100");
    EXPECT_EQ(fileTable->rows[1][2], "AUTODE~1.ADD|Autodesk.Widget.Inventor.addin");
    EXPECT_EQ(fileTable->rows[2][2], "Readme.txt");
    EXPECT_EQ(writer_.written->cabinet[1].source, "C:\\Addins\\Autodesk.Widget.Inventor.addin");
    // Without a publisher, Programs and Features names the product's.
    EXPECT_EQ(writer_.written->property("Manufacturer"), "Widget Tools");
    // The UpgradeCode follows from the class until the project keeps one.
    EXPECT_EQ(outcome.upgradeCode, nameGuid(kClsid, "UpgradeCode"));
    EXPECT_EQ(writer_.written->property("UpgradeCode"), outcome.upgradeCode);

    project_.upgradeCode = "{0a1b2c3d-0000-4000-8000-000000000001}";
    project_.publisher = "Widget Works";
    EXPECT_EQ(build().upgradeCode, "{0A1B2C3D-0000-4000-8000-000000000001}");
    EXPECT_EQ(writer_.written->property("Manufacturer"), "Widget Works");
}

// Several builds: each in the folder of its releases with its own .addin,
// as the registry-free NSIS installer lays them out; the readme at the top.
TEST_F(MsiBuildTest, EachBuildGoesIntoTheFolderOfItsReleases) {
    project_.firstRelease = "2022";
    project_.lastRelease = "2024";
    project_.furtherBuilds = {{"2025-", "C:\\Addins\\net8\\Widget.dll"}};
    files_.files["C:\\Addins\\net8\\Widget.dll"] = std::string(80, 'y');
    files_.files["C:\\Addins\\net8\\Autodesk.Widget.Inventor.addin"] = "<Addin/>";
    std::vector<std::string> placed;
    for (const MsiFile& file : msiFiles(project_))
        placed.push_back(file.subfolder + "|" + file.name + "|" + file.source);
    EXPECT_EQ(
        placed,
        (std::vector<std::string>{
            "2022-2024|Widget.dll|C:\\Addins\\Widget.dll",
            "2022-2024|Autodesk.Widget.Inventor.addin|C:\\Addins\\Autodesk.Widget.Inventor.addin",
            "2025|Widget.dll|C:\\Addins\\net8\\Widget.dll",
            "2025|Autodesk.Widget.Inventor.addin|C:\\Addins\\net8\\Autodesk.Widget.Inventor.addin",
            "|Readme.txt|C:\\Docs\\Readme.txt",
        }));
    const MsiBuildOutcome outcome = build();
    EXPECT_EQ(outcome.end, MsiBuildEnd::Built) << outcome.message;
}

TEST_F(MsiBuildTest, RefusesBeforeAnythingIsWritten) {
    const struct {
        const char* what;
        std::function<void(AddinProject&)> change;
        const char* words;
    } cases[] = {
        {"a registered add-in",
         [](AddinProject& p) {
             p.dllIsDotNet = false;
             p.registryFree = false;
         },
         kMsgMsiRegistryFreeOnly},
        {"a version Windows Installer cannot compare",
         [](AddinProject& p) { p.productVersion = "2.3.4-beta"; },
         "Product Version \"2.3.4-beta\": Windows Installer takes a version"},
        {"an UpgradeCode that is no GUID", [](AddinProject& p) { p.upgradeCode = "Widget"; },
         "UpgradeCode \"Widget\" is no GUID"},
        {"a fourth number alone changed since the last package",
         [](AddinProject& p) {
             p.msiVersion = "2.3.4";
             p.productVersion = "2.3.4.1";
         },
         "Product Version \"2.3.4.1\": the last package was version 2.3.4, and Windows "
         "Installer compares only the first three numbers"},
        {"the UpgradeCode of zeros",
         [](AddinProject& p) { p.upgradeCode = "{00000000-0000-0000-0000-000000000000}"; },
         "UpgradeCode \"{00000000-0000-0000-0000-000000000000}\" is the GUID of zeros alone"},
        {"a readme named like the DLL",
         [](AddinProject& p) { p.readmePath = "C:\\Docs\\widget.DLL"; },
         "two files to install have the same name, C:\\Addins\\Widget.dll and "
         "C:\\Docs\\widget.DLL."},
        {"a licence that is not there",
         [](AddinProject& p) { p.licensePath = "C:\\Docs\\Gone.txt"; },
         "a file to install cannot be read, C:\\Docs\\Gone.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddinProject saved = project_;
        c.change(project_);
        const MsiBuildOutcome outcome = build();
        project_ = saved;
        EXPECT_NE(outcome.end, MsiBuildEnd::Built);
        EXPECT_EQ(outcome.message.rfind("The Windows Installer package was not built: "
                                        "C:\\Addins\\Widget.msi\r\n",
                                        0),
                  0u)
            << outcome.message;
        EXPECT_NE(outcome.message.find(c.words), std::string::npos) << outcome.message;
        EXPECT_FALSE(writer_.written);
        EXPECT_TRUE(writer_.moves.empty());
    }
}

TEST_F(MsiBuildTest, SignsThePackageBeforeItIsMovedIntoPlace) {
    project_.signCommand = "signtool sign /f \"C:\\Keys\\cert.pfx\" \"%1\"";
    const MsiBuildOutcome outcome = build();
    ASSERT_EQ(outcome.end, MsiBuildEnd::Built) << outcome.message;
    EXPECT_EQ(
        launcher_.commandLines(),
        std::vector<std::string>{"\"C:\\windows\\system32\\cmd.exe\" /s /c \"signtool sign /f "
                                 "\"C:\\Keys\\cert.pfx\" \"" +
                                 temporary_ + "\"\""});
    EXPECT_EQ(writer_.checked, std::vector<std::string>{temporary_});
    EXPECT_EQ(writer_.moves.size(), 1u);
}

// Each failure names its step and keeps the system's words; nothing is
// left under the temporary name and nothing is moved into place.
TEST_F(MsiBuildTest, AFailureNamesItsStepAndLeavesNoPackage) {
    project_.signCommand = "sign \"%1\"";
    const struct {
        const char* what;
        std::function<void(RecordingWriter&, test::FakeLauncher&)> arrange;
        MsiBuildEnd end;
        const char* words;
    } cases[] = {
        {"the cabinet",
         [](RecordingWriter& w, test::FakeLauncher&) {
             w.writeResult = {false, MsiStep::Cabinet, "",
                              "There is not enough space on the disk."};
         },
         MsiBuildEnd::Failed,
         "packing the files into a cabinet (cabinet.dll) failed: There is not enough space on the "
         "disk."},
        {"a table",
         [](RecordingWriter& w, test::FakeLauncher&) {
             w.writeResult = {false, MsiStep::Tables, "File", "Function failed during execution."};
         },
         MsiBuildEnd::Failed, "writing the table File failed: Function failed during execution."},
        {"the sign command",
         [](RecordingWriter&, test::FakeLauncher& l) {
             test::FakeLauncher::End end;
             end.exitCode = 3;
             l.ends.push_back(end);
         },
         MsiBuildEnd::SignFailed, "the sign command failed with exit code 3."},
        {"no signature",
         [](RecordingWriter& w, test::FakeLauncher&) { w.signature = "it carries no signature."; },
         MsiBuildEnd::Failed,
         "the sign command did not leave a signed package: it carries no signature."},
        {"the move",
         [](RecordingWriter& w, test::FakeLauncher&) { w.replaceReason = "Access is denied."; },
         MsiBuildEnd::Failed, "moving the package into place failed: Access is denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writer_ = RecordingWriter();
        launcher_ = test::FakeLauncher();
        c.arrange(writer_, launcher_);
        const MsiBuildOutcome outcome = build();
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_NE(outcome.message.find(c.words), std::string::npos) << outcome.message;
        EXPECT_EQ(writer_.removed, std::vector<std::string>{temporary_});
        EXPECT_TRUE(c.end != MsiBuildEnd::Failed || std::string(c.what) == "the move" ||
                    writer_.moves.empty());
    }
}

}  // namespace
}  // namespace vantrel
