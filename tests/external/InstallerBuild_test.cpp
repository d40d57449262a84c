// Create Installer under Wine: the real script writer, the real registry
// entry of NSIS, and a real compile through the tests' makensis.exe.
#include "external/InstallerBuild.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"
#include "common/Sentence.h"

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <vector>

#include "external/Launcher_win.h"
#include "project/FileSystem.h"
#include "registry/RegistryAPI.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/FaultyLauncher.h"
#include "tests/support/RecordingLogViewer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UnixShell.h"
#include "tests/support/WinTestKit.h"
#include "common/Sentence.h"

namespace vantrel {
namespace {

using test::Asked;
using test::binaryPath;
using test::joinPath;
using test::NsisEntry;
using test::okBox;
using test::yesNoBox;

const char* const kLaunch = "Launch NSI Script";

std::string currentFolder() {
    char buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, n);
}

test::FaultyLauncher catchingInstallers() {
    test::FaultyLauncher launcher;
    launcher.unwaited = test::FaultyLauncher::Unwaited::Catch;
    return launcher;
}

class InstallerBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCwd_ = currentFolder();
        dllDir_ = test::scratchFolder("installer-build");
        test::writeFile(joinPath(dllDir_, "Widget.dll"),
                        test::readFile(binaryPath("tests/tools/testaddin.dll")));
        project_.dllPath = joinPath(dllDir_, "Widget.dll");
        deriveNames(project_);
        project_.dllBits = dllBits(files_, project_.dllPath);  // as the window does
        project_.className = "Widget.Addin";
        project_.clsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";
        project_.serverPath = project_.dllPath;
        project_.menuName = "Widget";
        project_.description = "Widget tools";
        project_.installDir = "$PROGRAMFILES\\Widget";
        project_.productName = "Widget";
        // No template file beside the "program": the built-in one is used,
        // after its one warning.
        prompt_.asked.clear();
    }
    void TearDown() override { SetCurrentDirectoryA(oldCwd_.c_str()); }

    void build() {
        InstallerBuildContext context = contextWith(writer_, launcher_);
        buildInstaller(project_, context);
    }
    // Create Installer as the window runs it, with the window's words.
    InstallerBuildContext contextWith(NsiScriptWriter& writer, Launcher& launcher) {
        InstallerBuildContext context{writer, files_, registry_, launcher, shell_, prompt_};
        narrator_.bind(context, project_, viewer_);
        return context;
    }
    std::string scriptPath() const { return joinPath(dllDir_, "Widget.nsi"); }
    std::string installerPath() const { return joinPath(dllDir_, "InstWidget.exe"); }
    std::string logPath() const { return joinPath(dllDir_, "InstWidget.log"); }

    // The questions after the template warning of the first load.
    std::vector<Asked> askedAfterWarning() const {
        std::vector<Asked> rest = prompt_.asked;
        if (!rest.empty() && rest.front().text.rfind("Not Found or Empty file: ", 0) == 0)
            rest.erase(rest.begin());
        return rest;
    }

    std::string oldCwd_, dllDir_;
    // Stands for the program's folder; set before the writer is made.
    std::string exeDir_ = test::scratchFolder("installer-build-exe");
    AddinProject project_;
    test::ScriptedPrompt prompt_;
    StdFileSystem files_;
    WinRegistry registry_;
    // The built installer is not started: it would show its own window.
    test::FaultyLauncher launcher_ = catchingInstallers();
    test::RecordingShell shell_;
    test::RecordingLogViewer viewer_{prompt_};
    WindowNarrator narrator_{prompt_};
    NsiScriptWriter writer_{files_, exeDir_, defaultNsiTemplate, defaultNetNsiTemplate};
    NsisEntry nsis_;
};

TEST_F(InstallerBuildTest, CompilesARealInstallerAndOffersToRunIt) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    prompt_.answer({Answer::No, Answer::Yes});
    build();

    EXPECT_EQ(
        askedAfterWarning(),
        (std::vector<Asked>{okBox("Script Created Successfully"),
                            yesNoBox("Do you want to launch the NSI Script Editor?", kLaunch),
                            yesNoBox("Script Created Successfully, do you want to run it?")}));
    EXPECT_TRUE(test::fileExists(installerPath()));
    // makensis ran in the DLL's folder; this process's own folder stayed.
    EXPECT_EQ(currentFolder(), oldCwd_);
    ASSERT_EQ(launcher_.waited.size(), 1u);
    EXPECT_EQ(launcher_.workingFolders, std::vector<std::string>{project_.dllFolder});
    // The test add-in is built for the tests' own machine; a 64-bit one gets
    // a 64-bit installer.
