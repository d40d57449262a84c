// The small window shown while Vantrel waits for regsvr32 or the compiler:
// it names the program and offers to stop waiting. The main window is
// disabled meanwhile, so nothing else of ours runs during the wait.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "app/AppLifetime.h"
#include "app/AppWindow.h"
#include "external/Launcher_win.h"
#include "seams/Prompt.h"

namespace vantrel {

inline constexpr const char* kWaitTitle = kAppTitle;
inline constexpr const char* kMsgWaitingFor = "Waiting for {program} to finish...";
inline constexpr const char* kWaitStopCaption = "Stop Waiting";
inline constexpr int kWaitTextId = 100;
// Short waits finish before the window would only flash up.
inline constexpr DWORD kWaitShowDelayMs = 400;

std::string waitText(const std::string& program);

// The window of one wait; it goes when the wait ends or with its owner.
class WaitWindow : public AppWindow {
public:
    // Creates the window, hidden, centred on the owner (or the screen).
    static WaitWindow* create(AppLifetime& lifetime, HWND owner, const std::string& program);
    // The open wait window of this thread, or nullptr.
    static WaitWindow* current();

    HWND stopButton() const { return stop_; }
    // Its button, close box or Escape was used.
    bool stopped() const { return stopped_; }

private:
    explicit WaitWindow(AppLifetime& lifetime) : AppWindow(lifetime) {}
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
    void onCreate(const std::string& program);

    HWND stop_ = nullptr;
    bool stopped_ = false;
};

// The wait as the launcher sees it: a wait window for each program waited
// for, with the main window held still meanwhile.
class WaitWindowUi : public WaitUi {
public:
    explicit WaitWindowUi(AppLifetime& lifetime) : lifetime_(lifetime) {}
    ~WaitWindowUi() override { end(); }
    WaitWindowUi(const WaitWindowUi&) = delete;
    WaitWindowUi& operator=(const WaitWindowUi&) = delete;

    // The window the wait belongs to; its closing stops the wait.
    void setOwner(HWND owner) { owner_ = owner; }
    void begin(const std::string& program) override;
    State pump() override;
    void end() override;

    // The open wait window and its stop button, or nullptr.
    HWND hwnd() const;
    HWND stopButton() const;

private:
    AppLifetime& lifetime_;
    HWND owner_ = nullptr;
    bool ownerDisabled_ = false;
    DWORD startTick_ = 0;
};

}  // namespace vantrel
