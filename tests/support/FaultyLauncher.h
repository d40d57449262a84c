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

    unsigned long runProgram(const std::string& commandLine, int windowStyle,
                             Elevation elevation) override {
        started.push_back(commandLine);
        styles.push_back(windowStyle);
        faked_.reset();
        if (unwaited == Unwaited::Start)
            return WinLauncher::runProgram(commandLine, windowStyle, elevation);
        if (unwaited == Unwaited::Wait) {
            unsigned long exitCode = 0;
            return runAndWait(commandLine, windowStyle, elevation, exitCode) ? 1 : 0;
        }
        faked_ = refuseUnwaited;
        return refuseUnwaited ? 0 : 1;
    }
    bool runAndWait(const std::string& commandLine, int windowStyle, Elevation elevation,
                    unsigned long& exitCode) override {
        return waitFor(commandLine, exitCode, [&] {
            return WinLauncher::runAndWait(commandLine, windowStyle, elevation, exitCode);
        });
    }
    bool runAndWaitTo(const std::string& commandLine, int windowStyle,
                      const std::string& outputFile, unsigned long& exitCode) override {
        return waitFor(commandLine, exitCode, [&] {
            return WinLauncher::runAndWaitTo(commandLine, windowStyle, outputFile, exitCode);
        });
    }
    LaunchOutcome lastOutcome() const override {
        return faked_ ? *faked_ : WinLauncher::lastOutcome();
    }

    Unwaited unwaited = Unwaited::Start;
    std::optional<LaunchOutcome> refuseUnwaited;  // Catch: the start is said to be refused so
    std::optional<LaunchOutcome> waitedEnd;       // how every waited-for program ends
    bool failAtOnce = false;  // every waited-for program ends at once with exit code 1
    std::vector<std::string> started;  // runProgram's command lines
    std::vector<int> styles;
    std::vector<std::string> waited;  // runAndWait's command lines

private:
    template <typename Real>
    bool waitFor(const std::string& commandLine, unsigned long& exitCode, Real real) {
        waited.push_back(commandLine);
        faked_ = waitedEnd;
        if (failAtOnce) {
            faked_ = LaunchOutcome();
            exitCode = 1;
            return true;
        }
        if (!waitedEnd) return real();
        // Elevation declined: never started. Window closed: ended by force.
        exitCode = ERROR_CANCELLED;
        return waitedEnd->problem == LaunchProblem::WindowClosed;
    }
    std::optional<LaunchOutcome> faked_;
};

}  // namespace vantrel::test
