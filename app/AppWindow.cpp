#include "app/AppWindow.h"

#include <cstring>
#include <utility>

#include "app/Twips.h"

namespace vantrel {

namespace {

constexpr const char* kHiddenOwnerClass = "VantrelHiddenOwner";

struct ClassSearch {
    const char* className;
    AppWindow* found;
};

}  // namespace

bool AppWindow::registerClass(HINSTANCE instance, const WindowClass& c) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(instance, c.name, &wc)) return true;
    wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &AppWindow::windowProc;
    wc.hInstance = instance;
    if (c.iconId) {
        wc.hIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(c.iconId), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), LR_SHARED));
        wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(c.iconId), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    }
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = c.name;
    return RegisterClassExA(&wc) != 0;
}

bool AppWindow::createWindow(const WindowCreation& c) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    lifetime_.windowOpened();
    // The creation holds the object like a handler: whatever runs inside
    // CreateWindowEx, the object is there until this returns.
    ++depth_;
    HWND hwnd = nullptr;
    if (registerClass(instance, c.windowClass))
        hwnd = CreateWindowExA(c.exStyle, c.windowClass.name, c.title, c.style, c.x, c.y, c.width,
                               c.height, c.owner, c.menu, instance, this);
    if (!hwnd) {
        // A window that failed after WM_NCCREATE may or may not have taken
        // the menu (and destroyed it with itself): one still there is ours.
        if (c.menu && IsMenu(c.menu)) DestroyMenu(c.menu);
        gone_ = true;
    }
    leave();
    return hwnd != nullptr;
}

void AppWindow::leave() {
    if (--depth_ > 0 || !gone_) return;
    AppLifetime& lifetime = lifetime_;
    delete this;
    lifetime.windowGone();
}

LRESULT CALLBACK AppWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* created =
            static_cast<AppWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        if (created) {
            created->hwnd_ = hwnd;
            created->bound_ = true;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        }
    }
    auto* self = reinterpret_cast<AppWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);

    // Handlers may let other messages run inside them (the class matching
    // does); a close among those leaves the object alive until the
    // outermost handler has returned.
    ++self->depth_;
    LRESULT result;
    switch (msg) {
    case WM_DESTROY:
        self->closed_ = true;
        if (self->dialogKeys_) removeDialogWindow(hwnd);
        result = self->handle(hwnd, msg, wp, lp);
        self->hwnd_ = nullptr;
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->gone_ = true;
        result = DefWindowProcA(hwnd, msg, wp, lp);
        break;
    default: result = self->handle(hwnd, msg, wp, lp); break;
    }
    self->leave();
    return result;
}

HWND AppWindow::createChild(const char* cls, const char* text, DWORD style, DWORD exStyle,
                            const RECT& r, int id, HFONT font) {
    HWND c = CreateWindowExA(exStyle, cls, text ? text : "", WS_CHILD | WS_VISIBLE | style, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleA(nullptr), nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
}

HFONT AppWindow::keep(OwnedFont font) {
    fonts_.push_back(std::move(font));
    return fonts_.back().get();
}

HICON AppWindow::keep(OwnedIcon icon) {
    icons_.push_back(std::move(icon));
    return icons_.back().get();
}

HFONT AppWindow::keepFont(const char* face, int centipoints, BYTE pitchAndFamily) {
    const Dpi dpi = displayDpi();
    return keep(OwnedFont(CreateFontA(-MulDiv(centipoints, dpi.y, 7200), 0, 0, 0, FW_NORMAL, FALSE,
                                      FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face)));
}

HICON AppWindow::keepIcon(int resourceId, bool small) {
    return keep(OwnedIcon(static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId), IMAGE_ICON,
                   GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON),
                   GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON), LR_DEFAULTCOLOR))));
}

std::string windowText(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    const int got = GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void AppWindow::useDialogKeys() {
    if (!hwnd_) return;
    addDialogWindow(hwnd_);
    dialogKeys_ = true;
}

BOOL CALLBACK AppWindow::matchWindow(HWND hwnd, LPARAM lp) {
    auto& search = *reinterpret_cast<ClassSearch*>(lp);
    char name[64];
    if (!GetClassNameA(hwnd, name, sizeof name) || lstrcmpiA(name, search.className) != 0)
        return TRUE;
    // Windows of a skeleton class carry their object.
    auto* window = reinterpret_cast<AppWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!window || window->closed_) return TRUE;
    search.found = window;
    return FALSE;
}

AppWindow* AppWindow::findOnThisThread(const char* className) {
    ClassSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &AppWindow::matchWindow,
                      reinterpret_cast<LPARAM>(&search));
    return search.found;
}

OwnedWindow createHiddenOwner() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    if (!GetClassInfoA(instance, kHiddenOwnerClass, &wc)) {
        wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = kHiddenOwnerClass;
        RegisterClassA(&wc);
    }
    return OwnedWindow(CreateWindowExA(0, kHiddenOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, instance, nullptr));
}

POINT centredOver(HWND over, SIZE size) {
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (over) GetWindowRect(over, &area);
    const LONG x = area.left + (area.right - area.left - size.cx) / 2;
    const LONG y = area.top + (area.bottom - area.top - size.cy) / 2;
    return {x < 0 ? 0 : x, y < 0 ? 0 : y};
}

RECT insideWorkArea(RECT frame, const RECT& work) {
    const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (frame.right > work.right) frame.left = work.right - width;
    if (frame.bottom > work.bottom) frame.top = work.bottom - height;
    if (frame.left < work.left) frame.left = work.left;
    if (frame.top < work.top) frame.top = work.top;
    return {frame.left, frame.top, frame.left + width, frame.top + height};
}

void keepInWorkArea(HWND window) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    RECT frame;
    if (!GetWindowRect(window, &frame) ||
        !GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT moved = insideWorkArea(frame, monitor.rcWork);
    if (moved.left != frame.left || moved.top != frame.top)
        SetWindowPos(window, nullptr, moved.left, moved.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vantrel
