// The add-in's files in an installer script: the lines that install each
// file of the list beside the DLL, in its subfolder, and the uninstall
// lines that remove exactly those files and the folders they made. Placed
// beside the script's line that installs the DLL and the line that deletes
// it, so that a template's own text stays as it is.
#pragma once

#include <string>

#include "addinfiles/AddinFiles.h"

namespace vantrel {

struct ScriptFiles {
    std::string script;
    // The template has both lines the files go beside (or no file besides
    // the DLL ships); false: the script is unchanged and only the DLL ships.
    bool placed = false;
    std::size_t added = 0;  // files added besides the DLL
};

// The lines go after the line `File "${ADDIN_DLL}"` and after the line
// `Delete "$INSTDIR\${ADDIN_DLL}"` (blanks around them allowed), each time
// they stand.
ScriptFiles addAddinFiles(const std::string& script, const AddinFileList& list);

inline constexpr const char* kInstallDllLine = "File \"${ADDIN_DLL}\"";
inline constexpr const char* kDeleteDllLine = "Delete \"$INSTDIR\\${ADDIN_DLL}\"";

// Told by the build when a template has no place for them.
inline constexpr const char* kMsgOnlyDllShips =
    "The installer template has no line File \"${ADDIN_DLL}\" with a matching Delete line, so "
    "the installer installs only the DLL; the {count} other files the add-in needs are not in it.";

}  // namespace vantrel