#ifdef _WIN64
    const std::string target = "\"/XTarget amd64-unicode\" ";
#else
    const std::string target;
#endif
    EXPECT_EQ(launcher_.waited[0], "\"" + binaryPath("tests/tools/nsis") +
                                       "\\makensis.exe\" \"/OInstWidget.log\" " + target +
                                       "\"Widget.nsi\"");
    // makensis's log lies beside the script, and a good build shows none.
    EXPECT_NE(test::readFile(logPath()).find("Output: "), std::string::npos);
    EXPECT_TRUE(viewer_.shown.empty());
    EXPECT_EQ(launcher_.started, std::vector<std::string>{"\"" + installerPath() + "\""});
    EXPECT_EQ(launcher_.styles, std::vector<int>{1});
    EXPECT_TRUE(shell_.opened.empty());
}

// A .NET add-in gets the registry-free installer, packed with the manifest
// that Build Script wrote beside the DLL.
TEST_F(InstallerBuildTest, ADotNetAddinGetsTheRegistryFreeInstaller) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    test::writeFile(project_.dllPath,
                    test::readFile(binaryPath("tests/dotnet/DotNetAddin-anycpu.dll")));
    project_.dllIsDotNet = true;
    test::writeFile(joinPath(dllDir_, "Autodesk.Widget.Inventor.addin"), "<Addin/>\r\n");
    prompt_.answer({Answer::No, Answer::No});
    build();

    EXPECT_EQ(
        askedAfterWarning(),
        (std::vector<Asked>{okBox("Script Created Successfully"),
                            yesNoBox("Do you want to launch the NSI Script Editor?", kLaunch),
                            yesNoBox("Script Created Successfully, do you want to run it?")}));
    EXPECT_TRUE(test::fileExists(installerPath()));
    const std::string script = test::readFile(scriptPath());
    EXPECT_NE(script.find("\r\n!define ADDIN_MANIFEST \"Autodesk.Widget.Inventor.addin\""),
              std::string::npos);
    EXPECT_NE(script.find("\r\n!include MultiUser.nsh\r\n"), std::string::npos);
    EXPECT_EQ(script.find("RegDLL"), std::string::npos);
}

TEST_F(InstallerBuildTest, DeclinedElevationIsToldAndAClosedWindowHearsNothing) {
    const std::string declined =
        " was not started: administrator permission was declined.\r\n"
        "Nothing was changed.";
    const LaunchOutcome compilerDeclined{LaunchProblem::Declined, "makensis.exe", "Canceled."};
    const LaunchOutcome windowClosed{LaunchProblem::WindowClosed, "makensis.exe", ""};
    const LaunchOutcome installerDeclined{LaunchProblem::Declined, "InstWidget.exe", "Canceled."};
    const LaunchOutcome installerMissing{LaunchProblem::NotStarted, "InstWidget.exe",
                                         "File not found."};
    const struct {
        const char* what;
        std::optional<LaunchOutcome> compiler, installer;
        std::vector<Asked> after;  // what follows the editor question
    } cases[] = {
        {"compiler declined", compilerDeclined, std::nullopt, {okBox("makensis.exe" + declined)}},
        {"window closed while compiling", windowClosed, std::nullopt, {}},
        {"installer declined",
         std::nullopt,
         installerDeclined,
         {yesNoBox("Script Created Successfully, do you want to run it?"),
          okBox("InstWidget.exe" + declined)}},
        {"installer refused",
         std::nullopt,
         installerMissing,
         {yesNoBox("Script Created Successfully, do you want to run it?"),
          okBox("The installer could not be started.\r\n\r\n"
                "InstWidget.exe could not be started: File not found.")}},
    };
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launcher_.waitedEnd = c.compiler;
        launcher_.refuseUnwaited = c.installer;
        prompt_.asked.clear();
        if (c.installer)
            prompt_.answer({Answer::No, Answer::Yes});
        else
            prompt_.answer({Answer::No});
        build();
        EXPECT_EQ(prompt_.unusedAnswers(), 0u);
        std::vector<Asked> expected = {
            okBox("Script Created Successfully"),
            yesNoBox("Do you want to launch the NSI Script Editor?", kLaunch)};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(askedAfterWarning(), expected);
        EXPECT_TRUE(shell_.opened.empty());
    }
}

