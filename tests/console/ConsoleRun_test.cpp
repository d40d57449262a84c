// The console program's run with stand-ins, for the faults the real tools
// cannot show on demand: a regedit that fails, and a registration that
// succeeds yet leaves the DLL's class missing.
#include "console/ConsoleRun.h"

#include "external/InstallerCompile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/FakeLauncher.h"
#include "tests/support/FakeRegistry.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/PeImages.h"

namespace vantrel {
namespace {

using test::MemoryFiles;

class ConsoleRun : public ::testing::Test {
protected:
    int run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--dll", kDll, "--menu", "Gizmo", "--description", "Tools",
                                         "--install-dir", "C:\\G", "--product", "Gizmo",
                                         "--write-reg"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runWith(args);
    }
    int runWith(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        const ParsedCommandLine parsed = parseCommandLine(args);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        ConsoleServices services{files, registry, tools, out, err, "vantrelc", "C:\\exe",
                                 CodePage(), [] { return std::string(); },
                                 [] { return std::string("no reason"); },
                                 [] { return std::string(); }, windows1252ToUtf8,
                                 asciiCaseRules()};
        return runConsole(parsed.options, services);
    }

    const std::string kDll = "C:\\a\\Gizmo.dll";
    MemoryFiles files;
    test::FakeRegistry registry;
    test::FakeLauncher tools;
    std::ostringstream out, err;

    void SetUp() override {
        files.files[kDll] = "MZ";
        tools.mustWait = true;  // the console waits for every tool it starts
    }
};

TEST_F(ConsoleRun, AMergeThatRegeditFailsIsAToolFailure) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    tools.exitCodes["regedit.exe"] = 1;
    EXPECT_EQ(run({"--merge"}), kExitTool);
    ASSERT_EQ(tools.runs.size(), 1u);
    EXPECT_NE(tools.runs[0].commandLine.find("regedit.exe\" /s \"C:\\a\\Reg-Gizmo.reg\""),
              std::string::npos);
    EXPECT_NE(err.str().find("Add to Registry?\n-> Yes\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("vantrelc: regedit.exe failed with exit code 1\n"), std::string::npos)
        << err.str();
    // Both files are written whole all the same, as the window writes them.
    EXPECT_TRUE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));
    EXPECT_TRUE(files.fileExists("C:\\a\\UnReg-Gizmo.reg"));
    EXPECT_EQ(out.str().find("Merged"), std::string::npos) << out.str();
}

// A build ended at its limit keeps nothing it half made, and its log no
// longer reads as makensis left it.
TEST_F(ConsoleRun, ABuildEndedAtItsLimitKeepsNoInstaller) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    registry.setValue("SOFTWARE\\NSIS", "C:\\NSIS");
    tools.ends.push_back({true, 1223, [this] {
                              files.files["C:\\a\\InstGizmo.exe"] = "half an installer";
                              files.files["C:\\a\\InstGizmo.log"] = "Processing script file";
                          },
                          {LaunchProblem::TimedOut, "makensis.exe", ""}});
    EXPECT_EQ(runWith({"--dll", kDll, "--menu", "Gizmo", "--description", "Tools", "--install-dir",
                       "C:\\G", "--product", "Gizmo", "--compile"}),
              kExitTool);
    EXPECT_NE(err.str().find("vantrelc: makensis.exe ran longer than "),
              std::string::npos) << err.str();
    EXPECT_FALSE(files.fileExists("C:\\a\\InstGizmo.exe"));
    EXPECT_EQ(files.files["C:\\a\\InstGizmo.log"],
              std::string("Processing script file\r\nVantrel: makensis.exe") + kLogEndedBefore + "\r\n");
}

TEST_F(ConsoleRun, ARegistrationThatFindsNoClassIsTriedOnce) {
    EXPECT_EQ(run({"--register"}), kExitNoClass);
    EXPECT_EQ(tools.runs.size(), 1u);  // the question comes again, answered No
    EXPECT_NE(err.str().find("Do you want to register the Dll?\n-> Yes\n"), std::string::npos);
    EXPECT_NE(err.str().find("Do you want to register the Dll?\n-> No\n"), std::string::npos);
    EXPECT_NE(err.str().find("vantrelc: neither the registry nor the DLL's own declaration knows a class of "
                            "C:\\a\\Gizmo.dll\n"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));
}

