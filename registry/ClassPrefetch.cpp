#include "registry/ClassPrefetch.h"

#include <chrono>

#include "registry/ClassDescription.h"

namespace vantrel {

ClassPrefetch::ClassPrefetch(Registry& registry, RegistryWatch& watch, std::vector<RegView> views,
                             std::function<void()> onChange)
    : registry_(registry),
      watch_(watch),
      views_(std::move(views)),
      onChange_(std::move(onChange)) {}

ClassPrefetch::~ClassPrefetch() { stop(); }

void ClassPrefetch::start() {
    if (!worker_.joinable() && !stop_) worker_ = std::thread([this] { run(); });
}

void ClassPrefetch::stop() {
    stop_ = true;
    watch_.wake();
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ClassPrefetch::run() {
    std::uint64_t generation = 1;
    for (;;) {
        rebuild_ = false;
        watch_.arm();
        const bool complete = build(generation);
        if (stop_) return;
        if (complete) watch_.wait();
        if (stop_) return;
        // A change, or a request to read again: the table is stale from
        // here on, before the watch forgets what it saw.
        std::lock_guard<std::mutex> lock(mutex_);
        generation = ++wanted_;
    }
}

bool ClassPrefetch::interrupted() { return stop_ || rebuild_ || watch_.changed(); }

bool ClassPrefetch::describe(const std::vector<std::string>& names, std::size_t begin,
                             std::size_t end, RegView view,
                             std::vector<std::string>& descriptions) {
    ClassDescriber describer(registry_);
    // The servers are opened relative to the view's CLSID key.
    describer.holdClsidKey(view);
    for (std::size_t i = begin; i < end; ++i) {
        // Checking costs far less than a read; every few reads is prompt enough.
        if ((i - begin) % 32 == 0 && interrupted()) return false;
        descriptions[i] = describer.describe(names[i], view);
    }
    return true;
}

bool ClassPrefetch::build(std::uint64_t generation) {
    const std::vector<std::string> names = readClassNames(registry_);
    for (std::size_t v = 0; v < views_.size(); ++v) {
        std::vector<std::string> descriptions(names.size());
        // Each read waits for the registry's answer: two threads, each with
        // half of the classes, keep it busy while the other one waits.
        const std::size_t half = names.size() / 2;
        bool secondHalf = false;
        std::thread helper(
            [&] { secondHalf = describe(names, half, names.size(), views_[v], descriptions); });
        const bool firstHalf = describe(names, 0, half, views_[v], descriptions);
        helper.join();
        if (!firstHalf || !secondHalf) return false;
        if (interrupted()) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (wanted_ != generation) return false;
            if (v == 0) {
                table_.names = names;
                table_.descriptions.assign(views_.size(), {});
                table_.complete.assign(views_.size(), false);
            }
            table_.descriptions[v] = std::move(descriptions);
            table_.complete[v] = true;
            built_ = generation;
        }
        changed_.notify_all();
        if (onChange_) onChange_();
    }
    return true;
}

int ClassPrefetch::viewIndex(RegView view) const {
    for (std::size_t v = 0; v < views_.size(); ++v)
        if (views_[v] == view) return static_cast<int>(v);
    return -1;
}

bool ClassPrefetch::ready(RegView view) {
    const int v = viewIndex(view);
    if (v < 0) return false;
    // The watch first: once the worker has seen a change it has already
    // made the table stale.
    if (watch_.changed()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return built_ == wanted_ && static_cast<std::size_t>(v) < table_.complete.size() &&
           table_.complete[static_cast<std::size_t>(v)];
}

void ClassPrefetch::waitForTable(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

std::optional<std::string> ClassPrefetch::firstMatch(RegView view, const std::string& foldedDll,
                                                     const CaseRules& rules) {
    const int v = viewIndex(view);
    std::lock_guard<std::mutex> lock(mutex_);
    if (v < 0 || static_cast<std::size_t>(v) >= table_.complete.size() ||
        !table_.complete[static_cast<std::size_t>(v)])
        return std::nullopt;
    const std::vector<std::string>& descriptions = table_.descriptions[static_cast<std::size_t>(v)];
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        if (containsFolded(descriptions[i], foldedDll, rules)) return table_.names[i];
    return std::nullopt;
}

void ClassPrefetch::invalidate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wanted_;
    }
    rebuild_ = true;
    watch_.wake();
}

}  // namespace vantrel
