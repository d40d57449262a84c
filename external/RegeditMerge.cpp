#include "external/RegeditMerge.h"

#include "project/ToolChoice.h"

namespace vantrel {

std::string regeditMergeCommandLine(Launcher& launcher, const AddinProject& project,
                                    const std::string& regPath) {
    const ToolFolder regedit = chooseTools(launcher.platform(), project.dllBits).regedit;
    return regeditCommandLine(launcher.folder(regedit), regPath);
}

bool askToMerge(Prompt& prompt) {
    return prompt.ask(kMsgAddToRegistry, kTitleAddToRegistry, Buttons::YesNo, Icon::None) ==
           Answer::Yes;
}

ProgramRun mergeRegFile(Launcher& launcher, const AddinProject& project, const std::string& regPath,
                        bool wait) {
    ProgramStart start;
    start.commandLine = regeditMergeCommandLine(launcher, project, regPath);
    start.windowStyle = kStyleMinimizedFocus;
    start.wait = wait;
    return launcher.run(start);
}

}  // namespace vantrel
