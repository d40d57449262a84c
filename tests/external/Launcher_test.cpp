#include "external/Launcher_win.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::binaryPath;
using test::joinPath;
using test::readFile;
using test::scratchFolder;

const std::string kRecorder = binaryPath("tests/tools/argrecorder.exe");

// The recorder writes its file itself; a plain start returns before it has.
std::string waitForRecord(const std::string& path) {
    for (int i = 0; i < 400; ++i) {
        if (test::fileExists(path)) {
            std::string data = readFile(path);
            if (data.find("arg0=") != std::string::npos) return data;
        }
        Sleep(25);
    }
    return std::string();
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = scratchFolder("launcher");
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        oldCwd_ = cwd;
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(oldCwd_.c_str()); }

    std::string folder_;
    std::string oldCwd_;
    WinLauncher launcher_;
};

ProgramStart described(const std::string& commandLine, int windowStyle, bool wait,
                       Elevation elevation = Elevation::AsManifested) {
    ProgramStart start;
    start.commandLine = commandLine;
    start.windowStyle = windowStyle;
    start.wait = wait;
    start.elevation = elevation;
    return start;
}

TEST_F(LauncherTest, RunProgramStartsInTheCurrentFolderWithEachWindowStyle) {
    for (int style : {kStyleNormalFocus, kStyleMinimizedFocus, kStyleNormalNoFocus}) {
        const std::string out = joinPath(folder_, "style" + std::to_string(style) + ".txt");
        const std::string cmd = "\"" + kRecorder + "\" \"" + out + "\" /s \"C:\\A Folder\\x.dll\"";
        EXPECT_TRUE(launcher_.run(described(cmd, style, false)).started) << style;
        const std::string record = waitForRecord(out);
        EXPECT_NE(record.find("show=" + std::to_string(style) + "\r\n"), std::string::npos)
            << record;
        EXPECT_NE(record.find("cwd=" + folder_ + "\r\n"), std::string::npos) << record;
        EXPECT_NE(record.find("arg2=/s\r\narg3=C:\\A Folder\\x.dll\r\n"), std::string::npos)
            << record;
    }
}

// The folder a program starts in is part of its run: this program's own
// current folder stays where it is.
TEST_F(LauncherTest, AProgramStartsInItsWorkingFolderAndOursStays) {
    const std::string inner = joinPath(folder_, "inner folder");
    CreateDirectoryA(inner.c_str(), nullptr);
    for (bool wait : {true, false}) {
        const std::string out = joinPath(folder_, wait ? "waited.txt" : "unwaited.txt");
        ProgramStart start = described("\"" + kRecorder + "\" \"" + out + "\"", 4, wait);
        start.workingFolder = inner;
        const ProgramRun run = launcher_.run(start);
        EXPECT_TRUE(run.started) << wait;
        const std::string record = waitForRecord(out);
        EXPECT_NE(record.find("cwd=" + inner + "\r\n"), std::string::npos) << record;
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, cwd);
        EXPECT_EQ(std::string(cwd), folder_);
    }

    // A working folder that is not there refuses the start in the system's words.
    ProgramStart start =
        described("\"" + kRecorder + "\" \"" + joinPath(folder_, "never.txt") + "\"", 4, true);
    start.workingFolder = joinPath(folder_, "missing");
    const ProgramRun refused = launcher_.run(start);
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(refused.outcome.problem, LaunchProblem::FolderRefused);
    EXPECT_FALSE(refused.outcome.systemText.empty());
    EXPECT_EQ(refused.program, "argrecorder.exe");
    EXPECT_FALSE(test::fileExists(joinPath(folder_, "never.txt")));
}

TEST_F(LauncherTest, AMissingProgramGivesZeroAndNoWait) {
    EXPECT_FALSE(
        launcher_.run(described("\"" + joinPath(folder_, "missing.exe") + "\" /s", 1, false))
            .started);
    EXPECT_FALSE(launcher_.run(described("", 1, false)).started);
    const ProgramRun missing =
        launcher_.run(described("\"" + joinPath(folder_, "missing.exe") + "\"", 1, true));
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.exitCode, 0u);

    // The refusal names the program and carries the system's own words.
    const LaunchOutcome outcome = missing.outcome;
    EXPECT_EQ(outcome.problem, LaunchProblem::NotStarted);
    EXPECT_EQ(outcome.program, "missing.exe");
    EXPECT_FALSE(outcome.systemText.empty());
    EXPECT_EQ(withSystemReason("regsvr32 failed to execute", outcome),
              "regsvr32 failed to execute\r\n\r\nmissing.exe could not be started: " +
                  outcome.systemText);

    // A success says so, whatever an earlier run said.
    const ProgramRun ok = launcher_.run(
        described("\"" + kRecorder + "\" \"" + joinPath(folder_, "ok.txt") + "\"", 1, true));
    ASSERT_TRUE(ok.started);
    EXPECT_EQ(ok.outcome.problem, LaunchProblem::None);
    EXPECT_EQ(ok.outcome.program, "argrecorder.exe");
}

// Stops the wait at its third turn, as a user or a closing window would.
class StoppingWaitUi : public WaitUi {
public:
    explicit StoppingWaitUi(State answer) : answer_(answer) {}
    void begin(const std::string& program) override { begun.push_back(program); }
    State pump() override { return ++turns >= 3 ? answer_ : State::Waiting; }
    void end() override { ++ended; }
    std::vector<std::string> begun;
    int turns = 0;
    int ended = 0;

private:
    State answer_;
};

