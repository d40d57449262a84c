// What the load check found, told as lines of text for a person or as JSON
// for a build server.
#pragma once

#include <string>
#include <vector>

#include "loadcheck/LoadCheck.h"

namespace vantrel {

// How the add-ins checked came out, one count each: files set aside as
// another product's are skipped; an add-in with no release to check, a file
// too large to read or a name outside the code page is unchecked; one that
// loads in none of the releases (overridden, or not for them) is idle.
struct CheckCounts {
    int addins = 0;  // all but the skipped
    int failing = 0;
    int unchecked = 0;
    int idle = 0;
    int skipped = 0;
};
CheckCounts countAddins(const std::vector<CheckedAddin>& addins);

// True when no add-in fails and every one was checked; an add-in that is
// only overridden or not for the releases does not fail.
bool allLoad(const std::vector<CheckedAddin>& addins);

// One block per add-in: its file and name, then a line per release,
// "loads" or "will not load: ..." with its reasons and notes below it.
std::string reportText(const std::vector<CheckedAddin>& addins,
                       const std::vector<InventorRelease>& releases);

// The same as one JSON object (UTF-8 where the texts are; control
// characters escaped).
std::string reportJson(const std::vector<CheckedAddin>& addins,
                       const std::vector<InventorRelease>& releases);

inline constexpr const char* kMsgNoAddins = "No add-ins found.";
inline constexpr const char* kMsgCheckedFailing = "{addins} checked{releases}: {failing} will not load everywhere.";
inline constexpr const char* kMsgCheckedUnchecked =
    "{addins} checked{releases}: {unchecked} could not be checked, and no other fails.";
inline constexpr const char* kMsgAlsoUnchecked = "{unchecked} could not be checked.";
inline constexpr const char* kMsgCheckedIdle =
    "{addins} checked{releases}: none fails, and {idle} load in none of them (overridden, or "
    "not for them).";
inline constexpr const char* kMsgCheckedAllLoad = "{addins} checked{releases}: all load.";
inline constexpr const char* kMsgSkippedOne = "1 file skipped: it is not an Inventor add-in file.";
inline constexpr const char* kMsgSkippedMany =
    "{skipped} files skipped: they are not Inventor add-in files.";
inline constexpr const char* kMsgNoReleases =
    "No Inventor release is installed here: name one with --release YEAR.";

}  // namespace vantrel
