// The command line of the console program: every value the main window
// takes, the steps to run and the answers to the window's questions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "project/AddinProject.h"

namespace vantrel {

// What the console program's exit code says.
enum ExitCode : int {
    kExitOk = 0,
    kExitBuildCheck = 1,  // the build check refused the values
    kExitUsage = 2,       // unknown option, missing value, no DLL
    kExitNoClass = 3,     // no registered class serves the DLL
    kExitFile = 4,        // a file could not be read or written
    kExitTool = 5,        // regsvr32, regedit or makensis failed
};

enum class ConsoleRequest { Run, Help, Version };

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
    // The window's questions, answered here instead.
    bool registerDll = false;
    bool merge = false;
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
    const std::function<std::string(const std::string&)>& fullPath =
        [](const std::string& path) { return path; });

std::string usageLine(const std::string& program);
// Every option, the default of each value and the exit codes.
std::string helpText(const std::string& program);

}  // namespace vantrel