TEST_F(InstallerBuildTest, YesToTheEditorOpensTheScriptAndCompilesNothing) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    prompt_.answer({Answer::Yes});
    build();

    EXPECT_EQ(
        askedAfterWarning(),
        (std::vector<Asked>{okBox("Script Created Successfully"),
                            yesNoBox("Do you want to launch the NSI Script Editor?", kLaunch)}));
    EXPECT_EQ(shell_.opened, std::vector<std::string>{scriptPath()});
    EXPECT_TRUE(launcher_.waited.empty());
    EXPECT_FALSE(test::fileExists(installerPath()));
}

TEST_F(InstallerBuildTest, WithoutNsisItSaysSo) {
    NsisEntry::remove();
    prompt_.answer({Answer::No});
    build();

    EXPECT_EQ(askedAfterWarning().back(), okBox("NSIS does not appear to be installed"));
    EXPECT_EQ(currentFolder(), oldCwd_);
    EXPECT_TRUE(launcher_.waited.empty());
}

TEST_F(InstallerBuildTest, ACompilerThatCannotStartOffersTheEditor) {
    ASSERT_TRUE(NsisEntry::set(joinPath(dllDir_, "no-nsis-here")));
    prompt_.answer({Answer::No, Answer::Yes});
    build();

    // The question first, then the system's own reason.
    const Asked asked = askedAfterWarning().back();
    EXPECT_EQ(asked.title, kLaunch);
    EXPECT_EQ(asked.buttons, Buttons::YesNo);
    EXPECT_EQ(asked.text.rfind("makensis.exe failed to run, do you want to edit the Script?\r\n\r\n"
                               "makensis.exe could not be started: ",
                               0),
              0u)
        << asked.text;
    EXPECT_EQ(shell_.opened, std::vector<std::string>{scriptPath()});
}

// A user's template with a bad line: makensis's own words reach the user,
// in the question and in the log viewer, and its log stays beside the script.
TEST_F(InstallerBuildTest, ABrokenScriptEndsInMakensissLogEvenWithAnOldInstallerPresent) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    test::writeFile(installerPath(), "an installer from an earlier build");
    test::writeFile(joinPath(exeDir_, "InventorAddinTemplate.nsi"),
                    "Name \"#NAME\"\r\nThisIsNoNsisCommand\r\n");
    prompt_.answer({Answer::No, Answer::No});
    build();

    const std::string log = test::readFile(logPath());
    const std::string what = "Invalid command: \"ThisIsNoNsisCommand\"";
    const std::size_t whatAt = log.find(what + "\n");
    ASSERT_NE(whatAt, std::string::npos) << log;
    const std::size_t whereAt = log.find("Error in script \"", whatAt);
    ASSERT_NE(whereAt, std::string::npos) << log;
    const std::string where = log.substr(whereAt, log.find('\n', whereAt) - whereAt);
    EXPECT_NE(where.find("on line 2 -- aborting creation process"), std::string::npos) << where;

    ASSERT_EQ(prompt_.asked.size(), 3u);
    EXPECT_EQ(prompt_.asked[2],
              yesNoBox("The installer failed to be created, do you want to edit the Script?\r\n\r\n"
                       "makensis says:\r\n" +
                           what + "\r\n" + where +
                           "\r\n\r\n"
                           "The whole log is in " +
                           logPath(),
                       kLaunch));
    ASSERT_EQ(viewer_.shown.size(), 1u);
    const auto& shown = viewer_.shown[0];
    EXPECT_EQ(shown.title, "InstWidget.log - makensis log");
    EXPECT_EQ(shown.log, log);
    EXPECT_EQ(shown.firstErrorLine,
              static_cast<std::size_t>(std::count(log.begin(), log.begin() + whatAt, '\n')));
    EXPECT_EQ(shown.questionsBefore, 2u);  // open while the user answers
    EXPECT_TRUE(launcher_.started.empty());
    EXPECT_TRUE(shell_.opened.empty());
}

