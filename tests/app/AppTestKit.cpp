#include "tests/app/AppTestKit.h"

#include <commctrl.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace vantrel::test {

namespace {

struct FindData {
    std::string title;
    std::string cls;
    HWND found = nullptr;
};

BOOL CALLBACK findProc(HWND hwnd, LPARAM lp) {
    auto* data = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
    char cls[256] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (windowText(hwnd) == data->title && data->cls == cls) {
        data->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::string windowText(HWND hwnd) {
    char buffer[4096] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

RECT placeInParent(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        handlePendingMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

void type(HWND field, const std::string& text) {
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string clipboardText(HWND owner) {
    if (!OpenClipboard(owner)) return "<clipboard not opened>";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::optional<std::string> RecordingFileDialog::openFile(HWND owner,
                                                         const FileDialogSettings& settings) {
    shown.push_back(settings);
    owners.push_back(owner);
    if (replies.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << settings.title;
        return std::nullopt;
    }
    Reply reply = replies.front();
    replies.pop_front();
    if (reply.before) reply.before();
    return reply.path;
}

WindowServices AppServices::services(Registry& registry, Launcher& launcher, FileDialog& fileDialog,
                                     const std::string& exeFolder) {
    WindowServices services{prompt,       files,    registry,  launcher,      shell,
                            fileDialog,   lifetime, exeFolder, *classesWatch, localeCaseRules(),
                            signApprovals};
    services.makeRegistryFree = [&launcher](const RegistryFreeRequest& request) {
        return makeRegistryFree(request, launcher, systemAnsiToUtf8);
    };
    services.msiWriter = &msiWriter;
    return services;
}

// The shell's own layout of a drop.
void dropFiles(HWND window, const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& path : paths) names += path + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void initControls() {
    static bool done = false;
    if (done) return;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    done = true;
}

HWND findOwnWindow(const std::string& title, const std::string& windowClass) {
    FindData data{title, windowClass};
    EnumWindows(findProc, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

WindowWatcher::WindowWatcher(std::string title, std::string windowClass,
                             std::function<void(HWND)> action, DWORD timeoutMs)
    : thread_([this, title, windowClass, action, timeoutMs] {
          const DWORD start = GetTickCount();
          while (!stop_ && GetTickCount() - start < timeoutMs) {
              if (HWND w = findOwnWindow(title, windowClass)) {
                  found_ = true;
                  action(w);
                  return;
              }
              Sleep(50);
          }
      }) {}

WindowWatcher::~WindowWatcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace vantrel::test
