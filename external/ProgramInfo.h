// This program's own file and version, for the About box, the template
// folder and the console's --version.
#pragma once

#include <string>

namespace vantrel {

// The full path of the running executable.
std::string programPath();
// Its folder, without a trailing backslash: where the template files may lie.
std::string programFolder();
// "major.minor.revision" from the executable's VERSIONINFO resource, or
// empty when it cannot be read (GetLastError then says why).
std::string programVersion();

}  // namespace vantrel
