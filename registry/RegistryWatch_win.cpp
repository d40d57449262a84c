// The watch on the keys that HKEY_CLASSES_ROOT merges.
#include "registry/RegistryAPI.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <utility>

namespace vantrel {

namespace {

class EventHandle {
public:
    explicit EventHandle(bool manualReset)
        : event_(CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr)) {}
    ~EventHandle() { if (event_) CloseHandle(event_); }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    HANDLE get() const { return event_; }

private:
    HANDLE event_;
};

class WatchedKey {
public:
    WatchedKey(HKEY root, const char* path) {
        // The 64-bit view holds the 32-bit one (Wow6432Node) in its subtree.
        if (RegOpenKeyExA(root, path, 0, KEY_NOTIFY | KEY_WOW64_64KEY, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~WatchedKey() { if (key_) RegCloseKey(key_); }
    WatchedKey(const WatchedKey&) = delete;
    WatchedKey& operator=(const WatchedKey&) = delete;

    // A notice is spent once it has fired: only then is another one asked for.
    void arm() {
        if (!key_ || (armed_ && !signalled())) return;
        ResetEvent(event_.get());
        armed_ = RegNotifyChangeKeyValue(key_, TRUE,
                                         REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                         event_.get(), TRUE) == ERROR_SUCCESS;
    }
    bool signalled() const { return key_ && WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    HANDLE event() const { return event_.get(); }
    bool usable() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
    EventHandle event_{true};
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
    EventHandle wake_{false};
};

}  // namespace

std::unique_ptr<RegistryWatch> makeClassesWatch() { return std::make_unique<ClassesWatch>(); }

}  // namespace vantrel
