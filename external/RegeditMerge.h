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

// The window's question: "Add to Registry?", asked as the offer to register the DLL is.
bool askToMerge(Prompt& prompt);

// Merges the file with that regedit, minimised; waited for (the console
// needs its exit code) or left to run (the window).
ProgramRun mergeRegFile(Launcher& launcher, const AddinProject& project, const std::string& regPath,
                        bool wait);

}  // namespace vantrel
