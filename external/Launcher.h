// Starting other programs: the registration tool, the registry editor, the
// NSIS compiler and the installer that it built.
#pragma once

#include <string>

#include "external/ToolChoice.h"

namespace vantrel {

// Window styles, numbered as the Windows show commands.
enum WindowStyle : int {
    kStyleNormalFocus = 1,     // SW_SHOWNORMAL
    kStyleMinimizedFocus = 2,  // SW_SHOWMINIMIZED
    kStyleNormalNoFocus = 4,   // SW_SHOWNOACTIVATE
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the command line in the current folder and returns at once:
    // a non-zero identifier of the started program, or 0 when it did not start.
    virtual unsigned long runProgram(const std::string& commandLine, int windowStyle) = 0;
    // Starts the command line and waits for the program to end while the
    // program's windows keep painting. False when it did not start; otherwise
    // exitCode holds the program's exit code.
    virtual bool runAndWait(const std::string& commandLine, int windowStyle,
                            unsigned long& exitCode) = 0;
    // A folder of system tools, without a trailing backslash: they are
    // started by their full path, never found through the current folder.
    virtual std::string folder(ToolFolder which) = 0;
    // The bitness of this program and of the Windows it runs on.
    virtual Platform platform() = 0;
};

// The shell's "open" of a document or web address.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool open(const std::string& file) = 0;
};

// Command lines of the system tools (paths quoted).
std::string regsvr32CommandLine(const std::string& systemFolder, const std::string& dllPath);
std::string regeditCommandLine(const std::string& windowsFolder, const std::string& regFile);

}  // namespace vantrel
