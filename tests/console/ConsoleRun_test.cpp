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
#include "tests/support/TestPaths.h"
#include "tests/support/PeImages.h"

namespace vantrel {
namespace {

using test::MemoryFiles;

class ConsoleRun : public ::testing::Test {
protected:
    int run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--dll",         kDll,    "--menu",        "Gizmo",
                                         "--description", "Tools", "--install-dir", "C:\\G",
                                         "--product",     "Gizmo", "--write-reg"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runWith(args);
    }
    int runWith(const std::vector<std::string>& args) { return runWith(args, tools); }
    int runWith(const std::vector<std::string>& args, Launcher& launcher) {
        out.str("");
        err.str("");
        const ParsedCommandLine parsed = parseCommandLine(args);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        ConsoleServices services{files,
                                 registry,
                                 launcher,
                                 out,
                                 err,
                                 "vantrelc",
                                 "C:\\exe",
                                 CodePage(),
                                 [this] { return nsiTemplate; },
                                 [] { return std::string("no reason"); },
                                 [] { return std::string(); },
                                 windows1252Text(),
                                 asciiCaseRules()};
        services.timeoutSeconds = parsed.options.timeoutSeconds;  // as the program gives it
        services.makeRegistryFree = [this](const RegistryFreeRequest& request) {
            requests.push_back(request);
            return embedding;
        };
        return runConsole(parsed.options, services);
    }

    const std::string kDll = "C:\\a\\Gizmo.dll";
    std::string nsiTemplate;  // the built-in script template
    std::vector<RegistryFreeRequest> requests;
    RegistryFreeOutcome embedding;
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
    tools.ends.push_back({true,
                          1223,
                          [this] {
                              files.files["C:\\a\\InstGizmo.exe"] = "half an installer";
                              files.files["C:\\a\\InstGizmo.log"] = "Processing script file";
                          },
                          {LaunchProblem::TimedOut, "makensis.exe", ""}});
    EXPECT_EQ(runWith({"--dll", kDll, "--menu", "Gizmo", "--description", "Tools", "--install-dir",
                       "C:\\G", "--product", "Gizmo", "--compile"}),
              kExitTool);
    EXPECT_NE(err.str().find("vantrelc: makensis.exe ran longer than "), std::string::npos)
        << err.str();
    EXPECT_FALSE(files.fileExists("C:\\a\\InstGizmo.exe"));
    EXPECT_EQ(
        files.files["C:\\a\\InstGizmo.log"],
        "Processing script file\r\nVantrel: makensis.exe and all it had started were ended before "
        "the build was done; no installer was kept.\r\n");
}

TEST_F(ConsoleRun, ARegistrationThatFindsNoClassIsTriedOnce) {
    EXPECT_EQ(run({"--register"}), kExitNoClass);
    EXPECT_EQ(tools.runs.size(), 1u);  // the question comes again, answered No
    EXPECT_NE(err.str().find("Do you want to register the Dll?\n-> Yes\n"), std::string::npos);
    EXPECT_NE(err.str().find("Do you want to register the Dll?\n-> No\n"), std::string::npos);
    EXPECT_NE(err.str().find(
                  "vantrelc: neither the registry nor the DLL's own declaration knows a class of "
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

// A project file shared with other tools: --save-project rewrites only
// Vantrel's own keys.
TEST_F(ConsoleRun, SaveProjectKeepsWhatIsNotVantrels) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    const std::string head = "; shared with the build script\n[Build]\nConfiguration=Release\n\n";
    const std::string tail = "\n[Sign]\nTool=signtool\n";
    files.files["C:\\a\\Gizmo.vantrel"] =
        head + "[Vantrel]\nFormat=2\nMenuName=Old\nAuthor=Ann\n" + tail;
    EXPECT_EQ(runWith({"--dll", kDll, "--menu", "New", "--description", "d", "--install-dir",
                       "C:\\G", "--product", "Gizmo", "--write-reg", "--save-project"}),
              kExitOk)
        << err.str();
    const std::string saved = files.files["C:\\a\\Gizmo.vantrel"];
    EXPECT_EQ(saved.rfind(head + "[Vantrel]\nFormat=2\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("\nMenuName=New\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nAuthor=Ann\n" + tail), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Old"), std::string::npos) << saved;
}

TEST_F(ConsoleRun, AUnicodeProjectFileReachesTheFilesAsTheSameCharacters) {
    // A .NET add-in, so that the .addin (UTF-8) is written beside the .reg files (ANSI).
    files.files[kDll] = test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll"));
    const std::string project =
        "\xEF\xBB\xBF[Vantrel]\r\nFormat=1\r\nMenuName=Gr\xC3\xB6\xC3\x9F"
        "e\r\n";
    files.files["C:\\a\\Gizmo.vantrel"] = project;
    EXPECT_EQ(runWith({"--dll", kDll, "--description", "Tools", "--install-dir", "C:\\G",
                       "--product", "Gizmo", "--write-reg", "--save-project"}),
              kExitOk)
        << err.str();
    const std::string addin = files.files["C:\\a\\Autodesk.Gizmo.Inventor.addin"];
    EXPECT_NE(addin.find(">Gr\xC3\xB6\xC3\x9F"
                         "e<"),
              std::string::npos)
        << addin;
    const std::string reg = files.files["C:\\a\\Reg-Gizmo.reg"];
    EXPECT_NE(reg.find("\"Gr\xF6\xDF"
                       "e\""),
              std::string::npos)
        << reg;
    // Saved again as UTF-8 with its mark.
    const std::string saved = files.files["C:\\a\\Gizmo.vantrel"];
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(saved.find("\r\nMenuName=Gr\xC3\xB6\xC3\x9F"
                         "e\r\n"),
              std::string::npos)
        << saved;

    // What the code page cannot hold stops the run before anything is written.
    files.files.erase("C:\\a\\Reg-Gizmo.reg");
    files.files["C:\\a\\Gizmo.vantrel"] =
        project.substr(0, project.find("MenuName")) + "MenuName=\xE6\x97\xA5\xE6\x9C\xAC\r\n";
    EXPECT_EQ(runWith({"--dll", kDll, "--write-reg"}), kExitFile);
    EXPECT_EQ(err.str(),
              "vantrelc: cannot read C:\\a\\Gizmo.vantrel: line 3: MenuName holds "
              "characters that the Windows code page cannot hold\n");
    EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));
}

TEST_F(ConsoleRun, ADllCutShortIsRefusedBeforeAnythingRuns) {
    const std::string whole = test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll"));
    files.files[kDll] = whole.substr(0, whole.size() / 2);
    EXPECT_EQ(run({"--register", "--merge"}), kExitBuildCheck);
    EXPECT_EQ(err.str(),
              "C:\\a\\Gizmo.dll is not an add-in: the file is damaged (its section .text runs "
              "past the end of the file).\n");
    EXPECT_TRUE(tools.runs.empty());
    EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));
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

