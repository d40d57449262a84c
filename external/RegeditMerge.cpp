#include "external/RegeditMerge.h"

#include "project/ToolChoice.h"

namespace vantrel {

std::string regeditMergeCommandLine(Launcher& launcher, const AddinProject& project,
                                    const std::string& regPath) {
    const ToolFolder regedit = chooseTools(launcher.platform(), project.dllBits).regedit;
    return regeditCommandLine(launcher.folder(regedit), regPath);
}

void offerRegeditMerge(Prompt& prompt, Launcher& launcher, const AddinProject& project,
                       const std::string& regPath) {
    if (prompt.ask(kMsgAddToRegistry, kTitleAddToRegistry, Buttons::YesNo, Icon::None) !=
        Answer::Yes)
        return;
    const std::string commandLine = regeditMergeCommandLine(launcher, project, regPath);
    if (launcher.runProgram(commandLine, kStyleMinimizedFocus, Elevation::AsManifested) != 0) return;
    prompt.tell(notStartedMessage(kMsgRegeditFailed, launcher.lastOutcome()));
}

}  // namespace vantrel
