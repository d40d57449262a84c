#include "app/WaitWindow.h"

namespace vantrel {

namespace {

const char* const kWaitClass = "VantrelWait";
constexpr int kTextId = 100;
constexpr int kClientWidth = 340;
constexpr int kClientHeight = 96;

}  // namespace

std::string waitText(const std::string& program) {
    return kMsgWaitingFor + program + kMsgToFinish;
}

void WaitWindow::begin(const std::string& program) {
    end();
    stopped_ = false;
    startTick_ = GetTickCount();
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &WaitWindow::windowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kWaitClass;
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered) return;

    RECT frame = {0, 0, kClientWidth, kClientHeight};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT over = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner_ && IsWindow(owner_)) GetWindowRect(owner_, &over);
    const int x = over.left + ((over.right - over.left) - width) / 2;
    const int y = over.top + ((over.bottom - over.top) - height) / 2;

    hwnd_ = CreateWindowExA(exStyle, kWaitClass, kWaitTitle, style, x, y, width, height,
                            owner_ && IsWindow(owner_) ? owner_ : nullptr, nullptr,
                            GetModuleHandleA(nullptr), this);
    if (!hwnd_) return;

    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HWND text = CreateWindowExA(0, "STATIC", waitText(program).c_str(), WS_CHILD | WS_VISIBLE,
                                16, 16, kClientWidth - 32, 20, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)),
                                GetModuleHandleA(nullptr), nullptr);
    stop_ = CreateWindowExA(0, "BUTTON", kWaitStopCaption,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                            kClientWidth - 16 - 110, kClientHeight - 16 - 26, 110, 26, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
                            GetModuleHandleA(nullptr), nullptr);
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(stop_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // Like a modal dialog: the main window takes no input until the wait ends.
    if (owner_ && IsWindow(owner_) && IsWindowEnabled(owner_)) {
        EnableWindow(owner_, FALSE);
        ownerDisabled_ = true;
    }
}

WaitUi::State WaitWindow::pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return State::OwnerClosed;
        }
        if (hwnd_ && IsDialogMessageA(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (owner_ && !IsWindow(owner_)) return State::OwnerClosed;
    if (stopped_) return State::Stopped;
    if (hwnd_ && !IsWindowVisible(hwnd_) && GetTickCount() - startTick_ >= kWaitShowDelayMs) {
        ShowWindow(hwnd_, SW_SHOW);
        SetFocus(stop_);
    }
    return State::Waiting;
}

void WaitWindow::end() {
    // The owner first, so that it, not some other program, is activated.
    if (ownerDisabled_ && owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    ownerDisabled_ = false;
    if (hwnd_) {
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
    stop_ = nullptr;
}

LRESULT CALLBACK WaitWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                                   reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<WaitWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self) {
        switch (msg) {
        case WM_COMMAND:
            if (LOWORD(wp) == IDCANCEL) {
                self->stopped_ = true;
                return 0;
            }
            break;
        case WM_CLOSE:
            // The close box stops the wait; the window goes when the wait ends.
            self->stopped_ = true;
            return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace vantrel