TEST_F(ConsoleRun, TheProjectFileFillsWhatTheCommandLineLeavesOpen) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    files.files["C:\\a\\Gizmo.vantrel"] =
        "[Vantrel]\r\nFormat=1\r\nMenuName=From the file\r\nDescription=Gizmo tools\r\n"
        "InstallDir=$PROGRAMFILES\\Gizmo\r\nProductName=Gizmo\r\nRegFile=Custom.reg\r\n"
        "R6Category=0\r\n";
    EXPECT_EQ(runWith({"--dll", kDll, "--menu", "From the command line", "--r6", "--write-reg"}),
              kExitOk)
        << err.str();
    EXPECT_EQ(out.str().rfind("Read C:\\a\\Gizmo.vantrel\n", 0), 0u) << out.str();
    // The relative name is taken from the DLL's folder; the options win.
    const std::string reg = files.files["C:\\a\\Custom.reg"];
    EXPECT_NE(reg.find("@=\"From the command line\""), std::string::npos) << reg;
    EXPECT_NE(reg.find("@=\"Gizmo tools\""), std::string::npos) << reg;
    EXPECT_NE(reg.find("SupportedSoftwareVersionGreaterThan"), std::string::npos) << reg;
    EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));
    // Read only: written with --save-project alone.
    EXPECT_EQ(files.files["C:\\a\\Gizmo.vantrel"].find("command line"), std::string::npos);
}

TEST_F(ConsoleRun, SavedValuesReplayToTheSameFiles) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    files.files["C:\\a\\docs\\Read Me.txt"] = "read me";
    EXPECT_EQ(run({"--no-r6", "--readme", "C:\\a\\docs\\Read Me.txt", "--save-project"}), kExitOk)
        << err.str();
    EXPECT_NE(out.str().find("Wrote C:\\a\\Gizmo.vantrel\n"), std::string::npos) << out.str();
    const std::string saved = files.files["C:\\a\\Gizmo.vantrel"];
    EXPECT_NE(saved.find("\r\nReadme=docs\\Read Me.txt\r\n"), std::string::npos) << saved;
    const std::string reg = files.files["C:\\a\\Reg-Gizmo.reg"];
    files.files.erase("C:\\a\\Reg-Gizmo.reg");

    EXPECT_EQ(runWith({"--dll", kDll, "--write-reg"}), kExitOk) << err.str();
    EXPECT_EQ(files.files["C:\\a\\Reg-Gizmo.reg"], reg);
    EXPECT_EQ(files.files["C:\\a\\Gizmo.vantrel"], saved);
}

TEST_F(ConsoleRun, ADamagedOrMissingProjectFileStopsTheRun) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    files.files["C:\\a\\Gizmo.vantrel"] = "[Vantrel]\r\nFormat=1\r\nMenuName\r\n";
    EXPECT_EQ(run({"--save-project"}), kExitFile);
    EXPECT_EQ(err.str(),
              "vantrelc: cannot read C:\\a\\Gizmo.vantrel: line 3: this is neither a [section], "
              "a key=value line nor a comment\n");
    EXPECT_EQ(files.files["C:\\a\\Gizmo.vantrel"], "[Vantrel]\r\nFormat=1\r\nMenuName\r\n");
    EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));

    EXPECT_EQ(run({"--project", "C:\\b\\None.vantrel"}), kExitFile);
    EXPECT_EQ(err.str(), "vantrelc: cannot read C:\\b\\None.vantrel: it is not there\n");
}

// makensis says its version into the log file it is given, then builds (or
// fails to, when the sign command fails). What a sign command leaves is
// signedInstaller.
void signLikeMakensis(test::FakeLauncher& tools, MemoryFiles& files, const std::string& version,
                      unsigned long makensisExit, const std::string& signedInstaller) {
    tools.mustWait = true;
    tools.exitCodes["makensis.exe\" \"/O"] = makensisExit;
    tools.whileRunning = [&files, &tools, version, makensisExit, signedInstaller] {
        const std::string& commandLine = tools.runs.back().commandLine;
        if (commandLine.find("\" /VERSION") != std::string::npos)
            files.files["C:\\a\\InstGizmo.log"] = version;
        else if (makensisExit == 0)
            files.files["C:\\a\\InstGizmo.exe"] = signedInstaller;
    };
}

