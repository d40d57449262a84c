// The command line of the console program: every value the main window
// takes, the steps to run and the answers to the window's questions.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "project/AddinProject.h"

namespace vantrel {

// What the console program's exit code says.
enum ExitCode : int {
    kExitOk = 0,
    kExitBuildCheck = 1,  // the build check refused the values
    kExitUsage = 2,       // unknown option, missing value, no DLL
    kExitNoClass = 3,     // neither the registry nor the DLL knows its class
    kExitFile = 4,        // a file could not be read or written
    kExitTool = 5,        // regsvr32, regedit or makensis failed
    kExitFilesMissing = 6,  // files the add-in needs are not beside it
};

enum class ConsoleRequest { Run, Help, Version };

// Without --timeout: long enough for a large installer on a slow machine,
// short enough that a hung build job ends within the hour.
inline constexpr unsigned long kDefaultTimeoutSeconds = 600;

struct ConsoleOptions {
    ConsoleRequest request = ConsoleRequest::Run;
    // The window's record: the derived names come from deriveNames unless
    // given, everything else starts as the window's fields do.
    AddinProject project;
    // The steps. None given on the command line means the whole road:
    // the registration files, then the installer.
    bool writeReg = false;
    bool writeScript = false;
    bool compile = false;  // writes the script first, as Create Installer does
    bool msi = false;      // the Windows Installer package, as Create MSI does
    // Prints the files each build ships and stops, building nothing.
    bool listFiles = false;
    // The window's questions, answered here instead.
    bool registerDll = false;
    bool merge = false;
    // The project file: given, or <DLL base>.vantrel beside the DLL when
    // there is one. Its values fill what the command line leaves open.
    std::string projectFile;
    bool saveProject = false;  // write it after a successful run
    // The project file's keys whose values the command line gave.
    std::set<std::string> givenKeys;
    // A tool waited for longer than this is ended (0: no limit).
    unsigned long timeoutSeconds = kDefaultTimeoutSeconds;
};

struct ParsedCommandLine {
    bool ok = false;
    std::string error;  // when not ok: what is wrong, in one line
    ConsoleOptions options;
};

// args: the arguments after the program's name, in the ANSI code page.
// fullPath makes a file path absolute against the current folder; the
// script is compiled in the DLL's folder, so a relative path would change
// its meaning there.
ParsedCommandLine parseCommandLine(
    const std::vector<std::string>& args,
    const std::function<std::string(const std::string&)>& fullPath = [](const std::string& path) {
        return path;
    });

std::string usageLine(const std::string& program);

// The option whose value, or which itself, is argument number index (from
// 0, after the program's name): "--menu" for "--menu=x" or for the value after
// "--menu"; the argument itself otherwise.
std::string optionOfArgument(const std::vector<std::string>& args, std::size_t index);

// The build check's names for the values: the options that give them.
const FieldNames& consoleFieldNames();

inline constexpr const char* kDllOption = "--dll";
inline constexpr const char* kProjectOption = "--project";
inline constexpr const char* kTimeoutOption = "--timeout";
inline constexpr const char* kBuildOption = "--build";
inline constexpr const char* kUsage =
    "usage: {program} --dll PATH --menu TEXT --description TEXT --install-dir DIR --product NAME "
    "[options]";
inline constexpr const char* kHelpIntro =
    "Writes the registration files and builds the NSIS installer of an Inventor\n"
    "add-in, as the Vantrel window does, without a window or a question.\n"
    "Messages go to standard error, progress to standard output. Relative paths\n"
    "are taken from the current folder.\n";
inline constexpr const char* kHelpOtherAndExitCodes =
    "\nOther:\n"
    "  --help                  this text\n"
    "  --version               the program's version\n"
    "\nExit codes:\n"
    "  0  success\n"
    "  1  the build check failed (the window's message is printed)\n"
    "  2  wrong usage: unknown option, missing value, no --dll\n"
    "  3  neither the registry nor the DLL itself knows the add-in's class\n"
    "  4  a file could not be read or written (its path and the system's reason)\n"
    "  5  a tool failed: regsvr32, regedit or makensis (its name and exit code;\n"
    "     for makensis its log, kept as <installer name>.log beside the script),\n"
    "     a step of the Windows Installer package (named, with the system's words),\n"
    "     or the sign command,\n"
    "     or it was ended: it ran past --timeout, or Ctrl-C or a closed console\n"
    "     interrupted the wait\n"
    "  6  files the add-in needs are not beside it (each named; --target-has names\n"
    "     those the target machine has)\n";

// What is wrong with a command line; most follow an option's name.
inline constexpr const char* kMsgUnexpectedArgument = "unexpected argument \"{argument}\"";
inline constexpr const char* kMsgUnknownOption = "unknown option {option}";
inline constexpr const char* kMsgTakesNoValue = "{option} takes no value";
inline constexpr const char* kMsgNeedsValue = "{option} needs a value";
inline constexpr const char* kMsgGivenTwice = "{option} is given twice";
inline constexpr const char* kMsgContradicts = "{option} contradicts {earlier}";
inline constexpr const char* kMsgIsRequired = "{option} is required";
inline constexpr const char* kMsgNeedsSeconds = "{option} needs a whole number of seconds";
inline constexpr const char* kMsgNeedsBuild =
    "{option} needs the releases and the DLL of a further build, such as 2025-=net8\\Widget.dll";
// After a wrong command line.
inline constexpr const char* kMsgReleasesTwice =
    "{option} {releases} and --build {build} both give the releases of --dll, and they differ: "
    "give them once";
inline constexpr const char* kMsgTry = "Try {program} --help for the options.";
inline constexpr const char* kMsgCannotReadVersion =
    "{program}: cannot read the version of {path}: {reason}";
inline constexpr const char* kMsgUnknownError = "unknown error";
// Every option, the default of each value and the exit codes.
std::string helpText(const std::string& program);

}  // namespace vantrel
