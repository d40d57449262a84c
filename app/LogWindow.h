// makensis's log in a window of its own: resizable, read-only, with Copy
// All and Close. Modeless, one at a time; a new log replaces the shown one.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "app/AppLifetime.h"
#include "app/AppWindow.h"
#include "seams/LogViewer.h"

namespace vantrel {

inline constexpr int kLogEditId = 100;
inline constexpr int kLogCopyAllId = 101;
inline constexpr int kLogCloseId = IDCANCEL;  // Escape closes it too
inline constexpr const char* kLogCopyAllCaption = "Copy All";
inline constexpr const char* kLogCloseCaption = "Close";

class LogWindow : public AppWindow {
public:
    // Shows the log in the open log window, or in a new one that stays
    // above the owner (may be nullptr) and goes with it.
    static HWND show(AppLifetime& lifetime, HWND owner, const std::string& title,
                     const std::string& log, std::size_t firstErrorLine);
    // The open log window, or nullptr.
    static HWND current();

private:
    explicit LogWindow(AppLifetime& lifetime) : AppWindow(lifetime) {}
    static LogWindow* openWindow();
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
    void onCreate();
    // The log fills the window above the buttons in its bottom-right corner.
    void layout();
    void showLog(const std::string& title, const std::string& log, std::size_t firstErrorLine);

    HWND edit_ = nullptr;
    HWND copyAll_ = nullptr;
    HWND close_ = nullptr;
};

// The log viewer of a build started from the window.
class LogWindowViewer : public LogViewer {
public:
    LogWindowViewer(AppLifetime& lifetime, HWND owner) : lifetime_(lifetime), owner_(owner) {}
    void show(const std::string& title, const std::string& log,
              std::size_t firstErrorLine) override {
        LogWindow::show(lifetime_, owner_, title, log, firstErrorLine);
    }

private:
    AppLifetime& lifetime_;
    HWND owner_;
};

}  // namespace vantrel