TEST_F(ConsoleRun, SaveProjectMakesTheFileProjectNames) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    EXPECT_EQ(run({"--project", "C:\\b\\New.vantrel", "--save-project"}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("Wrote C:\\b\\New.vantrel\n"), std::string::npos) << out.str();
    EXPECT_NE(files.files["C:\\b\\New.vantrel"].find("\r\nMenuName=Gizmo\r\n"), std::string::npos);
    EXPECT_FALSE(files.fileExists("C:\\a\\Gizmo.vantrel"));
}

// A value the project file gave is blamed on the file, its key and line,
// never on an option nobody typed; what it holds is shown, not sent.
TEST_F(ConsoleRun, AProjectFilesValueIsRefusedWithItsKeyAndLine) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    files.files["C:\\a\\Gizmo.vantrel"] =
        "[Vantrel]\r\nFormat=1\r\n\r\nMenuName=Giz\x1B[31mmo\r\nProductName=A\x1B]0;x\x07\r\n";
    EXPECT_EQ(
        runWith({"--dll", kDll, "--description", "d", "--install-dir", "C:\\G", "--write-reg"}),
        kExitBuildCheck);
    EXPECT_EQ(
        err.str(),
        "MenuName on line 4 of C:\\a\\Gizmo.vantrel: a control character cannot be written "
        "into the registration file, the manifest or the installer script (character 0x1B).\n");
    // The same value typed is the option's.
    EXPECT_EQ(runWith({"--dll", kDll, "--menu=Giz\x1Bmo", "--description", "d", "--install-dir",
                       "C:\\G", "--write-reg"}),
              kExitBuildCheck);
    EXPECT_EQ(err.str().rfind("--menu: a control character", 0), 0u) << err.str();
    // Words a message quotes from a file reach the terminal escaped.
    EXPECT_EQ(plainLines("a\x1B[2J\tb\r\nc\x07"), "a\\x1B[2J\tb\nc\\x07");
}

