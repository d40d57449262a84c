// The watch on the keys that HKEY_CLASSES_ROOT merges.
#include "registry/RegistryAPI.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/Handles_win.h"

namespace vantrel {

namespace {

OwnedKernelHandle newEvent(bool manualReset) {
    return OwnedKernelHandle(CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr));
}

class WatchedKey {
public:
    WatchedKey(HKEY root, const char* path) {
        HKEY key = nullptr;
        // The 64-bit view holds the 32-bit one (Wow6432Node) in its subtree.
        if (RegOpenKeyExA(root, path, 0, KEY_NOTIFY | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS)
            key_.reset(key);
    }

    // A notice is spent once it has fired: only then is another one asked for.
    void arm() {
        if (!key_ || (armed_ && !signalled())) return;
        ResetEvent(event_.get());
        armed_ = RegNotifyChangeKeyValue(key_.get(), TRUE,
                                         REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                         event_.get(), TRUE) == ERROR_SUCCESS;
    }
    bool signalled() const {
        return key_ && WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0;
    }
    HANDLE event() const { return event_.get(); }
    bool usable() const { return static_cast<bool>(key_); }

private:
    OwnedKey key_;
    OwnedKernelHandle event_ = newEvent(true);
    bool armed_ = false;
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
        for (const WatchedKey* key : {&machine_, &user_})
            if (key->usable()) events[n++] = key->event();
        WaitForMultipleObjects(n, events, FALSE, INFINITE);
    }
    void wake() override { SetEvent(wake_.get()); }

private:
    WatchedKey machine_{HKEY_LOCAL_MACHINE, "Software\\Classes"};
    WatchedKey user_{HKEY_CURRENT_USER, "Software\\Classes"};
    OwnedKernelHandle wake_ = newEvent(false);
};

}  // namespace

std::unique_ptr<RegistryWatch> makeClassesWatch() { return std::make_unique<ClassesWatch>(); }

}  // namespace vantrel
