// Opening documents and web addresses through the Windows shell, and the
// Win32 program launcher.
#pragma once

#include <string>

#include "project/FileSystem.h"  // systemErrorText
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
    unsigned long runProgram(const std::string& commandLine, int windowStyle,
                             Elevation elevation) override;
    bool runAndWait(const std::string& commandLine, int windowStyle, Elevation elevation,
                    unsigned long& exitCode) override;
    bool runAndWaitTo(const std::string& commandLine, int windowStyle,
                      const std::string& outputFile, unsigned long& exitCode) override;
    std::string folder(ToolFolder which) override;
    Platform platform() override;
    LaunchOutcome lastOutcome() const override { return outcome_; }

private:
    bool wait(const std::string& commandLine, int windowStyle, Elevation elevation,
              const std::string* outputFile, unsigned long& exitCode);
    WaitUi* waitUi_ = nullptr;
    LaunchOutcome outcome_;
};

// Opens with the verb "Open", no parameters, no folder, in a normal window.
class WinShell : public Shell {
public:
    bool open(const std::string& file) override;
};

}  // namespace vantrel
