// The window's merge between the two registration files, for tests of the
// writers and of regedit: asked, then regedit left to run; a refusal to
// start is told.
#pragma once

#include <string>

#include "external/RegeditMerge.h"

namespace vantrel::test {

inline void offerMergeAsTheWindowDoes(Prompt& prompt, Launcher& launcher,
                                      const AddinProject& project, const std::string& regPath) {
    if (!askToMerge(prompt)) return;
    const ProgramRun run = mergeRegFile(launcher, project, regPath, false);
    if (!run.started) prompt.tell(notStartedMessage(kMsgRegeditFailed, run.outcome));
}

}  // namespace vantrel::test
