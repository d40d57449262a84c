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
    ProgramStart start;
    start.commandLine = regeditMergeCommandLine(launcher, project, regPath);
    start.windowStyle = kStyleMinimizedFocus;
    start.wait = false;
    const ProgramRun run = launcher.run(start);
    if (!run.started) prompt.tell(notStartedMessage(kMsgRegeditFailed, run.outcome));
}

}  // namespace vantrel
