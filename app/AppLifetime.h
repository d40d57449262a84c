// When the program ends, and the message loop that every window shares.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>

namespace vantrel {

// Counts the program's open windows. A window counts until it is really
// gone: until it is destroyed and its suspended handlers have returned (the
// main window's may be). The last one to go ends the program.
class AppLifetime {
public:
    // ending runs once the count drops to zero; by default PostQuitMessage(0).
    explicit AppLifetime(std::function<void()> ending = nullptr);
    void windowOpened() { ++open_; }
    void windowGone();
    int openWindows() const { return open_; }

private:
    int open_ = 0;
    std::function<void()> ending_;
};

// Keyboard navigation (Tab, Enter, Escape) for the windows that want it.
void addDialogWindow(HWND hwnd);
void removeDialogWindow(HWND hwnd);

// Translates and dispatches one message, through IsDialogMessage where it
// belongs to one of the windows above.
void dispatchMessage(MSG& msg);

// Handles the messages waiting in this thread's queue, user input included,
// and returns when it is empty. A quit request is put back for the main loop.
void handlePendingMessages();

// The main loop: runs until WM_QUIT and returns its exit code.
int runMessageLoop();

}  // namespace vantrel
