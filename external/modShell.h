// Opening documents and web addresses through the Windows shell, and the
// Win32 program launcher.
#pragma once

#include <string>

#include "external/Launcher.h"

namespace vantrel {
namespace modShell {

// ShellExecuteA with no owner window; true when the shell's result is above 32.
// A null parameters or folder is passed on as null.
bool shellOpen(const char* file, const char* verb, const char* parameters, const char* folder,
               int showCommand);

}  // namespace modShell

// CreateProcessA-based launcher. While waiting it dispatches only paint,
// posted and sent messages of the calling thread, so windows repaint but no
// user input runs.
class WinLauncher : public Launcher {
public:
    unsigned long runProgram(const std::string& commandLine, int windowStyle) override;
    bool runAndWait(const std::string& commandLine, int windowStyle,
                    unsigned long& exitCode) override;
    std::string folder(ToolFolder which) override;
    Platform platform() override;
};

// Opens with the verb "Open", no parameters, no folder, in a normal window.
class WinShell : public Shell {
public:
    bool open(const std::string& file) override;
};

}  // namespace vantrel
