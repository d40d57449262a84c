// The window's words for what the writers did: each outcome, as data, and
// the boxes it becomes, in order.
#include "app/WindowNarrator.h"

#include <gtest/gtest.h>

#include <variant>

#include "tests/support/CompileOutcomes.h"
#include "tests/support/RecordingLogViewer.h"
#include "tests/support/ScriptedPrompt.h"

namespace vantrel {
namespace {

using test::Asked;
using test::okBox;

const std::string kReg = "C:\\Add ins\\Reg-Widget.reg";
const std::string kUnreg = "C:\\Add ins\\UnReg-Widget.reg";
const std::string kManifest = "C:\\Add ins\\Autodesk.Widget.Inventor.addin";
const std::string kScript = "C:\\Add ins\\Widget.nsi";
const std::string kTemplate = "C:\\Program\\AddInTemplate.Reg";

const TemplateNotice kMissing{TemplateProblem::NotFoundOrEmpty, kTemplate};
const TemplateNotice kLocked{TemplateProblem::Unreadable, kTemplate};

FileWritten written(const std::string& path) { return {path, WriteResult::Ok, ""}; }
FileWritten failed(const std::string& path, WriteResult result) {
    return {path, result, "Access is denied."};
}

const Asked kMissingBox =
    okBox("Not Found or Empty file: " + kTemplate + "\r\nusing built in default", kAppTitle,
          Icon::Critical);
const Asked kLockedBox = okBox("Failed to open: " + kTemplate + "\r\nusing built in defaults",
                               kAppTitle, Icon::Critical);

using Outcome = std::variant<RegFilesOutcome, ManifestOutcome, ScriptWrite>;

struct Case {
    const char* what;
    Outcome outcome;
    std::vector<Asked> boxes;
    bool fine;  // what the narrator answers: written, or nothing to write
};

bool tell(WindowNarrator& narrator, const Outcome& outcome) {
    if (const auto* reg = std::get_if<RegFilesOutcome>(&outcome))
        return narrator.tellRegFiles(*reg);
    if (const auto* manifest = std::get_if<ManifestOutcome>(&outcome))
        return narrator.tellManifest(*manifest);
    const auto& script = std::get<ScriptWrite>(outcome);
    narrator.tellScript(script);
    return script.end == ScriptWritten::Yes;
}

TEST(WindowNarrator, EachOutcomeBecomesTodaysBoxesInOrder) {
    const Case cases[] = {
        {"both registration files, first load without a template",
         RegFilesOutcome{{kMissing}, written(kReg), written(kUnreg), {}},
         {kMissingBox},
         true},
        {"the registration file cannot be opened: nothing more",
         RegFilesOutcome{{kMissing}, failed(kReg, WriteResult::OpenFailed), std::nullopt, {}},
         {kMissingBox, okBox("Failed to open: " + kReg)},
         false},
        {"the unregistration file fails midway",
         RegFilesOutcome{{}, written(kReg), failed(kUnreg, WriteResult::WriteFailed), {}},
         {okBox("Failed to write: " + kUnreg)},
         false},
        {"a path too long for the platform",
         RegFilesOutcome{{}, failed(kReg, WriteResult::PathTooLong), std::nullopt, {}},
         {okBox("The path is too long to write: " + kReg)},
         false},
        {"a locked template, noticed at both loads",
         RegFilesOutcome{{kLocked}, written(kReg), written(kUnreg), {kLocked}},
         {kLockedBox, kLockedBox},
         true},
        {"a registered add-in needs no manifest",
         ManifestOutcome{ManifestWritten::NotNeeded, {}, {}},
         {},
         true},
        {"a manifest written with the built-in template",
         ManifestOutcome{ManifestWritten::Written, {kMissing}, written(kManifest)},
         {kMissingBox},
         true},
        {"a manifest that could not be opened",
         ManifestOutcome{ManifestWritten::Failed, {}, failed(kManifest, WriteResult::OpenFailed)},
         {okBox("Failed to open: " + kManifest)},
         false},
        {"a script written",
         ScriptWrite{ScriptWritten::Yes, {{kMissing}, written(kScript)}},
         {kMissingBox, okBox("Script Created Successfully")},
         true},
        {"a script that failed is named without its folder",
         ScriptWrite{ScriptWritten::WriteFailed, {{}, failed(kScript, WriteResult::WriteFailed)}},
         {okBox("Failed to write: Widget.nsi"), okBox("Script Creation Failed")},
         false},
        {"a script written that is not there",
         ScriptWrite{ScriptWritten::NotThere, {{}, written(kScript)}},
         {okBox("Script Creation Failed")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedPrompt prompt;
        WindowNarrator narrator(prompt);
        EXPECT_EQ(tell(narrator, c.outcome), c.fine);
        EXPECT_EQ(prompt.asked, c.boxes);
    }
}

// Build Script offers the merge between the two files: what came before it
// is told before the question, the rest after, and nothing twice.
TEST(WindowNarrator, TheMergeQuestionStandsBetweenTheTwoFiles) {
    test::ScriptedPrompt prompt;
    prompt.answer({Answer::No});
    WindowNarrator narrator(prompt);
    const RegFilesOutcome outcome{
        {kLocked}, written(kReg), failed(kUnreg, WriteResult::OpenFailed), {}};
    RegFilesOutcome soFar = outcome;
    soFar.unreg.reset();
    narrator.tellRegFileWritten(soFar);
    prompt.yes("Add to Registry?", kTitleAddToRegistry);
    EXPECT_FALSE(narrator.tellRegFiles(outcome));
    EXPECT_EQ(prompt.asked, (std::vector<Asked>{
                                kLockedBox, test::yesNoBox("Add to Registry?", kTitleAddToRegistry),
                                okBox("Failed to open: " + kUnreg)}));

    // The next write tells its own notices again.
    prompt.asked.clear();
    narrator.tellRegFiles(
        RegFilesOutcome{{kLocked}, failed(kReg, WriteResult::OpenFailed), std::nullopt, {}});
    EXPECT_EQ(prompt.asked, (std::vector<Asked>{kLockedBox, okBox("Failed to open: " + kReg)}));
}

// How a compile ended, as data, and the boxes it becomes with the user's
// answers, the log shown first after a failure, and what follows.
TEST(WindowNarrator, EachCompileEndBecomesItsBoxesAndWhatFollows) {
    using End = CompileOutcome::End;
    AddinProject project;
    project.dllPath = "C:\\Add ins\\Widget.dll";
    deriveNames(project);
    const auto ended = &test::compileEnded;
    CompileOutcome failed = ended(End::CompileFailed);
    failed.lastRun.exitCode = 1;
    failed.logRead = true;
    failed.log = "Invalid command: Fle\r\n";
    failed.error.line = 0;
    failed.error.what = "Invalid command: Fle";
    CompileOutcome tooOld = ended(End::CompilerCannotSign);
    tooOld.versionLine = "v3.04";
    CompileOutcome notSigned = ended(End::NotSigned);
    notSigned.signatureProblem = "has no signature";
    CompileOutcome declined = ended(End::CompilerNotRun);
    declined.lastRun.outcome = {LaunchProblem::Declined, "makensis.exe", ""};
    CompileOutcome closed = ended(End::CompilerNotRun);
    closed.lastRun.outcome.problem = LaunchProblem::WindowClosed;
    const std::string launch = "Launch NSI Script";
    const struct {
        const char* what;
        CompileOutcome outcome;
        Answer answer;  // to the one question, if one is asked
        std::vector<Asked> boxes;
        AfterCompile next;
        bool logShown;
    } cases[] = {
        {"built, and run",
         ended(End::Built),
         Answer::Yes,
         {test::yesNoBox("Script Created Successfully, do you want to run it?")},
         AfterCompile::RunInstaller,
         false},
        {"built, not run",
         ended(End::Built),
         Answer::No,
         {test::yesNoBox("Script Created Successfully, do you want to run it?")},
         AfterCompile::Nothing,
         false},
        {"failed: the log, then the question",
         failed,
         Answer::Yes,
         {test::yesNoBox(compilerFailureText("The installer failed to be created, do you want to "
                                             "edit the Script?",
                                             failed.error, "C:\\Add ins\\InstWidget.log", true),
                         launch)},
         AfterCompile::EditScript,
         true},
        {"no NSIS",
         ended(End::NoCompiler),
         Answer::No,
         {okBox("NSIS does not appear to be installed")},
         AfterCompile::Nothing,
         false},
        {"the folder refused",
         ended(End::FolderFailed),
         Answer::No,
         {okBox("The add-in's folder could not be made the current folder:\r\nC:\\Add ins\\")},
         AfterCompile::Nothing,
         false},
        {"makensis too old to sign",
         tooOld,
         Answer::No,
         {okBox("Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the "
                "installer. Nothing was built. This makensis.exe says it is v3.04.")},
         AfterCompile::Nothing,
         false},
        {"left unsigned",
         notSigned,
         Answer::No,
         {okBox("The sign command did not leave a signed installer: C:\\Add ins\\InstWidget.exe "
                "has no signature. The file was removed; nothing was built.")},
         AfterCompile::Nothing,
         false},
        {"permission declined",
         declined,
         Answer::No,
         {okBox(declinedMessage(declined.lastRun.outcome))},
         AfterCompile::Nothing,
         false},
        {"the window closed: nothing more", closed, Answer::No, {}, AfterCompile::Nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedPrompt prompt;
        test::RecordingLogViewer log(prompt);
        const bool asks = !c.boxes.empty() && c.boxes.back().buttons == Buttons::YesNo;
        if (asks) prompt.answer({c.answer});
        EXPECT_EQ(WindowNarrator(prompt).tellCompiled(project, c.outcome, log), c.next);
        EXPECT_EQ(prompt.asked, c.boxes);
        ASSERT_EQ(log.shown.size(), c.logShown ? 1u : 0u);
        if (c.logShown) {
            EXPECT_EQ(log.shown[0].title, "InstWidget.log - makensis log");
            EXPECT_EQ(log.shown[0].questionsBefore, 0u);
        }
    }
}

}  // namespace
}  // namespace vantrel
