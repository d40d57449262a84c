// What the load check found, told as lines of text for a person or as JSON
// for a build server.
#pragma once

#include <string>
#include <vector>

#include "loadcheck/LoadCheck.h"

namespace vantrel {

// True when every add-in loads (or is overridden) in every release checked.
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
inline constexpr const char* kMsgNoReleases =
    "No Inventor release is installed here: name one with --release YEAR.";

}  // namespace vantrel
