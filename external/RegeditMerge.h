// Merging a registration file into the registry with regedit: the window
// offers it after Build Script writes the file, the console on --merge.
#pragma once

#include <string>

#include "project/AddinProject.h"
#include "seams/Launcher.h"
#include "seams/Prompt.h"

namespace vantrel {

// Asked under kTitleAddToRegistry, like the offer to register the DLL.
inline constexpr const char* kMsgAddToRegistry = "Add to Registry?";
inline constexpr const char* kMsgRegeditFailed = "regedit failed to execute";

// regedit by its full path, never one that lies in the current folder: the
// regedit of the DLL's bitness writes the view its class is read from.
std::string regeditMergeCommandLine(Launcher& launcher, const AddinProject& project,
                                    const std::string& regPath);

// The window's offer: asks "Add to Registry?" and on Yes starts regedit
// without waiting for it; a refusal to start is told.
void offerRegeditMerge(Prompt& prompt, Launcher& launcher, const AddinProject& project,
                       const std::string& regPath);

}  // namespace vantrel
