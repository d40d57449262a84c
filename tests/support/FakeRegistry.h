// The one registry of the tests that must not touch the real one: class
// names under HKEY_CLASSES_ROOT, values by key path, and the 32-bit and
// 64-bit views of the CLSID keys. Keys are compared in any letter case, as
// the registry does; roots are not told apart. Readable from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "seams/Platform.h"
#include "seams/Registry.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeWatch.h"

namespace vantrel::test {

class FakeRegistry : public Registry {
public:
    // platform: how a read in the program's own view (RegView::Own) is
    // placed; watch: told of every change unless a change says otherwise.
    explicit FakeRegistry(Platform platform = kPlatform32on32, FakeWatch* watch = nullptr)
        : platform_(platform), watch_(watch) {}

    // A class name with its CLSID and its server under serverKind, in the
    // views given ("32" or "64"; both when empty). An empty CLSID gives a
    // name without one, an empty server a class without a server. first:
    // listed before every other name. tell: the watch hears of it.
    void addClass(const std::string& name, const std::string& clsid, const std::string& server,
                  const char* serverKind = "InProcServer32", const std::string& views = "",
                  bool tell = true, bool first = false);
    // A value by its key: "key" for the key's default value, "key|name" for
    // a named one. A CLSID key lies in the views given, any other in both.
    void setValue(const std::string& key, const std::string& value, const std::string& views = "",
                  bool tell = true);
    // Removes a class name and its CLSID value.
    void remove(const std::string& name, bool tell = true);
    // HKEY_CLASSES_ROOT's sub-keys as they are listed, extensions and all.
    void setRootKeys(std::vector<std::string> names);
    // Forgets every name and value.
    void clear();
    // Every value read takes this long.
    void slowDown(std::chrono::microseconds delay) { delay_ = delay; }
    // Every view a value was read in.
    std::set<RegView> viewsRead();

    RegValue queryValue(RegRoot root, const std::string& subKey, const std::string& name, int type,
                        const RegValue& fallback, RegView view) override;
    std::vector<std::string> enumSubKeys(RegRoot root, const std::string& subKey) override;

    // Reads made on the thread that made the registry (the window's); the
    // class table's worker reads on its own thread, counted apart.
    int enumerations = 0;
    int queries = 0;
    std::atomic<int> workerReads{0};
    std::atomic<int> reads{0};  // every value read, on any thread

private:
    bool onOwnThread();
    std::string place(const std::string& key, const std::string& view) const;
    std::string viewOf(RegView view) const;
    void told(bool tell);

    const Platform platform_;
    FakeWatch* const watch_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::map<std::string, std::string> values_;  // by view and lower-case key
    std::set<RegView> viewsRead_;
    std::chrono::microseconds delay_{0};
};

}  // namespace vantrel::test
