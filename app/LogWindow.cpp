#include "app/LogWindow.h"

#include <cstring>

#include "app/Twips.h"
#include "external/CompilerLog.h"

namespace vantrel {

namespace {

constexpr const char* kLogClass = "VantrelLog";
// Sizes in twips.
constexpr int kWidth = 10800;
constexpr int kHeight = 6300;
constexpr int kMargin = 120;
constexpr int kButtonWidth = 1320;
constexpr int kButtonHeight = 390;
constexpr int kMinWidth = 2 * kButtonWidth + 5 * kMargin + 600;
constexpr int kMinHeight = 2400;
constexpr const char* kLogFont = "Courier New";
constexpr int kLogFontCentipoints = 900;

int visibleLines(HWND edit) {
    const OwnedDc dc = windowDc(edit);
    if (!dc) return 0;
    HGDIOBJ old =
        SelectObject(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc.get(), &metrics);
    SelectObject(dc.get(), old);
    RECT r;
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return metrics.tmHeight > 0 ? (r.bottom - r.top) / metrics.tmHeight : 0;
}

void copyToClipboard(HWND hwnd, const std::string& text) {
    if (!OpenClipboard(hwnd)) return;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            // The clipboard owns the memory once it is set.
            if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

}  // namespace

LogWindow* LogWindow::openWindow() {
    // Only the log makes windows of its class.
    return static_cast<LogWindow*>(findOnThisThread(kLogClass));
}

HWND LogWindow::current() {
    const LogWindow* open = openWindow();
    return open ? open->hwnd() : nullptr;
}

HWND LogWindow::show(AppLifetime& lifetime, HWND owner, const std::string& title,
                     const std::string& log, std::size_t firstErrorLine) {
    LogWindow* window = openWindow();
    if (!window) {
        const Dpi dpi = displayDpi();
        const int width = twipsToPixels(kWidth, dpi.x), height = twipsToPixels(kHeight, dpi.y);
        const POINT corner = centredOver(owner, {width, height});
        window = new LogWindow(lifetime);
        if (!window->createWindow({{kLogClass},
                                   "",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                   0,
                                   corner.x,
                                   corner.y,
                                   width,
                                   height,
                                   owner}))
            return nullptr;
        window->useDialogKeys();
    }
    window->showLog(title, log, firstErrorLine);
    return window->hwnd();
}

void LogWindow::onCreate() {
    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Fixed pitch keeps makensis's columns (sizes, usage lines) lined up.
    HFONT logFont = keepFont(kLogFont, kLogFontCentipoints, FIXED_PITCH | FF_MODERN);
    const RECT none = {};
    // ES_NOHIDESEL: the error line stays marked while the question has the focus.
    edit_ = createChild("EDIT", "",
                        ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                            ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                        WS_EX_CLIENTEDGE, none, kLogEditId, logFont ? logFont : guiFont);
    copyAll_ = createChild("BUTTON", kLogCopyAllCaption, BS_PUSHBUTTON | WS_TABSTOP, 0, none,
                           kLogCopyAllId, guiFont);
    close_ = createChild("BUTTON", kLogCloseCaption, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, none,
                         kLogCloseId, guiFont);
    SendMessageA(edit_, EM_SETLIMITTEXT, 0, 0);
    layout();
}

void LogWindow::layout() {
    if (!edit_) return;
    RECT client;
    GetClientRect(hwnd(), &client);
    const Dpi dpi = displayDpi();
    const int mx = twipsToPixels(kMargin, dpi.x), my = twipsToPixels(kMargin, dpi.y);
    const int bw = twipsToPixels(kButtonWidth, dpi.x), bh = twipsToPixels(kButtonHeight, dpi.y);
    const int buttonTop = client.bottom - my - bh;
    MoveWindow(edit_, mx, my, client.right - 2 * mx, buttonTop - 2 * my, TRUE);
    MoveWindow(close_, client.right - mx - bw, buttonTop, bw, bh, TRUE);
    MoveWindow(copyAll_, client.right - 2 * (mx + bw), buttonTop, bw, bh, TRUE);
}

void LogWindow::showLog(const std::string& title, const std::string& log,
                        std::size_t firstErrorLine) {
    HWND window = hwnd();
    SetWindowTextA(window, title.c_str());
    SetWindowTextA(edit_, withCrLf(log).c_str());

    const LRESULT lines = SendMessageA(edit_, EM_GETLINECOUNT, 0, 0);
    if (firstErrorLine != CompilerError::npos && static_cast<LRESULT>(firstErrorLine) < lines) {
        const LRESULT start = SendMessageA(edit_, EM_LINEINDEX, firstErrorLine, 0);
        const LRESULT length = SendMessageA(edit_, EM_LINELENGTH, start, 0);
        // The caret at the line's start, so a long line shows from its beginning.
        SendMessageA(edit_, EM_SETSEL, start + length, start);
        SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
        // Mid-window, so the lines that say where (just below) show too.
        const LRESULT first = SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
        const LRESULT wanted = static_cast<LRESULT>(firstErrorLine) - visibleLines(edit_) / 2;
        SendMessageA(edit_, EM_LINESCROLL, 0, (wanted > 0 ? wanted : 0) - first);
    } else {
        // No error line: the end of the log, where makensis stopped.
        const LRESULT end = GetWindowTextLengthA(edit_);
        SendMessageA(edit_, EM_SETSEL, end, end);
        SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetFocus(edit_);
}

LRESULT LogWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: onCreate(); return 0;
    case WM_SIZE: layout(); return 0;
    case WM_GETMINMAXINFO: {
        const Dpi dpi = displayDpi();
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = twipsToPixels(kMinWidth, dpi.x);
        info->ptMinTrackSize.y = twipsToPixels(kMinHeight, dpi.y);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == kLogCopyAllId) {
            copyToClipboard(hwnd, windowText(edit_));
            return 0;
        }
        if (LOWORD(wp) == kLogCloseId) {
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: edit_ = copyAll_ = close_ = nullptr; return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace vantrel
