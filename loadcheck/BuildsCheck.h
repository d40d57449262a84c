// The builds of one add-in checked before anything is written: each build's
// DLL is read for its class and the .NET it targets, and a build that
// Inventor could not load in a release it is given, or that is not the same
// add-in, is refused in words that name it.
#pragma once

#include <optional>
#include <string>

#include "project/AddinProject.h"
#include "seams/FileSystem.h"

namespace vantrel {

// After the build check of the record, with the class of step 1 known:
// nothing when every build may be installed for its releases, else the
// message. The table's own problems (releases that are no years, that two
// builds serve or that none serves) come first.
std::optional<std::string> buildsCheck(const AddinProject& project, FileSystem& files);

inline constexpr const char* kMsgBuildsNeedAddinFile =
    "Further builds are installed each with an .addin file of its own, and the DLL of step 1 "
    "is a registered add-in: its class comes from the registry, not from the DLL. Only an add-in "
    "that declares its class itself (a .NET add-in, or a native one with an embedded manifest) "
    "can have further builds.";
inline constexpr const char* kMsgBuildUnreadable = "{build} cannot be read: {reason}";
inline constexpr const char* kMsgBuildNotThere = "it is not there";
inline constexpr const char* kMsgBuildDamaged = "{build} is damaged: {damage}";
inline constexpr const char* kMsgBuildNoClass =
    "{build} declares no add-in class: Inventor could not create it from its .addin file.";
inline constexpr const char* kMsgBuildOtherClass =
    "{build} declares the class {declared}, and the DLL of step 1 {clsid}: the builds of one "
    "add-in share one ClassId, so that Inventor loads it once in each release.";
inline constexpr const char* kMsgBuildRuntime =
    "{build} targets .NET {targeted}{framework}, which Inventor {year} cannot load: it runs "
    "{runtime}. Give this build the releases that run it, and another build the ones before.";

}  // namespace vantrel
