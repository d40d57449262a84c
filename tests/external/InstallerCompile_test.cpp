// The compile step on the host: NSIS's registry entry, makensis's runs as
// scripted, and its log and installer in memory. The real makensis and its
// installers are the Wine tests' (InstallerBuild_test).
#include "external/InstallerCompile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/FakeLauncher.h"
#include "tests/support/FakeRegistry.h"
#include "tests/support/MemoryFiles.h"

namespace vantrel {
namespace {

using End = CompileOutcome::End;

const std::string kFolder = "C:\\Addins\\";
const std::string kInstaller = kFolder + "InstGizmo.exe";
const std::string kLog = kFolder + "InstGizmo.log";
const std::string kCompile = "\"C:\\NSIS\\makensis.exe\" \"/OInstGizmo.log\" \"Gizmo.nsi\"";

struct Compile {
    AddinProject project;
    test::MemoryFiles files;
    test::FakeRegistry registry;
    test::FakeLauncher launcher;

    Compile() {
        project.dllPath = kFolder + "Gizmo.dll";
        deriveNames(project);
        registry.setValue("SOFTWARE\\NSIS", "C:\\NSIS");
        launcher.onlyScripted = true;
    }
    // makensis as scripted: its exit code, what it writes, how its run ended.
    void makensis(unsigned long exitCode, std::function<void()> effect, LaunchOutcome outcome = {},
                  bool started = true) {
        launcher.ends.push_back({started, exitCode, std::move(effect), outcome});
    }
    void writes(const std::string& path, const std::string& bytes) { files.files[path] = bytes; }
    CompileOutcome run() { return compileInstaller(project, files, registry, launcher); }
};

// Each way a build ends, with what it ran and what it leaves behind.
TEST(InstallerCompile, EachEndFromTheRegistryEntryToTheInstaller) {
    const struct {
        const char* what;
        std::function<void(Compile&)> given;
        End end;
        std::size_t runs;
        bool installerLeft;
    } cases[] = {
        {"no NSIS entry", [](Compile& c) { c.registry.clear(); }, End::NoCompiler, 0, false},
        {"an entry with a number in it",
         [](Compile& c) { c.registry.setValue("SOFTWARE\\NSIS", "\x05"); }, End::CompilerEntryBad,
         0, false},
        {"built",
         [](Compile& c) {
             c.makensis(0, [&c] {
                 c.writes(kInstaller, "MZ");
                 c.writes(kLog, "Output: InstGizmo.exe\r\n");
             });
         },
         End::Built, 1, true},
        {"makensis failed",
         [](Compile& c) {
             c.makensis(1, [&c] { c.writes(kLog, "Error in script \"Gizmo.nsi\" on line 3\r\n"); });
         },
         End::CompileFailed, 1, false},
        {"exit 0 and no installer", [](Compile& c) { c.makensis(0, nullptr); }, End::CompileFailed,
         1, false},
        {"not started",
         [](Compile& c) {
             c.makensis(0, nullptr, {LaunchProblem::NotStarted, "", "gone"}, false);
         },
         End::CompilerNotRun, 1, false},
        {"the DLL's folder refused",
         [](Compile& c) {
             c.makensis(0, nullptr, {LaunchProblem::FolderRefused, "", "no such folder"}, false);
         },
         End::FolderFailed, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Compile compile;
        c.given(compile);
        const CompileOutcome outcome = compile.run();
        EXPECT_EQ(outcome.end, c.end);
        ASSERT_EQ(compile.launcher.runs.size(), c.runs);
        EXPECT_EQ(compile.files.fileExists(kInstaller), c.installerLeft);
        if (c.runs == 0) continue;
        // makensis runs in the DLL's folder, on the script beside the DLL.
        EXPECT_EQ(compile.launcher.runs[0].commandLine, kCompile);
        EXPECT_EQ(compile.launcher.runs[0].workingFolder, kFolder);
        EXPECT_TRUE(compile.launcher.runs[0].waited);
    }
}

// A failed build's log is read for the window and the console to quote;
// an earlier build's log is never taken for this one's.
TEST(InstallerCompile, AFailedBuildBringsItsOwnLogAndFirstError) {
    Compile compile;
    compile.writes(kLog, "an earlier build's log");
    compile.makensis(1, [&] {
        compile.writes(kLog,
                       "Processing script file: \"Gizmo.nsi\"\r\n"
                       "Invalid command: Fle\r\nError in script \"Gizmo.nsi\" on line 12 -- "
                       "aborting creation process\r\n");
    });
    const CompileOutcome outcome = compile.run();
    ASSERT_EQ(outcome.end, End::CompileFailed);
    EXPECT_TRUE(outcome.logRead);
    EXPECT_EQ(outcome.log.find("an earlier"), std::string::npos);
    EXPECT_NE(outcome.error.what.find("Invalid command: Fle"), std::string::npos)
        << outcome.error.what;

    Compile silent;
    silent.writes(kLog, "an earlier build's log");
    silent.makensis(1, nullptr);
    EXPECT_FALSE(silent.run().logRead);
}

// A build Vantrel ended keeps no installer, and its log says so at its end.
TEST(InstallerCompile, AnEndedBuildKeepsNothingAndItsLogSaysWhy) {
    Compile compile;
    compile.makensis(0,
                     [&] {
                         compile.writes(kInstaller, "MZ half");
                         compile.writes(kLog, "Processing script file");
                     },
                     {LaunchProblem::TimedOut, "", ""});
    EXPECT_EQ(compile.run().end, End::CompileFailed);
    EXPECT_FALSE(compile.files.fileExists(kInstaller));
    EXPECT_EQ(
        compile.files.files[kLog],
        "Processing script file\r\nVantrel: makensis.exe and all it had started were ended before "
        "the build was done; no installer was kept.\r\n");
}

// Signing asks makensis its version first; one before 3.08 would leave the
// uninstaller unsigned, and an installer the sign command left unsigned is
// not kept.
TEST(InstallerCompile, SigningNeedsAMakensisThatSignsAndASignedInstaller) {
    const auto signing = [](Compile& c, const char* version) {
        c.project.signCommand = "sign.cmd \"%1\"";
        c.makensis(0, [&c, version] { c.writes(kLog, version); });
    };
    Compile old;
    signing(old, "v3.06.1\r\n");
    const CompileOutcome tooOld = old.run();
    EXPECT_EQ(tooOld.end, End::CompilerCannotSign);
    EXPECT_EQ(tooOld.versionLine, "v3.06.1");
    ASSERT_EQ(old.launcher.runs.size(), 1u);
    EXPECT_EQ(old.launcher.runs[0].commandLine, "\"C:\\NSIS\\makensis.exe\" /VERSION");

    Compile mute;
    signing(mute, "");
    const CompileOutcome unknown = mute.run();
    EXPECT_EQ(unknown.end, End::CompilerCannotSign);
    EXPECT_EQ(unknown.versionLine, "");

    // NSIS's entry names a folder makensis is no longer in: it could not
    // run, which is not a makensis that left its version unsaid.
    Compile stale;
    stale.project.signCommand = "sign.cmd \"%1\"";
    stale.makensis(0, nullptr, {LaunchProblem::NotStarted, "makensis.exe", "File not found."},
                   false);
    const CompileOutcome notRun = stale.run();
    EXPECT_EQ(notRun.end, End::CompilerNotRun);
    EXPECT_EQ(notRun.lastRun.outcome.systemText, "File not found.");
    EXPECT_EQ(stale.launcher.runs.size(), 1u);

    Compile unsigned_;
    signing(unsigned_, "v3.10\r\n");
    unsigned_.makensis(0, [&] { unsigned_.writes(kInstaller, "MZ"); });
    const CompileOutcome notSigned = unsigned_.run();
    EXPECT_EQ(notSigned.end, End::NotSigned);
    EXPECT_FALSE(notSigned.signatureProblem.empty());
    EXPECT_FALSE(unsigned_.files.fileExists(kInstaller));
    ASSERT_EQ(unsigned_.launcher.runs.size(), 2u);
    EXPECT_NE(unsigned_.launcher.runs[1].commandLine.find("sign.cmd"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
