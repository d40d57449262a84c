// Opening documents and web addresses through the Windows shell, and the
// Win32 program launcher.
#pragma once

#include <string>

#include "seams/Launcher.h"

namespace vantrel {

// Why a start through the shell gave nothing to wait for.
inline constexpr const char* kMsgNoProcess = "no process was started.";

// ShellExecuteA with no owner window; true when the shell's result is above 32.
// A null parameters or folder is passed on as null.
bool shellOpen(const char* file, const char* verb, const char* parameters, const char* folder,
               int showCommand);

// Starts the programs it waits for inside a job object of their own, which
// ends them and everything they started when the wait ends, however it
// ends; a program whose manifest asks for administrator rights is started
// through ShellExecuteExA, which asks for elevation. Without a WaitUi, a
// wait dispatches only paint, posted and sent messages of the calling
// thread, so windows repaint but no user input runs.
class WinLauncher : public Launcher {
public:
    void setWaitUi(WaitUi* ui) { waitUi_ = ui; }
    ProgramRun run(const ProgramStart& start) override;
    std::string folder(ToolFolder which) override;
    Platform platform() override;

private:
    // Starts the program inside a job and waits for its end; false when it
    // did not start or its end could not be told.
    bool wait(const ProgramStart& start, ProgramRun& run);
    WaitUi* waitUi_ = nullptr;
};

// Opens with the verb "Open", no parameters, no folder, in a normal window.
class WinShell : public Shell {
public:
    bool open(const std::string& file) override;
};

}  // namespace vantrel