// Nothing is written when an output would land on an input or on another
// output; a path the project file gave stays in the DLL's folder.
TEST_F(ConsoleRun, OutputsNeverLandOnInputs) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    const std::string project = "C:\\a\\Gizmo.vantrel";
    const std::string head = "[Vantrel]\r\nFormat=1\r\n";
    const struct {
        const char* what;
        std::string file;  // the project file; empty for none
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"the DLL from the file",
         head + "RegFile=Gizmo.dll\r\n",
         {},
         "cannot write C:\\a\\Gizmo.dll as the registration file (RegFile on line 3 of " + project +
             "): it is the add-in DLL (--dll)"},
        {"the DLL typed",
         "",
         {"--installer", "gizmo.DLL"},
         "cannot write C:\\a\\gizmo.DLL as the installer (--installer): it is the add-in DLL "
         "(--dll)"},
        {"above the DLL's folder",
         head + "RegFile=..\\precious.txt\r\n",
         {},
         "cannot write C:\\a\\..\\precious.txt as the registration file (RegFile on line 3 of " +
             project + "): a path from a project file stays inside the DLL's folder C:\\a\\"},
        {"both on one file",
         head + "RegFile=Same.reg\r\nUnRegFile=same.reg\r\n",
         {},
         "cannot write C:\\a\\same.reg as the unregistration file (UnRegFile on line 4 of " +
             project + "): the registration file (RegFile on line 3 of " + project +
             ") is written there too"},
        {"on the project file",
         "",
         {"--reg-file", project, "--save-project"},
         "cannot write " + project +
             " as the registration file (--reg-file): it is the project file"},
        {"a new project file on an output",
         "",
         {"--project", "C:\\a\\Reg-Gizmo.reg", "--save-project"},
         "cannot write C:\\a\\Reg-Gizmo.reg as the registration file: it is the project file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.files = {{kDll, "MZ"}, {"C:\\precious.txt", "precious"}};
        if (!c.file.empty()) files.files[project] = c.file;
        const auto before = files.files;
        EXPECT_EQ(run(c.args), kExitFile);
        EXPECT_EQ(err.str(), "vantrelc: " + c.said + "\n");
        EXPECT_EQ(files.files, before);
        EXPECT_TRUE(tools.runs.empty());
    }
    // Typed, a path may go anywhere that is no input.
    files.files = {{kDll, "MZ"}};
    EXPECT_EQ(run({"--reg-file", "C:\\out\\Reg.reg"}), kExitOk) << err.str();
    EXPECT_TRUE(files.fileExists("C:\\out\\Reg.reg"));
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
    nsiTemplate = "Name \"x\"";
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
         "file. The file was removed; nothing was built.\n",
         "MZ!"},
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
        {"UTF-16 version", "sign \"%1\"",
         std::string("\xFF\xFEv\0"
                     "3\0.\0"
                     "0\0"
                     "4\0",
                     12),
         0, kExitTool, 1, "This makensis.exe says it is v3.04.\n"},
        {"UTF-16 without BOM", "sign \"%1\"",
         std::string("v\0"
                     "3\0.\0"
                     "1\0"
                     "0\0",
                     10),
         0, kExitOk, 2, ""},
        {"no version", "sign \"%1\"", "Usage: makensis", 0, kExitTool, 1,
         "makensis.exe did not say which version it is. Nothing was built.\n"},
        {"no %1", "sign it", "v3.08", 0, kExitBuildCheck, 0,
         "The sign command has no %1, which stands for the file to sign"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.files = {{kDll, "MZ"}, {"C:\\a\\InstGizmo.exe", "an earlier build"}};
        test::FakeLauncher signing;
        signLikeMakensis(signing, files, c.version, c.makensisExit, c.leaves);
        std::vector<std::string> args = {
            "--dll", kDll,        "--menu", "Gizmo",     "--description", "Tools",  "--install-dir",
            "C:\\G", "--product", "Gizmo",  "--compile", "--sign",        c.command};
        if (c.installer) args.insert(args.end(), {"--installer", c.installer});
        EXPECT_EQ(runWith(args, signing), c.code);
        EXPECT_EQ(signing.runs.size(), c.runs);
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        const bool built = c.code == kExitOk;
        EXPECT_EQ(out.str().find("Built C:\\a\\InstGizmo.exe") != std::string::npos, built)
            << out.str();
        // Said with where it came from before makensis is started for it.
        EXPECT_EQ(out.str().find("Signing with the command from --sign: " + c.command + "\n") !=
                      std::string::npos,
                  c.code != kExitBuildCheck)
            << out.str();
        // A build that failed to sign keeps no installer; one refused early
        // writes nothing at all.
        if (c.makensisExit || (c.code == kExitTool && c.runs == 2)) {
            EXPECT_FALSE(files.fileExists("C:\\a\\InstGizmo.exe"));
        }
        EXPECT_EQ(files.fileExists("C:\\a\\Gizmo.nsi"), c.code != kExitBuildCheck);
    }
}