TEST_F(InstallerBuildTest, AnEarlierBuildsLogIsNotTakenForThisOnes) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    test::writeFile(logPath(), "Invalid command: \"FromAnEarlierBuild\"\n");
    // A compiler that fails at once and writes nothing, as a crashed one would.
    test::FaultyLauncher compiler;
    compiler.failAtOnce = true;
    InstallerBuildContext context = contextWith(writer_, compiler);
    prompt_.answer({Answer::No, Answer::Yes});
    buildInstaller(project_, context);

    EXPECT_EQ(askedAfterWarning().back(),
              yesNoBox("The installer failed to be created, do you want to edit the Script?\r\n\r\n"
                       "makensis left no log in " +
                           logPath(),
                       kLaunch));
    EXPECT_TRUE(viewer_.shown.empty());
    EXPECT_EQ(shell_.opened, std::vector<std::string>{scriptPath()});
}

TEST_F(InstallerBuildTest, AScriptThatCannotBeWrittenStopsAtOnce) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    project_.dllPath = joinPath(dllDir_, "missing-folder\\Widget.dll");
    deriveNames(project_);
    build();

    const std::vector<Asked> rest = askedAfterWarning();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], okBox("Failed to open: Widget.nsi"));
    EXPECT_EQ(rest[1], okBox("Script Creation Failed"));
    EXPECT_TRUE(launcher_.waited.empty());
}

TEST_F(InstallerBuildTest, AnOldScriptIsNotTakenForANewOneThatFailedToWrite) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    test::writeFile(scriptPath(), "; the script of an earlier run\r\n");
    test::FaultyFileSystem failing;
    failing.failEveryWrite = true;
    NsiScriptWriter writer{failing, exeDir_, defaultNsiTemplate};
    InstallerBuildContext context = contextWith(writer, launcher_);
    buildInstaller(project_, context);

    const std::vector<Asked> rest = askedAfterWarning();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], okBox("Failed to write: Widget.nsi"));
    EXPECT_EQ(rest[1], okBox("Script Creation Failed"));
    EXPECT_EQ(test::readFile(scriptPath()), "; the script of an earlier run\r\n");
    EXPECT_TRUE(launcher_.waited.empty());
}

TEST_F(InstallerBuildTest, AFolderThatCannotBeEnteredStopsBeforeCompiling) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    // No right to the folder, or gone after the script was written.
    launcher_.refusedFolder = project_.dllFolder;
    prompt_.answer({Answer::No});
    build();

    EXPECT_EQ(askedAfterWarning().back(),
              okBox("The add-in's folder could not be made the current folder:\r\n" +
                    project_.dllFolder));
    EXPECT_TRUE(launcher_.waited.empty());
    EXPECT_EQ(currentFolder(), oldCwd_);
}

// Signing: a certificate made for the run, the tests' signer.exe (Debian's
// osslsigncode behind a Windows program) as the sign command, and
// osslsigncode's verdict on what makensis wrote.
class SigningTest : public InstallerBuildTest {
protected:
    void SetUp() override {
        InstallerBuildTest::SetUp();
        // A quote in the folder's name: the command then holds two of
        // NSIS's three quote characters.
        const std::string folder = test::scratchFolder("signing cert's");
        cert_ = joinPath(folder, "cert.pem");
        key_ = joinPath(folder, "key.pem");
        ASSERT_TRUE(test::makeTestCertificate(cert_, key_));
        ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
        // The registry-free installer installs for the current user.
        test::writeFile(project_.dllPath,
                        test::readFile(binaryPath("tests/dotnet/DotNetAddin-anycpu.dll")));
        project_.dllIsDotNet = true;
        test::writeFile(joinPath(dllDir_, "Autodesk.Widget.Inventor.addin"), "<Addin/>\r\n");
    }
    void TearDown() override {
        SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_VERSION", nullptr);
        InstallerBuildTest::TearDown();
    }
    std::string signCommand(const std::string& cert) const {
        return "\"" + binaryPath("tests/tools/signer.exe") + "\" \"" + cert + "\" \"" + key_ +
               "\" \"%1\"";
    }
    int verify(const std::string& file) const {
        return test::runShell("osslsigncode verify -CAfile " +
                              test::shellQuote(test::unixPath(cert_)) + " " +
                              test::shellQuote(test::unixPath(file)) + " >/dev/null 2>&1");
    }
    std::string cert_, key_;
};