TEST_F(LauncherTest, AStoppedWaitEndsTheProgramAndCountsAsAFailure) {
    const struct {
        WaitUi::State answer;
        LaunchProblem problem;
    } cases[] = {{WaitUi::State::Stopped, LaunchProblem::Stopped},
                 {WaitUi::State::OwnerClosed, LaunchProblem::WindowClosed}};
    for (const auto& c : cases) {
        StoppingWaitUi ui(c.answer);
        launcher_.setWaitUi(&ui);
        const std::string out = joinPath(folder_, "sleeper.txt");
        const DWORD before = GetTickCount();
        // Asks for success after a minute: only the stop can end it sooner.
        const ProgramRun run = launcher_.run(
            described("\"" + kRecorder + "\" \"" + out + "\" /sleep:60000 /exit:0", 4, true));
        ASSERT_TRUE(run.started);
        EXPECT_LT(GetTickCount() - before, 30000u);
        EXPECT_NE(run.exitCode, 0u);  // never taken for a success
        EXPECT_EQ(run.outcome.problem, c.problem);
        EXPECT_EQ(ui.begun, std::vector<std::string>{"argrecorder.exe"});
        EXPECT_EQ(ui.ended, 1);
        launcher_.setWaitUi(nullptr);
    }
}

// What a waited-for program starts is the run's too: it ends when the wait
// ends, whether the program was stopped or ended by itself, and writes
// nothing afterwards.
TEST_F(LauncherTest, WhatAProgramStartsEndsWithTheWait) {
    const std::string cmd = "\"" + launcher_.folder(ToolFolder::System) + "\\cmd.exe\" /c ";
    const std::string signer = "\"" + binaryPath("tests/tools/signer.exe") + "\" /SLEEPWRITE 4 ";
    const std::string late = joinPath(folder_, "late.txt");
    const struct {
        const char* what;
        std::string commandLine;
        bool stop;
    } cases[] = {
        {"stopped while its child runs", cmd + signer + "\"" + late + "\" x", true},
        {"ended by itself, its child left behind",
         cmd + "start \"\" /b " + signer + "\"" + late + "\" x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(late.c_str());
        StoppingWaitUi ui(WaitUi::State::Stopped);
        if (c.stop) launcher_.setWaitUi(&ui);
        ASSERT_TRUE(launcher_.run(described(c.commandLine, 0, true)).started);
        launcher_.setWaitUi(nullptr);
        Sleep(6000);  // longer than the child would have taken
        EXPECT_FALSE(test::fileExists(late));
    }
}

// The output of a program that is asked something goes to a file of its
// own, with no command processor in between to read its command line.
TEST_F(LauncherTest, RunAndWaitToWritesTheProgramsOutputToTheFile) {
    const std::string output = joinPath(folder_, "output 100%.txt");
    test::writeFile(output, "an older output, longer than the new one");
    ProgramStart start = described(
        "\"" + launcher_.folder(ToolFolder::System) + "\\cmd.exe\" /c echo said", 0, true);
    start.outputFile = output;
    const ProgramRun run = launcher_.run(start);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(readFile(output), "said\r\n");
}

TEST_F(LauncherTest, RunAndWaitReturnsAfterTheProgramWithItsExitCode) {
    const std::string out = joinPath(folder_, "wait.txt");
    for (unsigned long expected : {0ul, 5ul}) {
        const ProgramRun run = launcher_.run(described(
            "\"" + kRecorder + "\" \"" + out + "\" /exit:" + std::to_string(expected), 4, true));
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, expected);
        // Waited: the record is complete already.
        EXPECT_NE(readFile(out).find("show=4"), std::string::npos);
    }
}

TEST_F(LauncherTest, SystemToolsAreFoundAtTheirSystemPaths) {
    const std::string regsvr32 = launcher_.folder(ToolFolder::System) + "\\regsvr32.exe";
    const std::string regedit = launcher_.folder(ToolFolder::Windows) + "\\regedit.exe";
    EXPECT_TRUE(test::fileExists(regsvr32)) << regsvr32;
    EXPECT_TRUE(test::fileExists(regedit)) << regedit;
    EXPECT_EQ(regsvr32CommandLine(launcher_.folder(ToolFolder::System), "C:\\x\\a.dll"),
              "\"" + regsvr32 + "\" /s \"C:\\x\\a.dll\"");
    EXPECT_EQ(regeditCommandLine(launcher_.folder(ToolFolder::Windows), "C:\\x\\Reg-a.reg"),
              "\"" + regedit + "\" /s \"C:\\x\\Reg-a.reg\"");

    // A planted tool beside the add-in is never the one that runs.
    test::writeFile(joinPath(folder_, "regsvr32.exe"), readFile(kRecorder));
    const ProgramRun run = launcher_.run(described(
        regsvr32CommandLine(launcher_.folder(ToolFolder::System), joinPath(folder_, "missing.dll")),
        4, true, Elevation::Administrator));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 3u);  // regsvr32: the DLL could not be loaded
}

TEST_F(LauncherTest, ShellOpenStartsTheAssociatedProgramShown) {
    const std::string out = joinPath(folder_, "shell.txt");
    EXPECT_TRUE(
        shellOpen(kRecorder.c_str(), "Open", ("\"" + out + "\"").c_str(), nullptr, SW_SHOWNORMAL));
    EXPECT_NE(waitForRecord(out).find("show=1"), std::string::npos);

    EXPECT_FALSE(shellOpen(joinPath(folder_, "missing.txt").c_str(), "Open", nullptr, nullptr,
                           SW_SHOWNORMAL));
}

}  // namespace
}  // namespace vantrel
