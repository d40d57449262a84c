// The one launcher of the tests that must not start real programs: it
// starts nothing, records every start, and ends each run as the test
// scripted it (a refused start, an exit code, what the program did);
// a run nobody scripted starts and ends with exit code 0.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "seams/Launcher.h"
#include "tests/support/FakePlatform.h"

namespace vantrel::test {

class FakeLauncher : public Launcher {
public:
    struct Run {
        std::string commandLine;
        int windowStyle;
        Elevation elevation = Elevation::AsManifested;
        bool waited = false;
        std::string workingFolder;  // not compared: tests that care look at it
        bool operator==(const Run& o) const {
            return commandLine == o.commandLine && windowStyle == o.windowStyle &&
                   elevation == o.elevation && waited == o.waited;
        }
    };
    // How one run ends.
    struct End {
        bool started = true;
        unsigned long exitCode = 0;
        std::function<void()> effect;  // what the program does, e.g. registering a class
        LaunchOutcome outcome = {};    // the problem and reason the run returns
    };

    ProgramRun run(const ProgramStart& start) override {
        return run(Run{start.commandLine, start.windowStyle, start.elevation, start.wait,
                       start.workingFolder});
    }
    std::string folder(ToolFolder which) override {
        const bool dotNet = which == ToolFolder::DotNet32 || which == ToolFolder::DotNet64;
        return dotNet && !frameworkInstalled ? std::string() : fakeToolFolder(which);
    }
    Platform platform() override { return platformSeen; }

    std::vector<std::string> commandLines() const {
        std::vector<std::string> lines;
        for (const Run& r : runs) lines.push_back(r.commandLine);
        return lines;
    }

    // The ends of the next runs, in order.
    std::deque<End> ends;
    // A run beyond the scripted ends fails the test (and does not start).
    bool onlyScripted = false;
    // A program started without being waited for fails the test.
    bool mustWait = false;
    // The exit code of an unscripted run whose command line holds the key.
    std::map<std::string, unsigned long> exitCodes;
    // Runs for every run while it "runs", after its scripted effect; the run
    // is runs.back().
    std::function<void()> whileRunning;
    Platform platformSeen = kPlatform32on32;
    bool frameworkInstalled = true;  // RegAsm's folders exist
    std::vector<Run> runs;

private:
    ProgramRun run(const Run& started) {
        runs.push_back(started);
        if (mustWait && !started.waited)
            ADD_FAILURE() << "started without waiting: " << started.commandLine;
        End end;
        if (!ends.empty()) {
            end = ends.front();
            ends.pop_front();
        } else if (onlyScripted) {
            ADD_FAILURE() << "unexpected start: " << started.commandLine;
            end.started = false;
        } else {
            for (const auto& [part, code] : exitCodes)
                if (started.commandLine.find(part) != std::string::npos) end.exitCode = code;
        }
        if (end.effect) end.effect();
        ProgramRun run;
        run.outcome = end.outcome;
        run.program = run.outcome.program.empty() ? programFileName(started.commandLine)
                                                  : run.outcome.program;
        run.started = end.started;
        run.exitCode = end.started && started.waited ? end.exitCode : 0;
        if (whileRunning) whileRunning();
        return run;
    }
};

}  // namespace vantrel::test
