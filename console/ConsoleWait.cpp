#include "console/ConsoleWait.h"

#include <utility>

#include "common/Sentence.h"

namespace vantrel {

ConsoleWait::ConsoleWait(std::ostream& out, unsigned long timeoutSeconds, Clock clock)
    : out_(out), timeoutSeconds_(timeoutSeconds), clock_(std::move(clock)) {}

void ConsoleWait::begin(const std::string& program) {
    // Said and flushed first: a build server's log shows what hangs.
    out_ << (timeoutSeconds_
                 ? fill(kOutWaitingAtMost,
                        {{"program", program}, {"seconds", std::to_string(timeoutSeconds_)}})
                 : fill(kOutWaitingFor, {{"program", program}}))
         << std::endl;
    started_ = clock_();
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = true;
}

WaitUi::State ConsoleWait::pump() {
    if (interrupted_) return State::OwnerClosed;
    if (timeoutSeconds_ && clock_() - started_ >= std::chrono::seconds(timeoutSeconds_))
        return State::TimedOut;
    return State::Waiting;
}

void ConsoleWait::end() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = false;
    }
    ended_.notify_all();
}

bool ConsoleWait::interrupt() {
    interrupted_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

void ConsoleWait::waitForEnd(std::chrono::milliseconds atMost) {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait_for(lock, atMost, [this] { return !waiting_; });
}

}  // namespace vantrel
