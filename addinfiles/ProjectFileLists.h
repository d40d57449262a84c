// The files of every build of an add-in: the DLL of step 1 and each further
// build, each worked out in its own folder with the project's Include,
// Exclude and TargetHas values, and the list told in whole sentences.
#pragma once

#include <string>
#include <vector>

#include "addinfiles/AddinFiles.h"
#include "project/AddinBuilds.h"
#include "project/AddinProject.h"

namespace vantrel {

// What this machine says about the files no add-in ships.
struct MachineFiles {
    std::string systemFolder;  // empty: only the names Windows always has
    std::string inventorBin;   // empty: kInventorAssemblies
};

struct BuildFileList {
    std::string dllPath;
    std::string releases;  // in words, for a further build; empty for a lone DLL
    AddinFileList list;
};

// The project's values as options for one DLL's list.
FileListOptions fileListOptions(const AddinProject& project, const MachineFiles& machine);

// Each build's list, step 1's first. Builds that do not make one table
// (the build check says why) give step 1's list alone.
std::vector<BuildFileList> projectFileLists(FileSystem& files, const AddinProject& project,
                                            const MachineFiles& machine);

std::size_t missingCount(const std::vector<BuildFileList>& lists);

// The lists as lines: per build its summary, each shipped file with its
// reason, each file left out and why, the missing ones and the notices.
std::string fileListsText(const std::vector<BuildFileList>& lists);

inline constexpr const char* kListHeading = "{dll} ships {summary}:";
inline constexpr const char* kListHeadingBuild = "{dll} ({releases}) ships {summary}:";
inline constexpr const char* kListLeftOut = "Left out:";
inline constexpr const char* kListMissing = "Missing:";
inline constexpr const char* kListNotices = "Noticed:";
// Why a build stops before anything is written.
inline constexpr const char* kMsgFilesMissing =
    "{count} of the files the add-in needs cannot be found beside it, so its installer would "
    "install an add-in that fails. Put them beside the DLL, or name those the target machine "
    "has in TargetHas (--target-has).";
inline constexpr const char* kMsgFileMissing =
    "1 file the add-in needs cannot be found beside it, so its installer would install an "
    "add-in that fails. Put it beside the DLL, or name it in TargetHas (--target-has) if the "
    "target machine has it.";
std::string filesMissingMessage(const std::vector<BuildFileList>& lists);

}  // namespace vantrel
