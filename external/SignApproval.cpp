#include "external/SignApproval.h"

#include "common/Sentence.h"
#include "external/SignCommand.h"

namespace vantrel {

std::string acceptSignCommandQuestion(const std::string& projectFile, const std::string& command,
                                      SignedFile file) {
    const char* question = kMsgAcceptSignCommand;
    if (file == SignedFile::Dll) question = kMsgAcceptDllSignCommand;
    if (file == SignedFile::Package) question = kMsgAcceptPackageSignCommand;
    return fill(question, {{"projectFile", projectFile}, {"command", command}});
}

SignApproval approveSignCommand(const AddinProject& project, const std::string& projectFile,
                                CommandApprovals& approvals, Prompt& prompt, SignedFile file) {
    // A blank command runs nothing; one makensis cannot take is refused
    // before anything runs, but the DLL's and the package's signing run
    // whatever command they are given.
    if (project.signCommand.find_first_not_of(" \t") == std::string::npos)
        return SignApproval::NotNeeded;
    const SignOptions options = makensisSignOptions(project.signCommand);
    if (file == SignedFile::Installer &&
        (options.problem != SignCommandProblem::None || options.arguments.empty()))
        return SignApproval::NotNeeded;
    if (approvals.accepted(projectFile, project.signCommand)) return SignApproval::Accepted;
    if (prompt.yes(acceptSignCommandQuestion(projectFile, project.signCommand, file),
                   kTitleSignCommand)) {
        approvals.accept(projectFile, project.signCommand);
        return SignApproval::Accepted;
    }
    if (file == SignedFile::Installer) prompt.tell(kMsgBuiltUnsigned, kTitleSignCommand);
    if (file == SignedFile::Package) prompt.tell(kMsgPackageBuiltUnsigned, kTitleSignCommand);
    return SignApproval::Declined;
}

}  // namespace vantrel
