// The real launcher with what it cannot show on demand (Windows tests). A
// program started without waiting may be caught instead (recorded, never
// started: a built installer would show its own window, or be said to be
// refused) or waited for (a merge is finished when the caller returns). A
// waited-for program may end as no machine here ends it on demand: its
// elevation declined, the window closed meanwhile, or failing at once.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "external/Launcher_win.h"

namespace vantrel::test {

class FaultyLauncher : public WinLauncher {
public:
    enum class Unwaited { Start, Catch, Wait };

    ProgramRun run(const ProgramStart& start) override {
        if (start.wait) return waitFor(start);
        started.push_back(start.commandLine);
        styles.push_back(start.windowStyle);
        if (unwaited == Unwaited::Start) return WinLauncher::run(start);
        if (unwaited == Unwaited::Wait) {
            ProgramStart waitedStart = start;
            waitedStart.wait = true;
            return run(waitedStart);
        }
        ProgramRun caught;
        caught.program = programFileName(start.commandLine);
        caught.started = !refuseUnwaited;
        if (refuseUnwaited) caught.outcome = *refuseUnwaited;
        if (!caught.outcome.program.empty()) caught.program = caught.outcome.program;
        return caught;
    }

    Unwaited unwaited = Unwaited::Start;
    std::optional<LaunchOutcome> refuseUnwaited;  // Catch: the start is said to be refused so
    std::optional<LaunchOutcome> waitedEnd;       // how every waited-for program ends
    bool failAtOnce = false;  // every waited-for program ends at once with exit code 1
    // A waited-for program to start in this folder is refused, as the system
    // refuses a folder that is gone or closed to this user; it is not recorded.
    std::optional<std::string> refusedFolder;
    std::vector<std::string> started;  // the command lines started without a wait
    std::vector<int> styles;
    std::vector<std::string> waited;          // the waited-for command lines
    std::vector<std::string> workingFolders;  // theirs, in the same order

private:
    ProgramRun waitFor(const ProgramStart& start) {
        if (refusedFolder && start.workingFolder == *refusedFolder) {
            ProgramRun refused;
            refused.program = programFileName(start.commandLine);
            refused.outcome.problem = LaunchProblem::FolderRefused;
            refused.outcome.program = refused.program;
            refused.outcome.systemText = "The directory name is invalid.";
            return refused;
        }
        waited.push_back(start.commandLine);
        workingFolders.push_back(start.workingFolder);
        ProgramRun faked;
        faked.program = programFileName(start.commandLine);
        if (failAtOnce) {
            faked.started = true;
            faked.exitCode = 1;
            return faked;
        }
        if (!waitedEnd) return WinLauncher::run(start);
        // Elevation declined: never started. Window closed: ended by force.
        faked.outcome = *waitedEnd;
        if (!faked.outcome.program.empty()) faked.program = faked.outcome.program;
        faked.started = waitedEnd->problem == LaunchProblem::WindowClosed;
        faked.exitCode = faked.started ? ERROR_CANCELLED : 0;
        return faked;
    }
};

}  // namespace vantrel::test