// The build server's checkout is trusted as its command line is, but the
// log says which command ran and where it came from.
TEST_F(ConsoleRun, TheProjectFilesSignCommandIsSaidWithTheFileBeforeItRuns) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    registry.setValue("SOFTWARE\\NSIS", "C:\\NSIS");
    files.files["C:\\a\\Gizmo.vantrel"] = "[Vantrel]\r\nFormat=1\r\nSignCommand=sign \"%1\"\r\n";
    signLikeMakensis(tools, files, "v3.08", 0, test::signedImage(0x200, 0x40));
    nsiTemplate = "Name \"x\"";
    EXPECT_EQ(runWith({"--dll", kDll, "--menu", "Gizmo", "--description", "Tools", "--install-dir",
                       "C:\\G", "--product", "Gizmo", "--compile"}),
              kExitOk)
        << err.str();
    const std::string said = "Signing with the command from C:\\a\\Gizmo.vantrel: sign \"%1\"\n";
    const auto at = out.str().find(said);
    ASSERT_NE(at, std::string::npos) << out.str();
    EXPECT_LT(at, out.str().find("Built C:\\a\\InstGizmo.exe")) << out.str();
    ASSERT_EQ(tools.runs.size(), 2u);
    EXPECT_NE(tools.runs[1].commandLine.find("!finalize"), std::string::npos);
}

// On the registry road a native add-in is told where Inventor lists it.
TEST_F(ConsoleRun, TheRegistryRoadSaysWhichReleasesListIt) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    EXPECT_EQ(run({}), kExitOk) << err.str();
    EXPECT_NE(out.str().find(std::string(kMsgRegistryRoadReleases) + "\n"), std::string::npos)
        << out.str();
    EXPECT_TRUE(requests.empty());
}

