#include "external/SignApproval.h"

#include "common/Sentence.h"
#include "external/SignCommand.h"

namespace vantrel {

std::string acceptSignCommandQuestion(const std::string& projectFile, const std::string& command) {
    return fill(kMsgAcceptSignCommand, {{"projectFile", projectFile}, {"command", command}});
}

SignApproval approveSignCommand(const AddinProject& project, const std::string& projectFile,
                                CommandApprovals& approvals, Prompt& prompt) {
    // A command makensis cannot take is refused before anything runs; a
    // blank one runs nothing.
    const SignOptions options = makensisSignOptions(project.signCommand);
    if (options.problem != SignCommandProblem::None || options.arguments.empty())
        return SignApproval::NotNeeded;
    if (approvals.accepted(projectFile, project.signCommand)) return SignApproval::Accepted;
    if (prompt.yes(acceptSignCommandQuestion(projectFile, project.signCommand),
                   kTitleSignCommand)) {
        approvals.accept(projectFile, project.signCommand);
        return SignApproval::Accepted;
    }
    prompt.tell(kMsgBuiltUnsigned, kTitleSignCommand);
    return SignApproval::Declined;
}

}  // namespace vantrel
