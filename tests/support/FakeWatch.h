// A registry watch that the test, or the fake registry, signals by hand.
#pragma once

#include <condition_variable>
#include <mutex>

#include "seams/Registry.h"

namespace vantrel::test {

// Two flags wake the waiter: changed_ stays set until the next arm(), while woken_ serves a single
// wait().
class FakeWatch : public RegistryWatch {
public:
    // Drops a signal that came earlier, so arm before reading what is being watched.
    void arm() override {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = false;
        woken_ = false;
    }
    bool changed() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return changed_;
    }
    void wait() override {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping, so a signal() or wake() that came first is not
        // missed.
        cv_.wait(lock, [this] { return changed_ || woken_; });
        woken_ = false;
    }
    void wake() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    }
    void signal() {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool changed_ = false;
    bool woken_ = false;
};

}  // namespace vantrel::test
