#include "app/LogWindow.h"

#include <cstring>

#include "app/AppLifetime.h"
#include "app/AppWindow.h"
#include "common/Handles_win.h"
#include "external/CompilerLog.h"

namespace vantrel {

namespace {

constexpr const char* kLogClass = "VantrelLog";
constexpr int kMargin = 8;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

HWND g_current = nullptr;

struct LogState {
    HWND edit = nullptr;
    HWND copyAll = nullptr;
    HWND close = nullptr;
    OwnedFont font;
};

LogState* stateOf(HWND hwnd) {
    return reinterpret_cast<LogState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

int scaled(int pixels, HWND hwnd) {
    const OwnedDc dc = windowDc(hwnd);
    const int dpi = dc ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
    return MulDiv(pixels, dpi, 96);
}

void layout(HWND hwnd, const LogState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int m = scaled(kMargin, hwnd), bw = scaled(kButtonWidth, hwnd),
              bh = scaled(kButtonHeight, hwnd);
    const int buttonTop = client.bottom - m - bh;
    MoveWindow(s.edit, m, m, client.right - 2 * m, buttonTop - 2 * m, TRUE);
    MoveWindow(s.close, client.right - m - bw, buttonTop, bw, bh, TRUE);
    MoveWindow(s.copyAll, client.right - 2 * (m + bw), buttonTop, bw, bh, TRUE);
}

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

LRESULT CALLBACK logProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LogState* s = stateOf(hwnd);
    switch (msg) {
    case WM_SIZE:
        if (s) layout(hwnd, *s);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = scaled(2 * kButtonWidth + 5 * kMargin + 40, hwnd);
        info->ptMinTrackSize.y = scaled(160, hwnd);
        return 0;
    }
    case WM_COMMAND:
        if (!s) break;
        if (LOWORD(wp) == kLogCopyAllId) {
            copyToClipboard(hwnd, windowText(s->edit));
            return 0;
        }
        if (LOWORD(wp) == kLogCloseId) {
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCDESTROY:
        removeDialogWindow(hwnd);
        if (g_current == hwnd) g_current = nullptr;
        if (s) {
            delete s;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND createLogWindow(HWND owner) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    if (!GetClassInfoA(instance, kLogClass, &wc)) {
        wc = {};
        wc.lpfnWndProc = logProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kLogClass;
        if (!RegisterClassA(&wc)) return nullptr;
    }

    const int width = scaled(720, owner), height = scaled(420, owner);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    RECT ownerRect;
    if (owner && GetWindowRect(owner, &ownerRect)) {
        x = (ownerRect.left + ownerRect.right - width) / 2;
        y = (ownerRect.top + ownerRect.bottom - height) / 2;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
    }
    HWND hwnd = CreateWindowExA(0, kLogClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                                width, height, owner, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;

    auto* s = new LogState;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Fixed pitch keeps makensis's columns (sizes, usage lines) lined up.
    s->font.reset(CreateFontA(-MulDiv(9, scaled(96, hwnd), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                              FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New"));
    auto child = [&](const char* cls, const char* text, DWORD style, DWORD exStyle, int id,
                     HFONT font) {
        HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                 hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 instance, nullptr);
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    // ES_NOHIDESEL: the error line stays marked while the question has the focus.
    s->edit = child("EDIT", "",
                    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                        WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                    WS_EX_CLIENTEDGE, kLogEditId, s->font ? s->font.get() : guiFont);
    s->copyAll = child("BUTTON", kLogCopyAllCaption, BS_PUSHBUTTON | WS_TABSTOP, 0, kLogCopyAllId, guiFont);
    s->close = child("BUTTON", kLogCloseCaption, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, kLogCloseId, guiFont);
    SendMessageA(s->edit, EM_SETLIMITTEXT, 0, 0);
    layout(hwnd, *s);
    addDialogWindow(hwnd);
    return hwnd;
}

}  // namespace

HWND LogWindow::current() { return g_current; }

void LogWindow::show(const std::string& title, const std::string& log,
                     std::size_t firstErrorLine) {
    if (!g_current) g_current = createLogWindow(owner_);
    HWND hwnd = g_current;
    if (!hwnd) return;
    LogState* s = stateOf(hwnd);
    SetWindowTextA(hwnd, title.c_str());
    SetWindowTextA(s->edit, withCrLf(log).c_str());

    const LRESULT lines = SendMessageA(s->edit, EM_GETLINECOUNT, 0, 0);
    if (firstErrorLine != CompilerError::npos && static_cast<LRESULT>(firstErrorLine) < lines) {
        const LRESULT start = SendMessageA(s->edit, EM_LINEINDEX, firstErrorLine, 0);
        const LRESULT length = SendMessageA(s->edit, EM_LINELENGTH, start, 0);
        // The caret at the line's start, so a long line shows from its beginning.
        SendMessageA(s->edit, EM_SETSEL, start + length, start);
        SendMessageA(s->edit, EM_SCROLLCARET, 0, 0);
        // Mid-window, so the lines that say where (just below) show too.
        const LRESULT first = SendMessageA(s->edit, EM_GETFIRSTVISIBLELINE, 0, 0);
        const LRESULT wanted = static_cast<LRESULT>(firstErrorLine) - visibleLines(s->edit) / 2;
        SendMessageA(s->edit, EM_LINESCROLL, 0, (wanted > 0 ? wanted : 0) - first);
    } else {
        // No error line: the end of the log, where makensis stopped.
        const LRESULT end = GetWindowTextLengthA(s->edit);
        SendMessageA(s->edit, EM_SETSEL, end, end);
        SendMessageA(s->edit, EM_SCROLLCARET, 0, 0);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    SetFocus(s->edit);
}

}  // namespace vantrel
