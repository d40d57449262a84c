/*
 * Builds and runs a small modeless box from a static row table, with at most one open at a time.
 * show() creates the window under DefWindowProcA, then attaches the object and its own window
 * procedure, and Form_Load makes one child per row. Table rows, the handles in controls_ and the
 * control ids follow one index, so a click, a colour request or a name lookup leads back to its
 * row. Two globals point to the open box; WM_NCDESTROY clears them and deletes the object.
 */
#include "app/frmAbout.h"

#include "external/ProgramInfo.h"

#include <winver.h>

#include "app/resource.h"
#include "project/Prompt.h"

namespace vantrel {

namespace {

constexpr const char* kAboutClass = "VantrelAbout";
constexpr const char* kOwnerClass = "VantrelAboutOwner";
constexpr int kFirstAboutId = 100;

frmAbout* g_current = nullptr;
HWND g_currentHwnd = nullptr;

// Does nothing once the box's class exists. DefWindowProcA is enough for both classes, because
// show() puts windowProc on the box window itself.
void registerClasses(HINSTANCE instance) {
    WNDCLASSA wc = {};
    if (!GetClassInfoA(instance, kAboutClass, &wc)) {
        wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kOwnerClass;
        RegisterClassA(&wc);
        wc.lpszClassName = kAboutClass;
        RegisterClassA(&wc);
    }
}

}  // namespace

// The order matters: a row's index gives its control id and its place in controls_, and cmdOK has
// to stay last because show() focuses controls_.back().
const std::vector<AboutRow>& aboutRows() {
    using K = AboutKind;
    static const std::vector<AboutRow> rows = {
        {"picIcon", K::Icon, nullptr, {180, 120, 540, 540}},
        {"lblTitle", K::Label, nullptr, {1020, 120, 3885, 360}},
        {"lblVersion", K::Label, nullptr, {1050, 480, 3885, 225}},
        {"linTop", K::Separator, nullptr, {240, 810, 5265, 30}},
        {"lblDescription", K::Label, kAboutDescription, {240, 960, 5265, 870}},
        {"linLinks", K::Separator, nullptr, {240, 1830, 5265, 30}},
        {"lblNSISurl", K::RightLabel, "NSIS Installer", {120, 1860, 1440, 255}},
        {"txtNSISurl", K::Link, kNsisUrl, {1620, 1860, 3795, 255}},
        {"lblHMNEurl", K::RightLabel, "HM NSIS Editor", {120, 2220, 1440, 255}},
        {"txtHMNEurl", K::Link, kHmneUrl, {1620, 2220, 3795, 255}},
        {"lblMorvane", K::RightLabel, "Morvane", {120, 2580, 1440, 315}},
        {"txtMorvane", K::Link, kMakersUrl, {1620, 2580, 3795, 315}},
        {"cmdOK", K::OkButton, "OK", {4260, 2940, 1260, 345}},
    };
    return rows;
}

std::string versionLine() {
    const std::string version = programVersion();
    return version.empty() ? "Version" : "Version " + version;
}

HWND frmAbout::current() { return g_currentHwnd; }

// Relies on controls_ having the same order as the rows. Gives nullptr when no box is open or no
// row has the name.
HWND frmAbout::control(const std::string& name) {
    if (!g_current) return nullptr;
    const auto& rows = aboutRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].name) return g_current->controls_[i];
    return nullptr;
}

