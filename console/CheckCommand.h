// vantrelc --check: will Inventor load an add-in? For an .addin, a DLL, a
// folder, or without a path every add-in of this machine, per release.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "seams/AnsiText.h"
#include "loadcheck/LoadCheck.h"
#include "seams/FileSystem.h"
#include "seams/Registry.h"
#include "seams/Signatures.h"

namespace vantrel {

// The exit code of a check that found an add-in that will not load.
inline constexpr int kExitWillNotLoad = 6;
// The exit code of a check where none fails but an add-in could not be
// checked: no release to check it for, too large to read, a name outside the
// code page.
inline constexpr int kExitNotChecked = 7;

inline constexpr const char* kCheckOption = "--check";
inline constexpr const char* kReleaseOption = "--release";
inline constexpr const char* kJsonOption = "--json";
inline constexpr const char* kActivateOption = "--activate";

struct CheckOptions {
    std::string path;  // empty: the whole machine
    std::vector<InventorRelease> releases;
    bool json = false;
    bool activate = false;
};

struct ParsedCheck {
    bool ok = false;
    std::string error;
    CheckOptions options;
};

// Whether the command line asks for the check.
bool isCheckCommand(const std::vector<std::string>& args);
ParsedCheck parseCheckCommandLine(const std::vector<std::string>& args,
                                  const std::function<std::string(const std::string&)>& fullPath);

struct CheckServices {
    FileSystem& files;
    Registry& registry;
    MachineFolders machine;
    std::ostream& out;
    std::ostream& err;
    AnsiToUtf8 toUtf8;  // the JSON is UTF-8
    // The .addin that Build Script would write for a DLL without one; nullopt
    // when no class is known for it.
    std::function<std::optional<std::string>(const std::string& dll)> addinFor;
    // The live creation of a native registry-free add-in; empty where it
    // cannot be done. Returns "created", or the system's words for the failure.
    std::function<std::string(const std::string& dll, const std::string& classId)> activate;
    // Whether Inventor asks before it first loads each add-in; none: not told.
    Signatures* signatures = nullptr;
};

int runCheck(const CheckOptions& options, CheckServices& services);

inline constexpr const char* kCheckUsage =
    "usage: {program} --check [PATH] [--release YEAR]... [--json] [--activate]";
inline constexpr const char* kCheckHelp =
    "\nWill it load? (see the README's table of reasons)\n"
    "  --check [PATH]          check an .addin, a DLL (its .addin beside it, or the one\n"
    "                          Build Script would write) or a folder; without PATH every\n"
    "                          add-in of this machine for every installed release\n"
    "  --release YEAR          check for this release (2025, or 2025.5 with its update);\n"
    "                          repeatable; without it the installed ones, else those the\n"
    "                          .addin allows\n"
    "  --json                  print the result as JSON\n"
    "  --activate              also create a native registry-free add-in's class, in a\n"
    "                          child process, as Inventor would\n"
    "  exit code 6: an add-in will not load in a release checked\n"
    "  exit code 7: none fails, but an add-in could not be checked\n";

inline constexpr const char* kMsgNoSuchPath = "there is no such file or folder: {path}";
inline constexpr const char* kMsgNoAddinForDll =
    "neither an .addin beside the DLL names it nor does the DLL declare an add-in class: {path}";
inline constexpr const char* kMsgNotAddinOrDll = "this is no .addin file, DLL or folder: {path}";
inline constexpr const char* kMsgBadRelease =
    "{option} needs a release year from {first} to {last} (2025, or 2025.5): \"{value}\"";
inline constexpr const char* kMsgReleaseGivenTwice = "{option} {release} is given twice";
inline constexpr const char* kMsgUnknownCheckOption = "unknown option {option} (with {check})";

}  // namespace vantrel