// A refused embedding stops the run before any file is written, with the
// reason; the request carries the registry's class and threading model.
TEST_F(ConsoleRun, ARefusedEmbeddingStopsTheRun) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    registry.setValue("CLSID\\{1}\\InProcServer32|ThreadingModel", "Both");
    struct Case {
        RegistryFreeEnd end;
        const char* reason;
        int exitCode;
        const char* says;
    } cases[] = {
        {RegistryFreeEnd::CannotRead, "The file is in use.", kExitFile,
         "vantrelc: C:\\a\\Gizmo.dll was not changed: it cannot be opened for writing: The file is "
         "in use.\n"},
        {RegistryFreeEnd::Signed, "", kExitBuildCheck, "Give a sign command"},
        {RegistryFreeEnd::OtherClass, "", kExitBuildCheck,
         "its manifest declares another class for it, {2}, and the registry's class is {1}."},
        {RegistryFreeEnd::SignFailed, "", kExitTool, "the sign command failed with exit code 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        embedding = RegistryFreeOutcome();
        embedding.end = c.end;
        embedding.reason = c.reason;
        embedding.otherClsid = "{2}";
        embedding.signRun.started = true;
        embedding.signRun.exitCode = 1;
        requests.clear();
        EXPECT_EQ(run({"--make-registry-free"}), c.exitCode);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].dllPath, kDll);
        EXPECT_EQ(requests[0].facts.clsid, "{1}");
        EXPECT_EQ(requests[0].facts.progid, "Gizmo.Addin");
        EXPECT_EQ(requests[0].facts.threadingModel, "Both");
        EXPECT_EQ(requests[0].facts.dllFileName, "Gizmo.dll");
        EXPECT_EQ(requests[0].facts.description, "Tools");
    }
    // --keep-registered wins over a project file that asks for it.
    files.files["C:\\a\\Gizmo.vantrel"] = "[Vantrel]\r\nFormat=1\r\nMakeRegistryFree=1\r\n";
    requests.clear();
    EXPECT_EQ(run({"--keep-registered"}), kExitOk) << err.str();
    EXPECT_TRUE(requests.empty());
    embedding.end = RegistryFreeEnd::Signed;
    EXPECT_EQ(run({}), kExitBuildCheck);
    EXPECT_EQ(requests.size(), 1u);
    // A signed DLL is signed again by the project file's command, which is
    // said with its file before it runs.
    files.files[kDll] = test::signedImage(0x200, 0x40);
    files.files["C:\\a\\Gizmo.vantrel"] =
        "[Vantrel]\r\nFormat=1\r\nMakeRegistryFree=1\r\nSignCommand=sign.exe \"%1\"\r\n";
    embedding.end = RegistryFreeEnd::Made;
    requests.clear();
    EXPECT_EQ(run({}), kExitOk) << err.str();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].signCommand, "sign.exe \"%1\"");
    const std::string said = out.str();
    const auto signing =
        said.find("Signing with the command from C:\\a\\Gizmo.vantrel: sign.exe \"%1\"");
    ASSERT_NE(signing, std::string::npos) << said;
    EXPECT_LT(signing, said.find("now declares the class")) << said;
}

// --msi's values are checked with every other value, before anything is
// registered, embedded or written: a refusal leaves every file as it was.
TEST_F(ConsoleRun, APackageThatWouldBeRefusedWritesNothingFirst) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"a version of five parts",
         {"--msi", "--product-version", "1.2.3.4.5"},
         "--product-version \"1.2.3.4.5\": "},
        {"an UpgradeCode that is no GUID", {"--msi", "--upgrade-code", "Gizmo"},
         "--upgrade-code \"Gizmo\" is no GUID"},
        {"before the DLL is registered",
         {"--msi", "--register", "--upgrade-code", "{1234}"},
         "--upgrade-code \"{1234}\" is no GUID"},
        {"a registered add-in, made registry-free by nothing",
         {"--msi", "--merge"},
         "a package is built for a registry-free add-in"},
        {"before the DLL is made registry-free",
         {"--msi", "--make-registry-free", "--product-version", "1.2.3.4.5"},
         "--product-version \"1.2.3.4.5\": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry.clear();
        if (std::string(c.what) != "before the DLL is registered")
            registry.addClass("Gizmo.Addin", "{1}", kDll);
        files.files = {{kDll, "MZ"},
                       {"C:\\a\\Reg-Gizmo.reg", "an earlier one"},
                       {"C:\\a\\Autodesk.Gizmo.Inventor.addin", "an earlier one"}};
        const auto before = files.files;
        requests.clear();
        EXPECT_EQ(run(c.args), kExitBuildCheck);
        EXPECT_EQ(err.str().rfind("The Windows Installer package was not built: C:\\a\\Gizmo.msi\n",
                                  0),
                  0u)
            << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(files.files, before);
        EXPECT_TRUE(tools.runs.empty());
        EXPECT_TRUE(requests.empty());
    }
}

