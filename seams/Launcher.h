// Starting other programs: the registration tool, the registry editor, the
// NSIS compiler and the installer that it built.
#pragma once

#include <string>

#include "seams/Platform.h"

namespace vantrel {

// Window styles, numbered as the Windows show commands.
enum WindowStyle : int {
    kStyleNormalFocus = 1,     // SW_SHOWNORMAL
    kStyleMinimizedFocus = 2,  // SW_SHOWMINIMIZED
    kStyleNormalNoFocus = 4,   // SW_SHOWNOACTIVATE
};

// Whether a program is started with the administrator rights it needs. A
// program whose manifest asks for them (regedit, NSIS installers) gets the
// elevation prompt either way; regsvr32 and RegAsm ask for none, yet
// cannot register without them.
enum class Elevation {
    AsManifested,   // as its manifest says
    Administrator,  // with the elevation prompt, unless this program is elevated already
};

// Why a start or a wait had no ordinary end.
enum class LaunchProblem {
    None,
    NotStarted,     // the system refused to start it; systemText says why
    FolderRefused,  // its working folder is no folder it can start in; systemText says why
    Declined,       // the user declined the administrator permission it asks for
    Stopped,        // the user stopped waiting and the program was ended
    WindowClosed,   // the main window was closed, or the console interrupted, during
                    // the wait; the program was ended
    TimedOut,       // it ran longer than the wait's limit and was ended
};

struct LaunchOutcome {
    LaunchProblem problem = LaunchProblem::None;
    std::string program;     // the program's file name, e.g. "regsvr32.exe"
    std::string systemText;  // the system's own words for NotStarted and FolderRefused
};

// One run of a program, described whole.
struct ProgramStart {
    std::string commandLine;    // the program, quoted, then its arguments
    std::string workingFolder;  // the folder it starts in; empty: this program's own
    int windowStyle = kStyleNormalFocus;
    Elevation elevation = Elevation::AsManifested;
    // Waited for until it ends; otherwise started and left to run.
    bool wait = true;
    // Waited for: its standard output and error go to this file (made anew),
    // so that no command processor has to read the command line to redirect
    // it. Empty: they stay where they are. A program with an output file is
    // started as its manifest says.
    std::string outputFile;
};

// How a run ended.
struct ProgramRun {
    std::string program;  // its file name, e.g. "regsvr32.exe"
    bool started = false;
    unsigned long exitCode = 0;  // waited for and started: non-zero when ended by force
    LaunchOutcome outcome;
    bool failed() const { return !started || exitCode != 0; }
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the program as described and, when it is waited for, waits for
    // its end while the program's windows keep painting.
    virtual ProgramRun run(const ProgramStart& start) = 0;
    // A folder of system tools, without a trailing backslash: they are
    // started by their full path, never found through the current folder.
    virtual std::string folder(ToolFolder which) = 0;
    // The bitness of this program and of the Windows it runs on.
    virtual Platform platform() = 0;
};

// Runs the command line in this program's folder and waits for its end.
ProgramRun runAndWait(Launcher& launcher, const std::string& commandLine, int windowStyle,
                      Elevation elevation);

// The file name of a command line's program, quoted or not.
std::string programFileName(const std::string& commandLine);

// What the user is told when a program did not start: a declined elevation
// in words of its own, any other refusal as the message followed by the
// system's reason. Empty for the other outcomes.
std::string declinedMessage(const LaunchOutcome& outcome);
std::string withSystemReason(const std::string& message, const LaunchOutcome& outcome);
// What is told when a program did not start: the declined elevation, or
// the failure message with the system's reason.
std::string notStartedMessage(const std::string& failed, const LaunchOutcome& outcome);
// Each after the program's file name.
inline constexpr const char* kMsgElevationDeclined =
    "{program} was not started: administrator permission was declined.\r\nNothing was changed.";
inline constexpr const char* kMsgCouldNotStart = "{program} could not be started: {reason}";

// The shell's "open" of a document or web address.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool open(const std::string& file) = 0;
};

// Shown while a program is waited for: says so and lets the user stop
// waiting. It handles the thread's messages meanwhile.
class WaitUi {
public:
    enum class State { Waiting, Stopped, OwnerClosed, TimedOut };
    virtual ~WaitUi() = default;
    virtual void begin(const std::string& program) = 0;
    // Handles the messages waiting in the queue, and says whether to go on.
    virtual State pump() = 0;
    virtual void end() = 0;
};

// Command lines of the system tools (paths quoted).
std::string regsvr32CommandLine(const std::string& systemFolder, const std::string& dllPath);
std::string regeditCommandLine(const std::string& windowsFolder, const std::string& regFile);
std::string regasmCommandLine(const std::string& frameworkFolder, const std::string& dllPath);

}  // namespace vantrel