HWND frmAbout::show(Shell& shell, AppLifetime& lifetime, HWND centreOn) {
    // An open box is reused as it stands, so the arguments play no part on this path.
    if (g_currentHwnd) {
        ShowWindow(g_currentHwnd, SW_SHOWNORMAL);
        SetForegroundWindow(g_currentHwnd);
        SetActiveWindow(g_currentHwnd);
        return g_currentHwnd;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    registerClasses(instance);

    const Dpi dpi = displayDpi();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    // Twips are 1/1440 inch: at 96 dpi, 5730 by 3345 twips make a client area of 382 by 223
    // pixels, which AdjustWindowRectEx then grows by the frame.
    RECT frame = {0, 0, twipsToPixels(kAboutClientWidth, dpi.x),
                  twipsToPixels(kAboutClientHeight, dpi.y)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    RECT nearRect;
    // Example: a window from 100 to 900 and a box 400 wide give x = (1000 - 400) / 2 = 300,
    // leaving 200 on each side. Without a usable rectangle the system default stays.
    if (centreOn && GetWindowRect(centreOn, &nearRect)) {
        x = (nearRect.left + nearRect.right - width) / 2;
        y = (nearRect.top + nearRect.bottom - height) / 2;
    }

    auto* self = new frmAbout(shell, lifetime);
    // An owned window stays out of the taskbar; its owner is a hidden window
    // of its own, so closing the main window does not take the box with it.
    self->owner_ = CreateWindowExA(0, kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   instance, nullptr);
    HWND hwnd = CreateWindowExA(exStyle, kAboutClass, "", style, x, y, width, height,
                                self->owner_, nullptr, instance, nullptr);
    if (!hwnd) {
        // With no box window there will be no WM_NCDESTROY to clean up, so the hidden owner and
        // the object go here.
        if (self->owner_) DestroyWindow(self->owner_);
        delete self;
        return nullptr;
    }
    self->hwnd_ = hwnd;
    g_current = self;
    g_currentHwnd = hwnd;
    lifetime.windowOpened();
    // The object is stored before the procedure is switched, so windowProc finds it from its first
    // message on. Creation messages have already gone to DefWindowProcA.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&frmAbout::windowProc));
    self->Form_Load();
    addDialogWindow(hwnd);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetFocus(self->controls_.back());
    return hwnd;
}

frmAbout::~frmAbout() = default;

void frmAbout::Form_Load() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    const Dpi dpi = displayDpi();
    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The size is in hundredths of a point, hence 7200 instead of 72: 975 at 96 dpi gives 13
    // pixels. The minus sign asks for character height, not cell height.
    linkFont_.reset(CreateFontA(-MulDiv(kLinkFontCentipoints, dpi.y, 7200), 0, 0, 0, FW_NORMAL,
                                FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                kLinkFont));
    // Loaded without LR_SHARED, so the icon belongs to this object; icon_ must keep it as long as
    // the static control shows it.
    icon_.reset(static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_VANTREL), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));

    SetWindowTextA(hwnd_, (std::string("About ") + kAppTitle).c_str());
    const auto& rows = aboutRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const AboutRow& row = rows[i];
        const RECT r = twipsToRect(row.place, dpi);
        const char* cls = "STATIC";
        std::string text = row.text ? row.text : "";
        DWORD style = WS_CHILD | WS_VISIBLE;
        switch (row.kind) {
        case AboutKind::Icon: style |= SS_ICON; break;
        case AboutKind::Label: style |= SS_LEFT | SS_NOPREFIX; break;
        case AboutKind::RightLabel: style |= SS_RIGHT | SS_NOPREFIX; break;
        // Without SS_NOTIFY a static control lets the mouse through and sends no STN_CLICKED, so
        // the links would not react.
        case AboutKind::Link: style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY; break;
        case AboutKind::Separator: style |= SS_ETCHEDHORZ; break;
        case AboutKind::OkButton:
            cls = "BUTTON";
            style |= BS_DEFPUSHBUTTON | WS_TABSTOP;
            break;
        }
        if (std::string(row.name) == "lblTitle") text = kAppTitle;
        if (std::string(row.name) == "lblVersion") text = versionLine();
        // Row 7, txtNSISurl, gets id 107. The button takes IDOK instead, which handle() and
        // DM_GETDEFID expect.
        const int id = row.kind == AboutKind::OkButton ? IDOK : kFirstAboutId + static_cast<int>(i);
        HWND c = CreateWindowExA(0, cls, text.c_str(), style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                 nullptr);
        SendMessageA(c, WM_SETFONT,
                     reinterpret_cast<WPARAM>(row.kind == AboutKind::Link ? linkFont_.get() : guiFont),
                     FALSE);
        // The icon control takes the picture's own size.
        if (row.kind == AboutKind::Icon && icon_)
            SendMessageA(c, STM_SETICON, reinterpret_cast<WPARAM>(icon_.get()), 0);
        // Added for each row, whatever its kind, to keep the index in step with aboutRows().
        controls_.push_back(c);
    }
}

void frmAbout::link_Click(int row) {
    const AboutRow& r = aboutRows()[static_cast<size_t>(row)];
    if (r.kind == AboutKind::Link) shell_.open(r.text);
}

LRESULT CALLBACK frmAbout::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<frmAbout*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    // The last message a window gets, so the object can be deleted here. The stored pointer is
    // cleared first, which sends anything that still arrives to DefWindowProcA.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        removeDialogWindow(hwnd);
        if (g_current == self) {
            g_current = nullptr;
            g_currentHwnd = nullptr;
        }
        if (self->owner_) DestroyWindow(self->owner_);
        // Taken before the delete, since self cannot be read afterwards; the lifetime object
        // itself is only referenced, not owned.
        AppLifetime& lifetime = self->lifetime_;
        delete self;
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        lifetime.windowGone();
        return r;
    }
    return self->handle(msg, wp, lp);
}

LRESULT frmAbout::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            // WM_NCDESTROY deletes this object during the call, so no member may be touched after
            // it.
            DestroyWindow(hwnd_);
            return 0;
        }
        // STN_CLICKED is 0, like several other notification codes, so the id range and the kind
        // test in link_Click decide what counts as a link.
        if (HIWORD(wp) == STN_CLICKED && id >= kFirstAboutId &&
            id < kFirstAboutId + static_cast<int>(aboutRows().size()))
            link_Click(id - kFirstAboutId);
        return 0;
    }
    // IsDialogMessage asks this when Enter is pressed, and the answer makes Enter press OK.
    case DM_GETDEFID:
        return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_CTLCOLORSTATIC: {
        const HWND c = reinterpret_cast<HWND>(lp);
        for (size_t i = 0; i < controls_.size(); ++i) {
            if (controls_[i] == c && aboutRows()[i].kind == AboutKind::Link) {
                HDC dc = reinterpret_cast<HDC>(wp);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                // A system brush, which must not be deleted, so a new one need not be kept for
                // each request.
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
        }
        break;
    }
    // The child passes this to its parent first; TRUE stops it from setting the arrow again.
    case WM_SETCURSOR: {
        const HWND c = reinterpret_cast<HWND>(wp);
        for (size_t i = 0; i < controls_.size(); ++i) {
            if (controls_[i] == c && aboutRows()[i].kind == AboutKind::Link) {
                SetCursor(LoadCursorA(nullptr, IDC_HAND));
                return TRUE;
            }
        }
        break;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd_);
        return 0;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
}

}  // namespace vantrel
