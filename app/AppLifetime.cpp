#include "app/AppLifetime.h"

#include <algorithm>
#include <vector>

namespace vantrel {

namespace {

std::vector<HWND>& dialogWindows() {
    static std::vector<HWND> windows;
    return windows;
}

}  // namespace

AppLifetime::AppLifetime(std::function<void()> ending) : ending_(std::move(ending)) {
    if (!ending_) ending_ = [] { PostQuitMessage(0); };
}

void AppLifetime::windowGone() {
    if (open_ > 0 && --open_ == 0) ending_();
}

void addDialogWindow(HWND hwnd) {
    auto& w = dialogWindows();
    if (std::find(w.begin(), w.end(), hwnd) == w.end()) w.push_back(hwnd);
}

void removeDialogWindow(HWND hwnd) {
    auto& w = dialogWindows();
    w.erase(std::remove(w.begin(), w.end(), hwnd), w.end());
}

void dispatchMessage(MSG& msg) {
    // A copy: a dispatched message may close one of the windows.
    const std::vector<HWND> windows = dialogWindows();
    for (HWND w : windows) {
        if (IsWindow(w) && (msg.hwnd == w || IsChild(w, msg.hwnd)) && IsDialogMessageA(w, &msg))
            return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void handlePendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        dispatchMessage(msg);
    }
}

int runMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) dispatchMessage(msg);
    return static_cast<int>(msg.wParam);
}

}  // namespace vantrel
