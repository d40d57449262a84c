// makensis's log in a window of its own: resizable, read-only, with Copy
// All and Close. Modeless, one at a time; a new log replaces the shown one.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "seams/LogViewer.h"

namespace vantrel {

inline constexpr int kLogEditId = 100;
inline constexpr int kLogCopyAllId = 101;
inline constexpr int kLogCloseId = IDCANCEL;  // Escape closes it too
inline constexpr const char* kLogCopyAllCaption = "Copy All";
inline constexpr const char* kLogCloseCaption = "Close";

class LogWindow : public LogViewer {
public:
    // owner: the window the log belongs to (may be nullptr); the log window
    // stays above it and goes with it.
    explicit LogWindow(HWND owner) : owner_(owner) {}
    void show(const std::string& title, const std::string& log,
              std::size_t firstErrorLine) override;

    // The open log window, or nullptr.
    static HWND current();

private:
    HWND owner_;
};

}  // namespace vantrel