// What happened, each in the sentence that names it: a sign command ended
// at --timeout, a release range without its first year, an installer
// that needs the .addin --write-reg writes.
TEST_F(ConsoleRun, EachEndIsToldForWhatItIs) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    embedding = RegistryFreeOutcome();
    embedding.end = RegistryFreeEnd::SignFailed;
    embedding.signRun.program = "cmd.exe";
    embedding.signRun.started = true;
    embedding.signRun.exitCode = 1223;
    embedding.signRun.outcome = {LaunchProblem::TimedOut, "cmd.exe", ""};
    EXPECT_EQ(run({"--make-registry-free", "--timeout", "10"}), kExitTool);
    EXPECT_EQ(err.str(),
              "vantrelc: C:\\a\\Gizmo.dll was not changed: the sign command ran longer than 10 "
              "seconds and was ended (--timeout sets the limit).\n");
    // The window's words, where no --timeout was given.
    embedding.signRun.outcome.problem = LaunchProblem::Stopped;
    EXPECT_EQ(registryFreeMessage(kDll, "{1}", embedding),
              kDll + " was not changed: the sign command was stopped before it ended.");

    EXPECT_EQ(run({"--releases", "-2025"}), kExitBuildCheck);
    EXPECT_EQ(err.str(),
              "--releases \"-2025\": the first release is missing before the dash; give the "
              "releases as 2022-2024, 2025- (2025 and later) or 2025.\n");
    EXPECT_FALSE(files.fileExists("C:\\a\\Reg-Gizmo.reg"));

    // A .NET add-in, which Inventor loads through its .addin.
    files.files[kDll] = test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll"));
    registry.clear();
    registry.setValue("SOFTWARE\\NSIS", "C:\\NSIS");
    const std::vector<std::string> compileOnly = {
        "--dll", kDll,        "--menu", "Gizmo",     "--description", "Tools", "--install-dir",
        "C:\\G", "--product", "Gizmo",  "--compile", "--releases",    "2025-"};
    EXPECT_EQ(runWith(compileOnly), kExitFile);
    EXPECT_EQ(err.str(),
              "vantrelc: the registry-free installer installs "
              "C:\\a\\Autodesk.Gizmo.Inventor.addin, which is not there: add --write-reg, which "
              "writes it before the installer is compiled\n");
    EXPECT_FALSE(files.fileExists("C:\\a\\Gizmo.nsi"));
    EXPECT_TRUE(tools.runs.empty());
    // Written by --write-reg, or by an earlier run: the installer is compiled.
    std::vector<std::string> withReg = compileOnly;
    withReg.push_back("--write-reg");
    runWith(withReg);
    EXPECT_TRUE(files.fileExists("C:\\a\\Autodesk.Gizmo.Inventor.addin")) << err.str();
    EXPECT_TRUE(files.fileExists("C:\\a\\Gizmo.nsi")) << err.str();
    files.files.erase("C:\\a\\Gizmo.nsi");
    runWith(compileOnly);
    EXPECT_TRUE(files.fileExists("C:\\a\\Gizmo.nsi")) << err.str();
}

// A later version's project file: its own keys are told under the file's
// name and written back by --save-project.
TEST_F(ConsoleRun, ALaterVersionsKeysAreToldAndSavedBack) {
    registry.addClass("Gizmo.Addin", "{1}", kDll);
    files.files["C:\\a\\Gizmo.vantrel"] =
        "[Vantrel]\r\nFormat=2\r\nProductVersion=3.0.0\r\nAuthor=Ann\r\n";
    EXPECT_EQ(run({"--save-project"}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("Read C:\\a\\Gizmo.vantrel\n  line 4: Author is a value of a later "
                             "version of Vantrel; it has no effect here and stays in the file.\n"),
              std::string::npos)
        << out.str();
    const std::string& saved = files.files["C:\\a\\Gizmo.vantrel"];
    EXPECT_NE(saved.find("ProductVersion=3.0.0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nAuthor=Ann\r\n"), std::string::npos) << saved;
}

// A device named as the DLL is refused before anything opens it, named in
// one plain line.
TEST_F(ConsoleRun, ADeviceAsTheDllIsNamedAndNeverOpened) {
    const std::vector<std::string> args = {
        "--dll", "C:\\a\\COM1.dll", "--menu", "G",         "--description",
        "T",     "--install-dir",   "C:\\G",  "--product", "G"};
    EXPECT_EQ(runWith(args), kExitFile);
    EXPECT_EQ(err.str(), "vantrelc: cannot read C:\\a\\COM1.dll: it is a device, not a file\n");
}

}  // namespace
}  // namespace vantrel
