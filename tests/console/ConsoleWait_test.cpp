// The console's wait: says what it waits for first, ends a tool at its
// limit, and ends it when the console is interrupted from another thread.
#include "console/ConsoleWait.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono;
using State = WaitUi::State;

struct FakeClock {
    steady_clock::time_point now{};
    ConsoleWait::Clock clock() {
        return [this] { return now; };
    }
};

TEST(ConsoleWait, SaysWhatItWaitsForAndEndsItAtTheLimit) {
    std::ostringstream out;
    FakeClock time;
    ConsoleWait wait(out, 5, time.clock());
    wait.begin("makensis.exe");
    EXPECT_EQ(out.str(), "Waiting for makensis.exe to finish (at most 5 seconds)...\n");
    time.now += milliseconds(4999);
    EXPECT_EQ(wait.pump(), State::Waiting);
    time.now += milliseconds(1);
    EXPECT_EQ(wait.pump(), State::TimedOut);
    wait.end();

    // Each wait has its own limit, counted from its start.
    wait.begin("regedit.exe");
    EXPECT_EQ(wait.pump(), State::Waiting);
    wait.end();
}

TEST(ConsoleWait, NoLimitWaitsOn) {
    std::ostringstream out;
    FakeClock time;
    ConsoleWait wait(out, 0, time.clock());
    wait.begin("regsvr32.exe");
    EXPECT_EQ(out.str(), "Waiting for regsvr32.exe to finish...\n");
    time.now += hours(48);
    EXPECT_EQ(wait.pump(), State::Waiting);
    wait.end();
}

TEST(ConsoleWait, AnInterruptEndsTheWaitAndTheHandlerSeesItEnd) {
    std::ostringstream out;
    ConsoleWait wait(out, 0);
    // Outside a wait, the system's own handling ends the program.
    EXPECT_FALSE(wait.interrupt());

    ConsoleWait waiting(out, 0);
    waiting.begin("makensis.exe");
    bool handled = false;
    std::thread handler([&] {
        handled = waiting.interrupt();
        waiting.waitForEnd(seconds(30));
    });
    // The launcher's loop: pump until told to stop, end the tool, end the wait.
    const auto start = steady_clock::now();
    while (waiting.pump() == State::Waiting && steady_clock::now() - start < seconds(30))
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(waiting.pump(), State::OwnerClosed);
    waiting.end();
    handler.join();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(waiting.interrupted());
}

}  // namespace
}  // namespace vantrel