TEST_F(ConsoleRun, SignCommandsThatCannotBeKeptBuildNothing) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    registry.setValue("SOFTWARE\\NSIS", "C:\\NSIS");
    const struct {
        const char* what;
        std::string command, version;
        unsigned long makensisExit;
        int code;
        std::size_t runs;
        const char* said;
        std::string leaves = test::signedImage(0x200, 0x40);  // what the sign command leaves
        const char* installer = nullptr;                      // --installer
    } cases[] = {
        {"signed", "sign \"%1\"", "v3.08", 0, kExitOk, 2, ""},
        // A sign command that exits 0 is not believed: what it left is read.
        {"three bytes left", "sign \"%1\"", "v3.08", 0, kExitTool, 2,
         "The sign command did not leave a signed installer: C:\\a\\InstGizmo.exe is no program "
         "file. The file was removed; nothing was built.\n", "MZ!"},
        {"signature cut off", "sign \"%1\"", "v3.08", 0, kExitTool, 2,
         "C:\\a\\InstGizmo.exe has a signature that runs past the end of the file.",
         test::signedImage(0x200, 0x40).substr(0, 0x230)},
        {"percent sign in the installer's name", "sign \"%1\"", "v3.08", 0, kExitBuildCheck, 0,
         "The installer's name holds a percent sign", "", "Inst%OS%.exe"},
        {"sign command failed", "sign \"%1\"", "v3.08", 1, kExitTool, 2,
         "vantrelc: makensis.exe failed with exit code 1; its log is C:\\a\\InstGizmo.log\n"},
        {"older makensis", "sign \"%1\"", "v3.04", 0, kExitTool, 1,
         "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the installer. "
         "Nothing was built. This makensis.exe says it is v3.04.\n"},
        // Unicode makensis writing its version to a file, BOM or none.
        {"UTF-16 version", "sign \"%1\"", std::string("\xFF\xFEv\0" "3\0.\0" "0\0" "4\0", 12),
         0, kExitTool, 1, "This makensis.exe says it is v3.04.\n"},
        {"UTF-16 without BOM", "sign \"%1\"", std::string("v\0" "3\0.\0" "1\0" "0\0", 10), 0,
         kExitOk, 2, ""},
        {"no version", "sign \"%1\"", "Usage: makensis", 0, kExitTool, 1,
         "makensis.exe did not say which version it is. Nothing was built.\n"},
        {"no %1", "sign it", "v3.08", 0, kExitBuildCheck, 0,
         "The sign command has no %1, which stands for the file to sign"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.files = {{kDll, "MZ"}, {"C:\\a\\InstGizmo.exe", "an earlier build"}};
        out.str("");
        err.str("");
        test::FakeLauncher signing;
        signLikeMakensis(signing, files, c.version, c.makensisExit, c.leaves);
        ConsoleServices services{files, registry, signing, out, err, "vantrelc", "C:\\exe",
                                 CodePage(), [] { return std::string("Name \"x\""); },
                                 [] { return std::string("no reason"); },
                                 [] { return std::string(); }, windows1252ToUtf8,
                                 asciiCaseRules()};
        std::vector<std::string> args = {"--dll", kDll, "--menu", "Gizmo", "--description",
                                          "Tools", "--install-dir", "C:\\G", "--product", "Gizmo",
                                          "--compile", "--sign", c.command};
        if (c.installer) args.insert(args.end(), {"--installer", c.installer});
        ParsedCommandLine parsed = parseCommandLine(args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(runConsole(parsed.options, services), c.code);
        EXPECT_EQ(signing.runs.size(), c.runs);
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        const bool built = c.code == kExitOk;
        EXPECT_EQ(out.str().find("Built C:\\a\\InstGizmo.exe") != std::string::npos, built)
            << out.str();
        // A build that failed to sign keeps no installer; one refused early
        // writes nothing at all.
        if (c.makensisExit || (c.code == kExitTool && c.runs == 2)) {
            EXPECT_FALSE(files.fileExists("C:\\a\\InstGizmo.exe"));
        }
        EXPECT_EQ(files.fileExists("C:\\a\\Gizmo.nsi"), c.code != kExitBuildCheck);
    }
}

}  // namespace
}  // namespace vantrel
