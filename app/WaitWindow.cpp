#include "app/WaitWindow.h"

#include "app/Twips.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

constexpr const char* kWaitClass = "VantrelWait";
// Places in twips: the client area, its margin, the text along the top and
// the stop button in the bottom-right corner.
constexpr int kClientWidth = 5100;
constexpr int kClientHeight = 1440;
constexpr int kMargin = 240;
constexpr Twips kTextPlace = {kMargin, kMargin, kClientWidth - 2 * kMargin, 300};
constexpr int kStopWidth = 1650;
constexpr int kStopHeight = 390;
constexpr Twips kStopPlace = {kClientWidth - kMargin - kStopWidth,
                              kClientHeight - kMargin - kStopHeight, kStopWidth, kStopHeight};

}  // namespace

std::string waitText(const std::string& program) {
    return fill(kMsgWaitingFor, {{"program", program}});
}

WaitWindow* WaitWindow::create(AppLifetime& lifetime, HWND owner, const std::string& program) {
    const Dpi dpi = displayDpi();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    const SIZE frame = frameSize(kClientWidth, kClientHeight, style, exStyle, false, dpi);
    const POINT corner = centredOver(owner, frame);

    auto* self = new WaitWindow(lifetime);
    if (!self->createWindow({{kWaitClass},
                             kWaitTitle,
                             style,
                             exStyle,
                             corner.x,
                             corner.y,
                             frame.cx,
                             frame.cy,
                             owner}))
        return nullptr;
    self->onCreate(program);
    return self;
}

void WaitWindow::onCreate(const std::string& program) {
    const Dpi dpi = displayDpi();
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    createChild("STATIC", waitText(program).c_str(), 0, 0, twipsToRect(kTextPlace, dpi),
                kWaitTextId, font);
    stop_ = createChild("BUTTON", kWaitStopCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                        twipsToRect(kStopPlace, dpi), IDCANCEL, font);
    useDialogKeys();
}

WaitWindow* WaitWindow::current() {
    // Only the wait makes windows of its class.
    return static_cast<WaitWindow*>(findOnThisThread(kWaitClass));
}

LRESULT WaitWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) {
            stopped_ = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box stops the wait; the window goes when the wait ends.
        stopped_ = true;
        return 0;
    case WM_DESTROY: stop_ = nullptr; return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void WaitWindowUi::begin(const std::string& program) {
    end();
    startTick_ = GetTickCount();
    const HWND owner = owner_ && IsWindow(owner_) ? owner_ : nullptr;
    WaitWindow::create(lifetime_, owner, program);
    // Like a modal dialog: the main window takes no input until the wait
    // ends; also when no wait window could be made, since the pump goes on
    // dispatching input either way.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        ownerDisabled_ = true;
    }
}

WaitUi::State WaitWindowUi::pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return State::OwnerClosed;
        }
        dispatchMessage(msg);
    }
    if (owner_ && !IsWindow(owner_)) return State::OwnerClosed;
    WaitWindow* window = WaitWindow::current();
    if (window && window->stopped()) return State::Stopped;
    if (window && !IsWindowVisible(window->hwnd()) &&
        GetTickCount() - startTick_ >= kWaitShowDelayMs) {
        ShowWindow(window->hwnd(), SW_SHOW);
        SetFocus(window->stopButton());
    }
    return State::Waiting;
}

void WaitWindowUi::end() {
    // The owner first, so that it, not some other program, is activated.
    if (ownerDisabled_ && owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    ownerDisabled_ = false;
    if (WaitWindow* window = WaitWindow::current()) DestroyWindow(window->hwnd());
}

HWND WaitWindowUi::hwnd() const {
    const WaitWindow* window = WaitWindow::current();
    return window ? window->hwnd() : nullptr;
}

HWND WaitWindowUi::stopButton() const {
    const WaitWindow* window = WaitWindow::current();
    return window ? window->stopButton() : nullptr;
}

}  // namespace vantrel
