// The small window shown while Vantrel waits for regsvr32 or the compiler:
// it names the program and offers to stop waiting. The main window is
// disabled meanwhile, so nothing else of ours runs during the wait.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "external/Launcher_win.h"
#include "seams/Prompt.h"

namespace vantrel {

inline constexpr const char* kWaitTitle = kAppTitle;
inline constexpr const char* kMsgWaitingFor = "Waiting for ";
inline constexpr const char* kMsgToFinish = " to finish...";
inline constexpr const char* kWaitStopCaption = "Stop Waiting";
// Short waits finish before the window would only flash up.
inline constexpr DWORD kWaitShowDelayMs = 400;

std::string waitText(const std::string& program);

class WaitWindow : public WaitUi {
public:
    WaitWindow() = default;
    ~WaitWindow() override { end(); }
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

    // The window the wait belongs to; its closing stops the wait.
    void setOwner(HWND owner) { owner_ = owner; }
    void begin(const std::string& program) override;
    State pump() override;
    void end() override;

    HWND hwnd() const { return hwnd_; }
    HWND stopButton() const { return stop_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND owner_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND stop_ = nullptr;
    bool stopped_ = false;
    bool ownerDisabled_ = false;
    DWORD startTick_ = 0;
};

}  // namespace vantrel
