// How the console program waits for the tools it starts: it says on standard
// output what it waits for before the wait, ends a tool that runs longer than
// its limit, and ends it too when the console is interrupted (Ctrl-C,
// Ctrl-Break, or its window closed).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "seams/Launcher.h"

namespace vantrel {

inline constexpr const char* kOutWaitingFor = "Waiting for {program} to finish...";
inline constexpr const char* kOutWaitingAtMost =
    "Waiting for {program} to finish (at most {seconds} seconds)...";

class ConsoleWait : public WaitUi {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // timeoutSeconds 0 waits without end.
    ConsoleWait(
        std::ostream& out, unsigned long timeoutSeconds,
        Clock clock = [] { return std::chrono::steady_clock::now(); });

    void begin(const std::string& program) override;
    State pump() override;
    void end() override;

    // From the console's control handler, on a thread of its own. True when
    // a tool was being waited for: it is ended, and the handler may wait
    // with waitForEnd until it is.
    bool interrupt();
    // Returns once the current wait has ended, or after the time given.
    void waitForEnd(std::chrono::milliseconds atMost);
    bool interrupted() const { return interrupted_; }

private:
    std::ostream& out_;
    const unsigned long timeoutSeconds_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> interrupted_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool waiting_ = false;  // guarded by mutex_
};

}  // namespace vantrel
