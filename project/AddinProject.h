// The add-in project record: every value that describes one add-in and its
// installer, the names derived from the DLL path, and the build check.
#pragma once

#include <optional>
#include <string>

#include "project/Bitness.h"

namespace vantrel {

// The install folder the window starts with; building is refused until the
// user has changed it.
inline constexpr const char* kDefaultInstallDir = "C:\\Program Files\\Autodesk\\Macros\\MyAddin";

inline constexpr const char* kMsgInstallDirDefault = "The install directory needs to be something other than:";
inline constexpr const char* kMsgMissingInputs = "Missing inputs, please fill in all values";

// One member per main-window field, named after it.
struct AddinProject {
    std::string txtAddinDll = "MyAddin.dll";
    std::string lblClassName;
    std::string lblClsId;
    std::string tbxInProcServer;
    std::string tbMenu;
    std::string txtDescription;
    std::string txtVerGreaterThan = "5";
    bool chkR6 = true;
    std::string txtInstallDir = kDefaultInstallDir;
    std::string txtProductName;
    std::string txtVersion = "1.0.0";
    std::string txtReadMe;
    std::string txtLicenseFile;
    std::string txtInstall;
    std::string txtUnInstall;
    std::string tbRegFileName;
    std::string tbUnRegFileName;
    // The command that signs each file the installer build writes, with %1
    // for the file; empty builds unsigned installers.
    std::string signCommand;

    // Derived from txtAddinDll by deriveNames only.
    std::string sDllDir;   // ends in a backslash, or empty
    std::string sDllBase;  // file name without its extension
    // The DLL's machine, read from the file when the DLL is chosen: it
    // decides the registry view, the tools and the installer it gets.
    Bits dllBits = Bits::Unknown;
    // Whether the DLL is a .NET assembly (registered by RegAsm, not regsvr32).
    bool dllIsDotNet = false;
};

struct SplitPath {
    std::string folder;  // every component but the last, each followed by '\'
    std::string file;    // the last component
};

SplitPath splitPath(const std::string& path);

// Runs the name derivation for the project's current txtAddinDll: sets
// sDllDir and sDllBase and overwrites the four derived file names.
// An empty txtAddinDll changes nothing.
void deriveNames(AddinProject& project);

// The build check: no value means approval, otherwise the message to show.
std::optional<std::string> buildCheck(const AddinProject& project);

}  // namespace vantrel