TEST_F(SigningTest, SignsTheInstallerAndTheUninstallerItWrites) {
    project_.signCommand = signCommand(cert_);
    prompt_.answer({Answer::No, Answer::No});
    build();

    EXPECT_EQ(
        askedAfterWarning(),
        (std::vector<Asked>{okBox("Script Created Successfully"),
                            yesNoBox("Do you want to launch the NSI Script Editor?", kLaunch),
                            yesNoBox("Script Created Successfully, do you want to run it?")}));
    // makensis is asked its version first, then builds with the command.
    ASSERT_EQ(launcher_.waited.size(), 2u);
    // Asked directly, never through the command processor.
    const std::string asked = "makensis.exe\" /VERSION";
    ASSERT_GT(launcher_.waited[0].size(), asked.size());
    EXPECT_EQ(launcher_.waited[0].substr(launcher_.waited[0].size() - asked.size()), asked);
    EXPECT_NE(launcher_.waited[1].find(" \"/X!finalize `"), std::string::npos);
    EXPECT_NE(launcher_.waited[1].find(" \"/X!uninstfinalize `"), std::string::npos);
    ASSERT_TRUE(test::fileExists(installerPath()));
    EXPECT_EQ(verify(installerPath()), 0);

    // The uninstaller is written when the installer runs.
    const std::string folder =
        test::environment("APPDATA") + "\\Autodesk\\ApplicationPlugins\\Widget";
    const std::string uninstaller = folder + "\\UninstWidget.exe";
    ASSERT_EQ(test::runToTheEnd("\"" + installerPath() + "\" /S /CurrentUser"), 0u);
    ASSERT_TRUE(test::fileExists(uninstaller));
    EXPECT_EQ(verify(uninstaller), 0);
    EXPECT_EQ(test::runToTheEnd("\"" + uninstaller + "\" /S /CurrentUser"), 0u);
    EXPECT_FALSE(test::fileExists(uninstaller));
}

// Paths and the sign command reach makensis and the command processor as
// typed: "docs$\readme.txt" holds $\r, a folder named ${NSISDIR} names a
// define, "sign$\new" holds $\n, and $%VANTREL_NOTE% is makensis's way to
// an environment variable (the command processor reads only %VANTREL_NOTE%).
TEST_F(SigningTest, PathsAndTheSignCommandReachMakensisAsTyped) {
    const std::string docs = joinPath(dllDir_, "docs$");
    const std::string licences = joinPath(dllDir_, "${NSISDIR}");
    const std::string notes = joinPath(joinPath(dllDir_, "sign$"), "new");
    for (const std::string& folder : {docs, licences, joinPath(dllDir_, "sign$"), notes})
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    test::writeFile(joinPath(docs, "readme.txt"), "Read me.\r\n");
    test::writeFile(joinPath(licences, "lic.txt"), "Licensed.\r\n");
    project_.readmePath = joinPath(docs, "readme.txt");
    project_.licensePath = joinPath(licences, "lic.txt");
    SetEnvironmentVariableA("VANTREL_NOTE", "noted");
    project_.signCommand = "\"" + binaryPath("tests/tools/signer.exe") + "\" /NOTE \"" +
                           joinPath(notes, "sign$%VANTREL_NOTE%.txt") + "\" \"" + cert_ + "\" \"" +
                           key_ + "\" \"%1\"";
    prompt_.answer({Answer::No, Answer::No});
    build();
    SetEnvironmentVariableA("VANTREL_NOTE", nullptr);

    ASSERT_EQ(askedAfterWarning().size(), 3u) << viewer_.shown.size();
    EXPECT_EQ(askedAfterWarning()[2].text, "Script Created Successfully, do you want to run it?");
    EXPECT_EQ(verify(installerPath()), 0);
    // The command processor, not makensis, put the variable in.
    EXPECT_TRUE(test::fileExists(joinPath(notes, "sign$noted.txt")));

    const std::string folder =
        test::environment("APPDATA") + "\\Autodesk\\ApplicationPlugins\\Widget";
    ASSERT_EQ(test::runToTheEnd("\"" + installerPath() + "\" /S /CurrentUser"), 0u);
    EXPECT_EQ(test::readFile(joinPath(folder, "readme.txt")), "Read me.\r\n");
    ASSERT_EQ(test::runToTheEnd("\"" + joinPath(folder, "UninstWidget.exe") + "\" /S /CurrentUser"),
              0u);
}

