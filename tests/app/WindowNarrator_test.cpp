// The window's words for what the writers did: each outcome, as data, and
// the boxes it becomes, in order.
#include "app/WindowNarrator.h"

#include <gtest/gtest.h>

#include <variant>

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

const Asked kMissingBox = okBox(
    "Not Found or Empty file: " + kTemplate + "\r\nusing built in default", kAppTitle, Icon::Critical);
const Asked kLockedBox = okBox(
    "Failed to open: " + kTemplate + "\r\nusing built in defaults", kAppTitle, Icon::Critical);

using Outcome = std::variant<RegFilesOutcome, ManifestOutcome, ScriptWrite>;

struct Case {
    const char* what;
    Outcome outcome;
    std::vector<Asked> boxes;
    bool fine;  // what the narrator answers: written, or nothing to write
};

bool tell(WindowNarrator& narrator, const Outcome& outcome) {
    if (const auto* reg = std::get_if<RegFilesOutcome>(&outcome)) return narrator.tellRegFiles(*reg);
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
    EXPECT_EQ(prompt.asked, (std::vector<Asked>{kLockedBox,
                                                test::yesNoBox("Add to Registry?", kTitleAddToRegistry),
                                                okBox("Failed to open: " + kUnreg)}));

    // The next write tells its own notices again.
    prompt.asked.clear();
    narrator.tellRegFiles(RegFilesOutcome{{kLocked}, failed(kReg, WriteResult::OpenFailed), std::nullopt, {}});
    EXPECT_EQ(prompt.asked, (std::vector<Asked>{kLockedBox, okBox("Failed to open: " + kReg)}));
}

}  // namespace
}  // namespace vantrel
