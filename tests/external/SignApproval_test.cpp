// Create Installer's question before a project file's sign command runs:
// asked once per file and command, remembered on Yes, told on No.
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

}  // namespace
}  // namespace vantrel
