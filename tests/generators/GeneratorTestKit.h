// Helpers of the generator tests: byte strings with NULs, and stand-ins for
// faults the real file system and launcher cannot show on demand.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "project/FileSystem.h"
#include "seams/Launcher.h"
#include "tests/support/FakePlatform.h"

namespace vantrel::test {

// A string literal with every byte, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// The real file system, except for the paths named here: reading them fails
// as a locked file would, and writing them fails midway (nothing is touched).
class FaultyFileSystem : public StdFileSystem {
public:
    bool readAll(const std::string& path, std::string& data) override {
        if (unreadable.count(path)) return false;
        return StdFileSystem::readAll(path, data);
    }
    WriteResult writeWhole(const std::string& path, const std::string& data) override {
        if (unwritable.count(path)) return WriteResult::WriteFailed;
        return StdFileSystem::writeWhole(path, data);
    }
    std::set<std::string> unreadable;
    std::set<std::string> unwritable;
};

// Records the programs it is asked to start; starts none.
class RecordingLauncher : public Launcher {
public:
    struct Run {
        std::string commandLine;
        int windowStyle;
        Elevation elevation = Elevation::AsManifested;
        bool operator==(const Run& o) const {
            return commandLine == o.commandLine && windowStyle == o.windowStyle &&
                   elevation == o.elevation;
        }
    };
    unsigned long runProgram(const std::string& commandLine, int windowStyle,
                             Elevation elevation) override {
        runs.push_back({commandLine, windowStyle, elevation});
        return result;
    }
    bool runAndWait(const std::string& commandLine, int windowStyle, Elevation elevation,
                    unsigned long& exitCode) override {
        runs.push_back({commandLine, windowStyle, elevation});
        exitCode = 0;
        return result != 0;
    }
    std::string folder(ToolFolder which) override { return test::fakeToolFolder(which); }
    Platform platform() override { return platformSeen; }
    Platform platformSeen = test::kPlatform32on32;
    LaunchOutcome lastOutcome() const override { return outcome; }
    LaunchOutcome outcome;  // what the next failed start is said to be

    unsigned long result = 1234;
    std::vector<Run> runs;
};

}  // namespace vantrel::test
