/*
 * Keeps a registry in memory as an ordered list of class names and one map of values, whose keys
 * are built by place() so that a CLSID key exists once per view and any other key once for both.
 * Changes are made under the mutex, and those that can notify do so after releasing it. Reads turn
 * the requested view into "32" or "64", look up the same map, and are counted by the thread they
 * come from.
 */
#include "tests/support/FakeRegistry.h"

#include <algorithm>
#include <cctype>

#include "project/ToolChoice.h"

namespace vantrel::test {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isClsidKey(const std::string& lowerKey) { return lowerKey.rfind("clsid\\", 0) == 0; }

}  // namespace

// With view "64", "CLSID\{A}" becomes "64:clsid\{a}", while "Gizmo\CLSID" becomes "gizmo\clsid" in
// either view.
std::string FakeRegistry::place(const std::string& key, const std::string& view) const {
    const std::string k = lower(key);
    return isClsidKey(k) ? view + ":" + k : k;
}

std::string FakeRegistry::viewOf(RegView view) const {
    const RegView v = concreteView(view, platform_);
    return v == RegView::Bits64 || (v == RegView::Own && platform_.program == Bits::X64) ? "64"
                                                                                         : "32";
}

// Called with the mutex released, so a thread woken by the signal can read at once.
void FakeRegistry::told(bool tell) {
    if (tell && watch_) watch_->signal();
}

// Also counts the read when it comes from another thread. The plain int counters are touched only
// after a true result, so they need no lock.
bool FakeRegistry::onOwnThread() {
    if (std::this_thread::get_id() == owner_) return true;
    ++workerReads;
    return false;
}

void FakeRegistry::addClass(const std::string& name, const std::string& clsid,
                            const std::string& server, const char* serverKind,
                            const std::string& views, bool tell, bool first) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A name already listed keeps its place, even when first is set.
        if (std::find(names_.begin(), names_.end(), name) == names_.end())
            names_.insert(first ? names_.begin() : names_.end(), name);
        if (!clsid.empty()) values_[place(name + "\\CLSID", "")] = clsid;
        for (const std::string v : {"32", "64"}) {
            if (!views.empty() && views != v) continue;
            if (!server.empty()) values_[place("CLSID\\" + clsid + "\\" + serverKind, v)] = server;
        }
    }
    told(tell);
}

void FakeRegistry::setValue(const std::string& key, const std::string& value,
                            const std::string& views, bool tell) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string v : {"32", "64"})
            if (views.empty() || views == v) values_[place(key, v)] = value;
    }
    told(tell);
}

void FakeRegistry::remove(const std::string& name, bool tell) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The name must be listed in exactly this letter case. Values under its CLSID key stay.
        names_.erase(std::find(names_.begin(), names_.end(), name));
        values_.erase(place(name + "\\CLSID", ""));
    }
    told(tell);
}

void FakeRegistry::setRootKeys(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_ = std::move(names);
}

void FakeRegistry::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.clear();
    values_.clear();
    viewsRead_.clear();
}

std::set<RegView> FakeRegistry::viewsRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return viewsRead_;
}

RegValue FakeRegistry::queryValue(RegRoot, const std::string& subKey, const std::string& name, int,
                                  const RegValue& fallback, RegView view) {
    // Sleeps before taking the mutex, so a slow read does not hold up other threads.
    if (delay_.count()) std::this_thread::sleep_for(delay_);
    if (onOwnThread()) ++queries;
    ++reads;
    std::lock_guard<std::mutex> lock(mutex_);
    viewsRead_.insert(view);
    const auto it = values_.find(place(name.empty() ? subKey : subKey + "|" + name, viewOf(view)));
    return it == values_.end() ? fallback : RegValue::ofText(it->second);
}

std::vector<std::string> FakeRegistry::enumSubKeys(RegRoot, const std::string& subKey) {
    if (onOwnThread()) ++enumerations;
    std::lock_guard<std::mutex> lock(mutex_);
    return subKey.empty() ? names_ : std::vector<std::string>();
}

}  // namespace vantrel::test