// An installer's name with a percent sign: no command processor reads it.
TEST_F(InstallerBuildTest, APercentSignInTheInstallersNameStaysAsTyped) {
    ASSERT_TRUE(NsisEntry::set(binaryPath("tests/tools/nsis")));
    project_.installerName = "Inst%OS%.exe";
    prompt_.answer({Answer::No, Answer::No});
    build();

    ASSERT_EQ(askedAfterWarning().size(), 3u);
    EXPECT_EQ(askedAfterWarning()[2].text, "Script Created Successfully, do you want to run it?");
    EXPECT_TRUE(test::fileExists(joinPath(dllDir_, "Inst%OS%.exe")));
    EXPECT_TRUE(test::fileExists(joinPath(dllDir_, "Inst%OS%.log")));
    EXPECT_FALSE(test::fileExists(joinPath(dllDir_, "InstWindows_NT.exe")));
    EXPECT_FALSE(test::fileExists(joinPath(dllDir_, "InstWindows_NT.log")));
}

// A sign command that fails fails the build the way a broken script does,
// and the unsigned installer makensis leaves behind is not kept.
TEST_F(SigningTest, AFailingSignCommandFailsTheBuildAndLeavesNoInstaller) {
    test::writeFile(installerPath(), "an installer from an earlier build");
    project_.signCommand = signCommand(joinPath(dllDir_, "no-such-cert.pem"));
    prompt_.answer({Answer::No, Answer::No});
    build();

    ASSERT_EQ(askedAfterWarning().size(), 3u);
    const Asked asked = askedAfterWarning()[2];
    EXPECT_EQ(asked.title, kLaunch);
    // The uninstaller is written, and signed, first.
    EXPECT_EQ(asked.text.rfind("The installer failed to be created, do you want to edit the Script?"
                               "\r\n\r\nmakensis says:\r\nUninstFinalize command returned ",
                               0),
              0u)
        << asked.text;
    EXPECT_EQ(viewer_.shown.size(), 1u);
    EXPECT_FALSE(test::fileExists(installerPath()));
    EXPECT_TRUE(launcher_.started.empty());
}

TEST_F(SigningTest, AMakensisOlderThan308BuildsNothing) {
    SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_VERSION", "v3.04");
    project_.signCommand = signCommand(cert_);
    prompt_.answer({Answer::No});
    build();

    EXPECT_EQ(askedAfterWarning(),
              (std::vector<Asked>{
                  okBox("Script Created Successfully"),
                  yesNoBox("Do you want to launch the NSI Script Editor?", kLaunch),
                  okBox("Signing needs NSIS 3.08 or later, which signs the uninstaller as "
                        "well as the installer. Nothing was built. This "
                        "makensis.exe says it is v3.04.")}));
    EXPECT_EQ(launcher_.waited.size(), 1u);  // the version only
    EXPECT_FALSE(test::fileExists(installerPath()));
}

TEST_F(SigningTest, ACommandMakensisCannotTakeIsRefusedBeforeAnythingIsWritten) {
    const struct {
        std::string command, message;
    } cases[] = {
        {"sign.exe 'a' `b` \"%1\"", kMsgSignNoQuote},
        {"sign.exe \"file\"", kMsgSignNoFileMark},
        {"sign.exe \"%1\"\r\ndel x", kMsgSignLineBreak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        prompt_.asked.clear();
        project_.signCommand = c.command;
        build();
        EXPECT_EQ(prompt_.asked,
                  std::vector<Asked>{okBox(fill(c.message, {{"command", c.command}}))});
        EXPECT_FALSE(test::fileExists(scriptPath()));
        EXPECT_TRUE(launcher_.waited.empty());
    }
}

}  // namespace
}  // namespace vantrel
