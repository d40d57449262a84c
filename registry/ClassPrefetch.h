// The class table read ahead of need: a worker thread describes every class
// in enumeration order while the user is still choosing a DLL, so the pick
// answers from memory. The registry watch keeps the table from answering
// stale; the worker never touches a window, it only calls onChange.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "registry/CaseFold.h"
#include "seams/Registry.h"

namespace vantrel {

class ClassPrefetch {
public:
    // views: the registry views to describe the classes in, the most needed
    // first. registry must allow reading from another thread. onChange runs
    // on the worker each time a view's table is complete.
    ClassPrefetch(Registry& registry, RegistryWatch& watch, std::vector<RegView> views,
                  std::function<void()> onChange);
    // Stops the worker.
    ~ClassPrefetch();
    ClassPrefetch(const ClassPrefetch&) = delete;
    ClassPrefetch& operator=(const ClassPrefetch&) = delete;

    // Starts the worker; once only.
    void start();
    // Ends the worker within a few registry reads, and waits for it.
    void stop();

    // Whether the view's table is complete and nothing changed since it was read.
    bool ready(RegView view);
    // Waits up to the time given for the table to be completed or changed.
    void waitForTable(int milliseconds);
    // Once ready(view): the first class in enumeration order whose
    // description in that view contains foldedDll in any letter case.
    std::optional<std::string> firstMatch(RegView view, const std::string& foldedDll,
                                          const CaseRules& rules);
    // The classes changed in a way the watch may not have seen yet (a
    // registration this program ran): read them again.
    void invalidate();

private:
    struct Table {
        std::vector<std::string> names;
        // Per view, in the order of views_: descriptions by name index.
        std::vector<std::vector<std::string>> descriptions;
        std::vector<bool> complete;
    };

    void run();
    // False when a change or stop interrupted it.
    bool build(std::uint64_t generation);
    // Describes names[begin, end) into the same places of descriptions;
    // false when a change or stop interrupted it.
    bool describe(const std::vector<std::string>& names, std::size_t begin, std::size_t end,
                  RegView view, std::vector<std::string>& descriptions);
    bool interrupted();
    int viewIndex(RegView view) const;

    Registry& registry_;
    RegistryWatch& watch_;
    const std::vector<RegView> views_;
    const std::function<void()> onChange_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Table table_;               // guarded by mutex_
    std::uint64_t wanted_ = 1;  // the generation a fresh table has; guarded
    std::uint64_t built_ = 0;   // the generation table_ was read for; guarded
    std::atomic<bool> stop_{false};
    std::atomic<bool> rebuild_{false};
    std::thread worker_;
};

}  // namespace vantrel
