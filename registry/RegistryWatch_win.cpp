// The watch on the keys that HKEY_CLASSES_ROOT merges. A class's
// description is read from the class names (the sub-keys of either
// Software\Classes), their CLSID values and the CLSID trees of both views.
// The machine's Software\Classes is watched whole: few programs write there,
// and each write may register a class. The user's is watched without Local
// Settings, where the shell keeps folder views and program names all the
// time: its root for names coming and going, every other sub-key with its
// whole subtree, and Local Settings only for a CLSID sub-key of its own.
#include "registry/RegistryAPI.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "common/Handles_win.h"

namespace vantrel {

namespace {

// Beyond this many sub-keys in the user's Software\Classes, one watch on the
// whole of it costs less than a watch on each.
constexpr DWORD kMaxUserKeysWatched = 2000;
constexpr DWORD kNotifyFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
constexpr const char* kLocalSettings = "Local Settings";

OwnedKernelHandle newEvent(bool manualReset) {
    return OwnedKernelHandle(CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr));
}

// The 64-bit view holds the 32-bit one (Wow6432Node) in its subtree.
OwnedKey openForWatch(HKEY parent, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path, 0, KEY_NOTIFY | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS)
        return OwnedKey();
    return OwnedKey(key);
}

// Keys watched on one event: a change in any of them signals it. Once it
// has fired, every key is opened and watched again, since a notice is
// spent once it has fired and it does not say which key fired it.
class KeyGroup {
public:
    // Closing a watched key signals the event, so the reset comes after.
    void arm() {
        if (armed_ && !signalled()) return;
        unwatch();
        armed_ = watchKeys();
        if (!armed_) unwatch();
    }
    bool signalled() const { return WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    HANDLE event() const { return event_.get(); }
    // False when not one key could be watched: the event then never fires.
    bool usable() const { return armed_; }
    virtual ~KeyGroup() = default;

protected:
    // Opens and watches the group's keys; false when one that exists cannot be watched.
    virtual bool watchKeys() = 0;

    bool watch(OwnedKey key, bool subtree) {
        if (!key) return true;
        if (RegNotifyChangeKeyValue(key.get(), subtree ? TRUE : FALSE, kNotifyFilter, event_.get(),
                                    TRUE) != ERROR_SUCCESS)
            return false;
        keys_.push_back(std::move(key));
        return true;
    }
    bool watching() const { return !keys_.empty(); }
    void unwatch() {
        keys_.clear();
        ResetEvent(event_.get());
    }

private:
    std::vector<OwnedKey> keys_;
    OwnedKernelHandle event_ = newEvent(true);
    bool armed_ = false;
};

class MachineClasses : public KeyGroup {
protected:
    bool watchKeys() override {
        return watch(openForWatch(HKEY_LOCAL_MACHINE, "Software\\Classes"), true) && watching();
    }
};

class UserClasses : public KeyGroup {
protected:
    bool watchKeys() override {
        OwnedKey root = openForWatch(HKEY_CURRENT_USER, "Software\\Classes");
        // Not there yet: its creation is a new name under Software.
        if (!root) return watch(openForWatch(HKEY_CURRENT_USER, "Software"), false) && watching();
        DWORD count = 0;
        if (RegQueryInfoKeyA(root.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            count > kMaxUserKeysWatched)
            return watch(std::move(root), true);
        // The root first: a name added while the others are opened fires it.
        const HKEY parent = root.get();
        if (!watch(std::move(root), false)) return false;
        char name[kNameBufferSize];
        for (DWORD i = 0; RegEnumKeyA(parent, i, name, kNameBufferSize) == ERROR_SUCCESS; ++i) {
            name[kNameBufferSize - 1] = '\0';
            bool ok = true;
            if (lstrcmpiA(name, kLocalSettings) == 0) {
                // A class name's description reads only its CLSID sub-key.
                OwnedKey key = openForWatch(parent, name);
                if (key) ok = watch(openForWatch(key.get(), "CLSID"), false);
                ok = ok && watch(std::move(key), false);
            } else {
                ok = watch(openForWatch(parent, name), true);
            }
            if (!ok) {
                // Where a key cannot be watched by itself, every change counts.
                unwatch();
                return watch(openForWatch(HKEY_CURRENT_USER, "Software\\Classes"), true) &&
                       watching();
            }
        }
        return true;
    }
};

class ClassesWatch : public RegistryWatch {
public:
    void arm() override {
        ResetEvent(wake_.get());
        machine_.arm();
        user_.arm();
    }
    bool changed() override { return machine_.signalled() || user_.signalled(); }
    void wait() override {
        HANDLE events[3];
        DWORD n = 0;
        events[n++] = wake_.get();
        for (const KeyGroup* group :
             {static_cast<const KeyGroup*>(&machine_), static_cast<const KeyGroup*>(&user_)})
            if (group->usable()) events[n++] = group->event();
        WaitForMultipleObjects(n, events, FALSE, INFINITE);
    }
    void wake() override { SetEvent(wake_.get()); }

private:
    MachineClasses machine_;
    UserClasses user_;
    OwnedKernelHandle wake_ = newEvent(false);
};

}  // namespace

std::unique_ptr<RegistryWatch> makeClassesWatch() { return std::make_unique<ClassesWatch>(); }

}  // namespace vantrel
