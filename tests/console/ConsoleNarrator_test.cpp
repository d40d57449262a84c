// The console's words for what the writers did: each outcome, as data, and
// the lines it becomes on each stream, the file it gives up on and the exit
// code that follows.
#include "console/ConsoleNarrator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

#include "console/ConsoleOptions.h"
#include "console/ConsoleRun.h"
#include "tests/support/CompileOutcomes.h"

namespace vantrel {
namespace {

const std::string kReg = "C:\\Add ins\\Reg-Widget.reg";
const std::string kUnreg = "C:\\Add ins\\UnReg-Widget.reg";
const std::string kManifest = "C:\\Add ins\\Autodesk.Widget.Inventor.addin";
const std::string kScript = "C:\\Add ins\\Widget.nsi";
const std::string kTemplate = "C:\\Program\\AddInTemplate.Reg";

const TemplateNotice kMissing{TemplateProblem::NotFoundOrEmpty, kTemplate};
const TemplateNotice kLocked{TemplateProblem::Unreadable, kTemplate};
const std::string kMissingLines =
    "Not Found or Empty file: " + kTemplate + "\nusing built in default\n";
const std::string kLockedLines = "Failed to open: " + kTemplate + "\nusing built in defaults\n";

FileWritten written(const std::string& path) { return {path, WriteResult::Ok, ""}; }
FileWritten failed(const std::string& path, WriteResult result) {
    return {path, result, "Access is denied."};
}

using Outcome = std::variant<RegFilesOutcome, ManifestOutcome, ScriptWrite>;

struct Case {
    const char* what;
    Outcome outcome;
    std::string out, err;
    std::string gaveUpOn;  // the file that failed, when one did
};

std::optional<FileWritten> tell(ConsoleNarrator& narrator, const Outcome& outcome) {
    if (const auto* reg = std::get_if<RegFilesOutcome>(&outcome))
        return narrator.tellRegFiles(*reg);
    if (const auto* manifest = std::get_if<ManifestOutcome>(&outcome))
        return narrator.tellManifest(*manifest);
    const auto& script = std::get<ScriptWrite>(outcome);
    narrator.tellScript(script);
    if (script.end == ScriptWritten::Yes) return std::nullopt;
    return script.outcome.file;
}

TEST(ConsoleNarrator, EachOutcomeBecomesTodaysLinesOnEachStream) {
    const Case cases[] = {
        {"both registration files, first load without a template",
         RegFilesOutcome{{kMissing}, written(kReg), written(kUnreg), {}},
         "Wrote " + kReg + "\nWrote " + kUnreg + "\n", kMissingLines, ""},
        {"the registration file cannot be opened: nothing more",
         RegFilesOutcome{{kMissing}, failed(kReg, WriteResult::OpenFailed), std::nullopt, {}}, "",
         kMissingLines + "Failed to open: " + kReg + "\n", kReg},
        {"the unregistration file fails midway",
         RegFilesOutcome{{}, written(kReg), failed(kUnreg, WriteResult::WriteFailed), {}},
         "Wrote " + kReg + "\n", "Failed to write: " + kUnreg + "\n", kUnreg},
        {"a path too long for the platform",
         RegFilesOutcome{{}, failed(kReg, WriteResult::PathTooLong), std::nullopt, {}}, "",
         "The path is too long to write: " + kReg + "\n", kReg},
        {"a locked template, noticed at both loads",
         RegFilesOutcome{{kLocked}, written(kReg), written(kUnreg), {kLocked}},
         "Wrote " + kReg + "\nWrote " + kUnreg + "\n", kLockedLines + kLockedLines, ""},
        {"a registered add-in needs no manifest",
         ManifestOutcome{ManifestWritten::NotNeeded, {}, {}}, "", "", ""},
        {"a manifest written with the built-in template",
         ManifestOutcome{ManifestWritten::Written, {kMissing}, written(kManifest)},
         "Wrote " + kManifest + "\n", kMissingLines, ""},
        {"a manifest that could not be opened",
         ManifestOutcome{ManifestWritten::Failed, {}, failed(kManifest, WriteResult::OpenFailed)},
         "", "Failed to open: " + kManifest + "\n", kManifest},
        {"a script written", ScriptWrite{ScriptWritten::Yes, {{kMissing}, written(kScript)}},
         "Wrote " + kScript + "\n", kMissingLines + "Script Created Successfully\n", ""},
        {"a script that failed is named without its folder",
         ScriptWrite{ScriptWritten::WriteFailed, {{}, failed(kScript, WriteResult::WriteFailed)}},
         "", "Failed to write: Widget.nsi\nScript Creation Failed\n", kScript},
        {"a script written that is not there",
         ScriptWrite{ScriptWritten::NotThere, {{}, written(kScript)}}, "",
         "Script Creation Failed\n", kScript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out, err;
        ConsoleNarrator narrator(out, err, "vantrelc");
        const std::optional<FileWritten> gaveUp = tell(narrator, c.outcome);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(gaveUp ? gaveUp->path : std::string(), c.gaveUpOn);
    }
}

// The merge is offered between the two files: the registration file is
// said before it, the rest after, and nothing twice.
TEST(ConsoleNarrator, TheMergeStandsBetweenTheTwoFiles) {
    std::ostringstream out, err;
    ConsoleNarrator narrator(out, err, "vantrelc");
    const RegFilesOutcome outcome{{kLocked}, written(kReg), written(kUnreg), {}};
    RegFilesOutcome soFar = outcome;
    soFar.unreg.reset();
    narrator.tellRegFileWritten(soFar);
    out << "[merge]\n";
    err << "[merge]\n";
    EXPECT_EQ(narrator.tellRegFiles(outcome), std::nullopt);
    EXPECT_EQ(out.str(), "Wrote " + kReg + "\n[merge]\nWrote " + kUnreg + "\n");
    EXPECT_EQ(err.str(), kLockedLines + "[merge]\n");
}

TEST(ConsoleNarrator, AFileNotWrittenEndsTheRunWithTheSystemsReason) {
    struct Case {
        ScriptWrite write;
        std::string line;
    };
    const Case cases[] = {
        {{ScriptWritten::WriteFailed, {{}, failed(kScript, WriteResult::OpenFailed)}},
         "vantrelc: cannot write " + kScript + ": Access is denied.\n"},
        // Written, yet gone when looked for: no reason of the system's.
        {{ScriptWritten::NotThere, {{}, written(kScript)}},
         "vantrelc: cannot write " + kScript + ": it is not there\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        ConsoleNarrator narrator(out, err, "vantrelc");
        EXPECT_EQ(narrator.cannotWriteScript(c.write), kExitFile);
        EXPECT_EQ(err.str(), c.line);
        EXPECT_EQ(out.str(), "");
    }
}

// How a compile ended, as data, and the lines and exit code it becomes: the
// window's boxes as they read with each question answered No, then the
// console's own line.
TEST(ConsoleNarrator, EachCompileEndBecomesItsLinesAndExitCode) {
    using End = CompileOutcome::End;
    AddinProject project;
    project.dllPath = "C:\\Add ins\\Widget.dll";
    deriveNames(project);
    const std::string log = "C:\\Add ins\\InstWidget.log";
    const auto ended = &test::compileEnded;
    CompileOutcome failed = ended(End::CompileFailed);
    failed.lastRun.exitCode = 1;
    failed.logRead = true;
    failed.log = "Invalid command: Fle\r\nError in script";
    failed.error.line = 0;
    failed.error.what = "Invalid command: Fle";
    CompileOutcome timedOut = ended(End::CompileFailed);
    timedOut.lastRun.outcome.problem = LaunchProblem::TimedOut;
    CompileOutcome noInstaller = ended(End::CompileFailed);
    CompileOutcome notRun = ended(End::CompilerNotRun);
    notRun.lastRun.outcome = {LaunchProblem::NotStarted, "makensis.exe", "File not found."};
    CompileOutcome refused = ended(End::FolderFailed);
    refused.lastRun.started = false;
    refused.lastRun.outcome = {LaunchProblem::FolderRefused, "makensis.exe", "The folder is gone."};
    const std::string failedQuestion =
        compilerFailureText("The installer failed to be created, do you want to edit the Script?",
                            failed.error, log, true);
    const std::string plainQuestion = compilerFailureText(
        "The installer failed to be created, do you want to edit the Script?", {}, log, false);
    const struct {
        const char* what;
        CompileOutcome outcome;
        std::string out, err;
        int exitCode;
    } cases[] = {
        {"built", ended(End::Built),
         "Built C:\\Add ins\\InstWidget.exe (makensis's log: " + log + ")\n",
         "Script Created Successfully, do you want to run it?\n-> No\n", kExitOk},
        {"failed, with its log", failed, "",
         "InstWidget.log - makensis log:\nInvalid command: Fle\nError in script\n" +
             plainLines(failedQuestion) +
             "\n-> No\nvantrelc: makensis.exe failed with exit code 1; "
             "its log is " +
             log + "\n",
         kExitTool},
        {"ended at its limit", timedOut, "",
         plainLines(plainQuestion) +
             "\n-> No\nvantrelc: makensis.exe ran longer than 60 seconds "
             "and was ended (--timeout sets the limit); its log is " +
             log + "\n",
         kExitTool},
        {"no installer left", noInstaller, "",
         plainLines(plainQuestion) +
             "\n-> No\nvantrelc: makensis.exe wrote no "
             "C:\\Add ins\\InstWidget.exe; its log is " +
             log + "\n",
         kExitTool},
        {"not started", notRun, "",
         plainLines(withSystemReason("makensis.exe failed to run, do you want to edit the Script?",
                                     notRun.lastRun.outcome)) +
             "\n-> No\nvantrelc: makensis.exe was not started: File not found.\n",
         kExitTool},
        {"no NSIS", ended(End::NoCompiler), "",
         "NSIS does not appear to be installed\nvantrelc: makensis.exe was not found: NSIS is not "
         "recorded under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS\n",
         kExitTool},
        {"the folder refused", refused, "",
         "The add-in's folder could not be made the current folder:\nC:\\Add ins\\\n"
         "vantrelc: cannot make C:\\Add ins\\ the current folder: The folder is gone.\n",
         kExitFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out, err;
        ConsoleNarrator narrator(out, err, "vantrelc");
        EXPECT_EQ(narrator.tellCompiled(project, c.outcome, 60), c.exitCode);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace vantrel
