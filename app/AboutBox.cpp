#include "app/AboutBox.h"

#include "external/ProgramInfo.h"

#include <commctrl.h>

#include "app/resource.h"
#include "seams/Prompt.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

constexpr const char* kAboutClass = "VantrelAbout";
constexpr int kFirstAboutId = 100;

// The high word of the WM_COMMAND a link field sends its parent when it was
// clicked rather than dragged over; apart from the edit control's own EN_ codes.
constexpr WORD kLinkClicked = 0x8000;

// A link field is a read-only edit, so that its address can be selected and
// copied. A click that selected nothing opens the address.
LRESULT CALLBACK linkFieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
    switch (msg) {
    case WM_LBUTTONUP: {
        // The edit captures the mouse from its own button-down on.
        const bool pressedHere = GetCapture() == hwnd;
        const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
        DWORD start = 0, end = 0;
        SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        if (pressedHere && start == end)
            SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), kLinkClicked),
                         reinterpret_cast<LPARAM>(hwnd));
        return result;
    }
    case WM_NCDESTROY: RemoveWindowSubclass(hwnd, &linkFieldProc, id); break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

const std::vector<AboutRow>& aboutRows() {
    using K = AboutKind;
    // clang-format off
    static const std::vector<AboutRow> rows = {
        {"picIcon", K::Icon, nullptr, {180, 120, 540, 540}},
        {"lblTitle", K::Label, nullptr, {1020, 120, 3885, 360}, AboutText::AppTitle},
        {"lblVersion", K::Label, nullptr, {1050, 480, 3885, 225}, AboutText::Version},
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
    // clang-format on
    return rows;
}

std::string versionLine() {
    const std::string version = programVersion();
    return version.empty() ? "Version" : "Version " + version;
}

AboutBox* AboutBox::openBox() {
    // Only the About box makes windows of its class.
    return static_cast<AboutBox*>(findOnThisThread(kAboutClass));
}

HWND AboutBox::current() {
    const AboutBox* open = openBox();
    return open ? open->hwnd() : nullptr;
}

HWND AboutBox::control(const std::string& name) {
    const AboutBox* open = openBox();
    if (!open) return nullptr;
    const auto& rows = aboutRows();
    for (size_t i = 0; i < rows.size() && i < open->controls_.size(); ++i)
        if (name == rows[i].name) return open->controls_[i];
    return nullptr;
}

HWND AboutBox::show(Shell& shell, AppLifetime& lifetime, HWND centreOn) {
    if (const AboutBox* open = openBox()) {
        HWND hwnd = open->hwnd();
        ShowWindow(hwnd, SW_SHOWNORMAL);
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
        return hwnd;
    }

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    const SIZE frame =
        frameSize(kAboutClientWidth, kAboutClientHeight, style, exStyle, false, displayDpi());
    const POINT corner = centredOver(centreOn, frame);

    auto* self = new AboutBox(shell, lifetime);
    // Owned by a hidden window of its own, so that closing the main window
    // does not take the box with it.
    self->owner_ = createHiddenOwner();
    const std::string title = fill(kAboutTitle, {{"program", kAppTitle}});
    if (!self->createWindow({{kAboutClass},
                             title.c_str(),
                             style,
                             exStyle,
                             corner.x,
                             corner.y,
                             frame.cx,
                             frame.cy,
                             self->owner_.get()}))
        return nullptr;
    HWND hwnd = self->hwnd();
    self->useDialogKeys();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetFocus(self->controls_.back());
    return hwnd;
}

void AboutBox::onCreate() {
    const Dpi dpi = displayDpi();
    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HFONT linkFont = keepFont(kLinkFont, kLinkFontCentipoints);
    HICON icon = keepIcon(IDI_VANTREL, false);

    const auto& rows = aboutRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const AboutRow& row = rows[i];
        const char* cls = "STATIC";
        DWORD style = 0;
        switch (row.kind) {
        case AboutKind::Icon: style = SS_ICON; break;
        case AboutKind::Label: style = SS_LEFT | SS_NOPREFIX; break;
        case AboutKind::RightLabel: style = SS_RIGHT | SS_NOPREFIX; break;
        case AboutKind::Link:
            // No border: it reads as text, not as a field to type in.
            cls = "EDIT";
            style = ES_LEFT | ES_READONLY | ES_AUTOHSCROLL;
            break;
        case AboutKind::Separator: style = SS_ETCHEDHORZ; break;
        case AboutKind::OkButton:
            cls = "BUTTON";
            style = BS_DEFPUSHBUTTON | WS_TABSTOP;
            break;
        }
        std::string text;
        switch (row.source) {
        case AboutText::Row: text = row.text ? row.text : ""; break;
        case AboutText::AppTitle: text = kAppTitle; break;
        case AboutText::Version: text = versionLine(); break;
        }
        const int id = row.kind == AboutKind::OkButton ? IDOK : kFirstAboutId + static_cast<int>(i);
        HWND c = createChild(cls, text.c_str(), style, 0, twipsToRect(row.place, dpi), id,
                             row.kind == AboutKind::Link ? linkFont : guiFont);
        if (row.kind == AboutKind::Link) {
            // The text starts where a label's would; the font set the margins.
            SendMessageA(c, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            SetWindowSubclass(c, &linkFieldProc, 0, 0);
        }
        // The icon control takes the picture's own size.
        if (row.kind == AboutKind::Icon && icon)
            SendMessageA(c, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        controls_.push_back(c);
    }
}

const AboutRow* AboutBox::rowOf(HWND control) const {
    const auto& rows = aboutRows();
    for (size_t i = 0; i < controls_.size() && i < rows.size(); ++i)
        if (controls_[i] == control) return &rows[i];
    return nullptr;
}

void AboutBox::openLink(const AboutRow& row) {
    if (row.kind == AboutKind::Link) shell_.open(row.text);
}

LRESULT AboutBox::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: onCreate(); return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            DestroyWindow(hwnd);
            return 0;
        }
        if (HIWORD(wp) == kLinkClicked)
            if (const AboutRow* row = rowOf(reinterpret_cast<HWND>(lp))) openLink(*row);
        return 0;
    }
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_CTLCOLORSTATIC: {
        // Read-only edits ask here too.
        const AboutRow* row = rowOf(reinterpret_cast<HWND>(lp));
        if (!row || row->kind != AboutKind::Link) break;
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR: {
        const AboutRow* row = rowOf(reinterpret_cast<HWND>(wp));
        if (!row || row->kind != AboutKind::Link) break;
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
    }
    case WM_DESTROY: controls_.clear(); return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace vantrel
