// The question before a project file's sign command runs: asked once per
// file and command, remembered on Yes, told on No.
#include "external/SignApproval.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/ScriptedPrompt.h"

namespace vantrel {
namespace {

using test::okBox;
using test::yesNoBox;

class MemoryApprovals : public CommandApprovals {
public:
    bool accepted(const std::string& file, const std::string& command) override {
        const auto it = byFile.find(file);
        return it != byFile.end() && it->second == command;
    }
    void accept(const std::string& file, const std::string& command) override {
        byFile[file] = command;
    }
    std::map<std::string, std::string> byFile;
};

constexpr const char* kFile = "C:\\a\\Gizmo.vantrel";

TEST(SignApproval, AskedOncePerFileAndCommandAndAgainWhenEitherChanges) {
    MemoryApprovals approvals;
    test::ScriptedPrompt prompt;
    AddinProject project;
    const auto question = [](const std::string& file, const std::string& command) {
        return yesNoBox(acceptSignCommandQuestion(file, command), kTitleSignCommand);
    };
    const struct {
        const char* what;
        std::string file, command;
        std::vector<Answer> answers;
        SignApproval result;
        std::vector<test::Asked> asked;
    } steps[] = {
        {"no command: nothing to ask", kFile, "", {}, SignApproval::NotNeeded, {}},
        {"blank: signs nothing", kFile, "   ", {}, SignApproval::NotNeeded, {}},
        // Refused later with its own message, before anything runs.
        {"no %1", kFile, "sign it", {}, SignApproval::NotNeeded, {}},
        {"declined",
         kFile,
         "sign \"%1\"",
         {Answer::No},
         SignApproval::Declined,
         {question(kFile, "sign \"%1\""), okBox(kMsgBuiltUnsigned, kTitleSignCommand)}},
        {"asked again after a No",
         kFile,
         "sign \"%1\"",
         {Answer::Yes},
         SignApproval::Accepted,
         {question(kFile, "sign \"%1\"")}},
        {"accepted: not asked again", kFile, "sign \"%1\"", {}, SignApproval::Accepted, {}},
        {"another command",
         kFile,
         "sign /v \"%1\"",
         {Answer::Yes},
         SignApproval::Accepted,
         {question(kFile, "sign /v \"%1\"")}},
        {"the first one again",
         kFile,
         "sign \"%1\"",
         {Answer::Yes},
         SignApproval::Accepted,
         {question(kFile, "sign \"%1\"")}},
        {"another file",
         "C:\\b\\Gizmo.vantrel",
         "sign \"%1\"",
         {Answer::No},
         SignApproval::Declined,
         {question("C:\\b\\Gizmo.vantrel", "sign \"%1\""),
          okBox(kMsgBuiltUnsigned, kTitleSignCommand)}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        prompt.asked.clear();
        for (Answer a : step.answers) prompt.answer({a});
        project.signCommand = step.command;
        EXPECT_EQ(approveSignCommand(project, step.file, approvals, prompt), step.result);
        EXPECT_EQ(prompt.asked, step.asked);
        EXPECT_EQ(prompt.unusedAnswers(), 0u);
    }
}

// Signing the DLL made registry-free: a command makensis could not take
// runs all the same, so it is asked too; a No is said by the refusal that
// follows, and a Yes serves the installer's signing as well.
TEST(SignApproval, TheDllsSigningAsksForEveryCommandAndSharesTheYes) {
    MemoryApprovals approvals;
    test::ScriptedPrompt prompt;
    AddinProject project;
    project.signCommand = "sign it";
    const test::Asked question =
        yesNoBox(acceptSignCommandQuestion(kFile, "sign it", SignedFile::Dll), kTitleSignCommand);
    EXPECT_NE(question.text.find("signs the add-in DLL again"), std::string::npos);
    prompt.answer({Answer::No});
    EXPECT_EQ(approveSignCommand(project, kFile, approvals, prompt, SignedFile::Dll),
              SignApproval::Declined);
    EXPECT_EQ(prompt.asked, (std::vector<test::Asked>{question}));

    project.signCommand = "sign \"%1\"";
    prompt.asked.clear();
    prompt.answer({Answer::Yes});
    EXPECT_EQ(approveSignCommand(project, kFile, approvals, prompt, SignedFile::Dll),
              SignApproval::Accepted);
    EXPECT_EQ(approveSignCommand(project, kFile, approvals, prompt), SignApproval::Accepted);
    EXPECT_EQ(prompt.asked.size(), 1u);
}

// The package is signed by Vantrel itself, which runs any command it is
// given: one without %1, which makensis would never be given, is asked
// about all the same, and a No is told.
TEST(SignApproval, ThePackagesSigningAsksForEveryCommand) {
    MemoryApprovals approvals;
    test::ScriptedPrompt prompt;
    AddinProject project;
    project.signCommand = "del /q C:\\work";
    const test::Asked question =
        yesNoBox(acceptSignCommandQuestion(kFile, project.signCommand, SignedFile::Package),
                 kTitleSignCommand);
    EXPECT_NE(question.text.find("signs the Windows Installer package"), std::string::npos);
    prompt.answer({Answer::No});
    EXPECT_EQ(approveSignCommand(project, kFile, approvals, prompt, SignedFile::Package),
              SignApproval::Declined);
    EXPECT_EQ(prompt.asked, (std::vector<test::Asked>{
                                question, okBox(kMsgPackageBuiltUnsigned, kTitleSignCommand)}));

    prompt.asked.clear();
    prompt.answer({Answer::Yes});
    EXPECT_EQ(approveSignCommand(project, kFile, approvals, prompt, SignedFile::Package),
              SignApproval::Accepted);
    EXPECT_EQ(approveSignCommand(project, kFile, approvals, prompt, SignedFile::Package),
              SignApproval::Accepted);
    EXPECT_EQ(prompt.asked, (std::vector<test::Asked>{question}));
    EXPECT_EQ(prompt.unusedAnswers(), 0u);
}

}  // namespace
}  // namespace vantrel
