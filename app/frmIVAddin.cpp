/*
 * Runs the main window, whose controls come from row tables and whose values live in project_.
 * Edits and clicks arrive through windowProc, handle and onCommand, which change project_, and
 * refreshFields copies it back to the controls. Picking a DLL derives names, then matches its
 * class while messages are still being handled, so the window can close in the middle of a
 * handler. The closed_ flag tells running handlers to leave the window alone, and depth_ puts off
 * deleting the object until the outermost one returns. Buttons become enabled in stages, after the
 * class lookup and after the script build.
 */
#include "app/frmIVAddin.h"

#include <commctrl.h>

#include "app/LogWindow.h"
#include "app/frmAbout.h"
#include "app/resource.h"
#include "external/InstallerBuild.h"
#include "generators/CodePage.h"

namespace vantrel {

namespace {

constexpr const char* kMainClass = "VantrelMain";

// The buffer has one extra byte for the terminator, which the resize drops: "abc" gives n = 3, a
// buffer of 4 and a result of 3. A failed read gives an empty string.
std::string windowText(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    const int got = GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

// The id travels in the menu parameter, as Windows expects for child windows. Captions, frames and
// numerals get -1, which onCommand does not take for a row.
HWND createChild(HWND parent, const char* cls, const char* text, DWORD style, DWORD exStyle,
                 const RECT& r, int id, HFONT font) {
    HWND c = CreateWindowExA(exStyle, cls, text ? text : "", WS_CHILD | WS_VISIBLE | style, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleA(nullptr), nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
}

bool registerMainClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    // A class that is already registered counts as success, so create() can be called again. The
    // failed query may have touched wc, so it is reset below.
    if (GetClassInfoExA(instance, kMainClass, &wc)) return true;
    wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    // LR_SHARED leaves both icons to the system, so nobody has to destroy them.
    wc.hIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_VANTREL), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_VANTREL),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainClass;
    return RegisterClassExA(&wc) != 0;
}

}  // namespace

frmIVAddin::frmIVAddin(const WindowServices& s)
    : services_(s),
      catalogue_(s.registry, s.launcher, s.prompt, s.caseRules),
      regWriter_(s.files, s.prompt, s.launcher, s.exeFolder, systemCodePage()),
      scriptWriter_(s.files, s.prompt, s.exeFolder, defaultNsiTemplate, defaultNetNsiTemplate),
      manifestWriter_(s.files, s.prompt, s.exeFolder, systemAnsiToUtf8) {}

// Both handles were created for this object alone. Neither a WM_SETFONT nor a BM_SETIMAGE hands
// over ownership, so they are freed here, after the window that used them has gone.
frmIVAddin::~frmIVAddin() {
    if (numeralFont_) DeleteObject(numeralFont_);
    if (browseIcon_) DestroyIcon(browseIcon_);
}

// Returns a window that is fully loaded but still hidden, as the style lacks WS_VISIBLE. The
// caller must not delete the object: windowProc does so after the window is destroyed.
frmIVAddin* frmIVAddin::create(const WindowServices& services) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerMainClass(instance, &frmIVAddin::windowProc)) return nullptr;

    const Dpi dpi = displayDpi();
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame = {0, 0, twipsToPixels(kMainClientWidth, dpi.x),
                  twipsToPixels(kMainClientHeight, dpi.y)};
    // TRUE leaves room for the menu bar, so the client area keeps its planned size.
    AdjustWindowRectEx(&frame, style, TRUE, 0);

    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, kMenuHelpId, kMenuHelp);

    auto* self = new frmIVAddin(services);
    // Counted before the window exists. The matching windowGone comes from windowProc once the
    // object is deleted, or from below when no window took it over.
    services.lifetime.windowOpened();
    HWND hwnd = CreateWindowExA(0, kMainClass, kMainCaption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, menu,
                                instance, self);
    if (!hwnd) {
        // Without WM_NCCREATE the window never took the object over.
        if (!self->gone_ && !self->hwnd_) {
            DestroyMenu(menu);
            delete self;
            services.lifetime.windowGone();
        }
        return nullptr;
    }
    return self;
}

LRESULT CALLBACK frmIVAddin::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object is attached here, before WM_CREATE runs Form_Load. Messages that come earlier
    // find no pointer and get default handling.
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<frmIVAddin*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        created->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<frmIVAddin*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);

    // Handlers may let other events run inside them (the class matching
    // does); a close among those leaves the object alive until the
    // outermost handler has returned.
    ++self->depth_;
    LRESULT result;
    // The pointer is cleared, but outer calls on the stack still hold self, so the object is only
    // marked as gone.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->gone_ = true;
        result = DefWindowProcA(hwnd, msg, wp, lp);
    } else {
        result = self->handle(hwnd, msg, wp, lp);
    }
    // Example: a Browse click runs at depth 1 and handles a WM_CLOSE at depth 2, which destroys
    // the window. gone_ is then set, but depth_ is still 1 until the click handler returns, and
    // only then is the object deleted.
    if (--self->depth_ == 0 && self->gone_) {
        AppLifetime& lifetime = self->services_.lifetime;
        delete self;
        lifetime.windowGone();
    }
    return result;
}

LRESULT frmIVAddin::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        Form_Load();
        return 0;
    case WM_COMMAND:
        if (closed_) return 0;
        // A menu command has no control handle, so lp is 0; a control's notification carries its
        // window there.
        if (lp == 0 && LOWORD(wp) == kMenuHelpId) {
            mnuHelp_Click();
            return 0;
        }
        onCommand(LOWORD(wp), HIWORD(wp));
        return 0;
    // Read-only and disabled edit boxes send the STATIC message rather than the EDIT one, so both
    // share one path.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        bool handled = false;
        LRESULT brush = controlColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), handled);
        if (handled) return brush;
        break;
    }
    case WM_TIMER:
        if (wp != kStartClassTableTimer) break;
        // Windows timers repeat, so this one is stopped at its first tick to start the worker just
        // once.
        KillTimer(hwnd, kStartClassTableTimer);
        if (!closed_ && classTable_) classTable_->start();
        return 0;
    case kMsgClassTableReady:
        // Its arrival ends the wait of a pick; the pick reads the table itself.
        return 0;
    case WM_SETCURSOR:
        // Only over the client area, so the borders keep their sizing cursors. TRUE stops the
        // child controls from setting their own cursor.
        if (looking_ && LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    // Remembers the focused child when the window loses activation. WM_SETFOCUS gives the focus
    // back to it, or to the DLL browse button if none was saved or it no longer exists.
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        SetFocus(lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : actionControl(Action::BrowseDll));
        return 0;
    case WM_DESTROY:
        // From here on the handlers that are still running leave the window alone.
        closed_ = true;
        // Promptly: the worker checks between two registry reads.
        if (classTable_) classTable_->stop();
        // The handles are forgotten while handlers may still be running. The vectors keep their
        // size, so an index into them stays valid and yields a null handle.
        removeDialogWindow(hwnd);
        hwnd_ = nullptr;
        controls_.assign(controls_.size(), ControlWindows());
        groups_.assign(groups_.size(), GroupWindows());
        tooltip_ = nullptr;
        lastFocus_ = nullptr;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void frmIVAddin::Form_Load() {
    // Controls must exist first, because refreshFields reads controls_ at each row's index.
    createControls();
    refreshFields();
    addDialogWindow(hwnd_);

    // The classes are read on a worker once the window is up, so neither the
    // window nor the pick waits for them. The worker only posts.
    HWND hwnd = hwnd_;
    // The notice captures the window handle, not the object, so the worker thread never touches
    // this form. If the window has gone, the post simply fails.
    classTable_ = std::make_unique<ClassPrefetch>(
        services_.registry, services_.classesWatch, classViews(services_.launcher.platform()),
        [hwnd] { PostMessageA(hwnd, kMsgClassTableReady, 0, 0); });
    // Gives the catalogue two hooks for a pick that has to wait for the table: one handles events,
    // the other switches the waiting display on and off.
    catalogue_.usePrefetch(classTable_.get(),
                           TableWait{[this] { return waitForEvents(); },
                                     [this](bool looking) { lookingForClass(looking); }});
    // Timers fire when the queue is empty: after the window has been shown and painted.
    SetTimer(hwnd_, kStartClassTableTimer, kStartClassTableDelayMs, nullptr);
}

void frmIVAddin::createControls() {
    const Dpi dpi = displayDpi();
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // A negative height means character height in pixels: 12 points at 96 dpi would be 16.
    numeralFont_ = CreateFontA(-MulDiv(kNumeralPoints, dpi.y, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                               FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, kNumeralFont);
    browseIcon_ = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr),
                                                MAKEINTRESOURCEA(IDI_BROWSE), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));

    // Frames first, so the controls inside them lie above them.
    for (const GroupRow& g : groupRows()) {
        GroupWindows windows;
        windows.frame = createChild(hwnd_, "BUTTON", g.caption, BS_GROUPBOX, 0,
                                    twipsToRect(absoluteGroupPlace(g), dpi), -1, font);
        if (g.numeral)
            windows.numeral = createChild(hwnd_, "STATIC", g.numeral, SS_CENTER | SS_NOPREFIX, 0,
                                          twipsToRect(absoluteNumeralPlace(g), dpi), -1,
                                          numeralFont_);
        // One entry per row, with or without a numeral, so groups_ can be read with the index of
        // groupRows().
        groups_.push_back(windows);
    }

    // Owned by the main window and destroyed with it, which is why WM_DESTROY only forgets the
    // handle.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // The longest tip wraps instead of crossing the screen.
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, twipsToPixels(kMainClientWidth, dpi.x));

    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& row = rows[i];
        const RECT place = twipsToRect(absoluteControlPlace(row), dpi);
        // The id is the row index plus an offset; onCommand subtracts it again to find the row.
        const int id = kFirstControlId + static_cast<int>(i);

        ControlWindows windows;
        if (row.captionPlace == CaptionPlace::Left || row.captionPlace == CaptionPlace::Above) {
            const DWORD align = row.captionPlace == CaptionPlace::Left
                                    ? SS_RIGHT | SS_CENTERIMAGE
                                    : SS_LEFT;
            windows.caption = createChild(hwnd_, "STATIC", row.caption, align | SS_NOPREFIX, 0,
                                          twipsToRect(captionPlace(row), dpi), -1, font);
        }

        HWND c = nullptr;
        switch (row.kind) {
        case ControlKind::DisplayLabel:
            // SS_NOTIFY lets the label receive the mouse, which its tooltip needs as well.
            c = createChild(hwnd_, "STATIC", "",
                            SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY, 0, place,
                            id, font);
            break;
        case ControlKind::TextBox: {
            DWORD style = ES_AUTOHSCROLL | WS_TABSTOP;
            if (row.look & kLookReadOnly) style |= ES_READONLY;
            const DWORD ex = (row.look & kLookNoBorder) ? 0 : WS_EX_CLIENTEDGE;
            c = createChild(hwnd_, "EDIT", "", style, ex, place, id, font);
            break;
        }
        case ControlKind::PictureButton:
            c = createChild(hwnd_, "BUTTON", "", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, 0, place, id,
                            font);
            SendMessageA(c, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(browseIcon_));
            break;
        case ControlKind::CheckBox:
            c = createChild(hwnd_, "BUTTON", row.caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, place, id,
                            font);
            break;
        case ControlKind::Button:
            c = createChild(hwnd_, "BUTTON", row.caption, BS_PUSHBUTTON | WS_TABSTOP, 0, place, id,
                            font);
            break;
        }
        // Later stages start out disabled. enableFrom turns them on, and nothing here turns them
        // off again.
        if (row.enabledFrom != EnabledFrom::Start) EnableWindow(c, FALSE);
        windows.control = c;
        controls_.push_back(windows);

        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        // The tool is named by its window handle, and TTF_SUBCLASS lets the tooltip watch that
        // window's mouse messages without any relaying here.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(c);
        tool.lpszText = const_cast<char*>(row.tooltip);
        SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// An unknown name gives the row count, one past the last index, which the callers' range check
// turns into nullptr.
size_t frmIVAddin::rowIndex(const std::string& name) const {
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].name) return i;
    return rows.size();
}

// Takes the first row with this action. The second limit keeps the search inside controls_ while
// it is still empty or being filled.
HWND frmIVAddin::actionControl(Action action) const {
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size() && i < controls_.size(); ++i)
        if (rows[i].action == action) return controls_[i].control;
    return nullptr;
}

HWND frmIVAddin::control(const std::string& name) const {
    const size_t i = rowIndex(name);
    return i < controls_.size() ? controls_[i].control : nullptr;
}

HWND frmIVAddin::captionLabel(const std::string& name) const {
    const size_t i = rowIndex(name);
    return i < controls_.size() ? controls_[i].caption : nullptr;
}

HWND frmIVAddin::group(const std::string& name) const {
    const auto& rows = groupRows();
    for (size_t i = 0; i < rows.size() && i < groups_.size(); ++i)
        if (name == rows[i].name) return groups_[i].frame;
    return nullptr;
}

HWND frmIVAddin::numeral(const std::string& name) const {
    const auto& rows = groupRows();
    for (size_t i = 0; i < rows.size() && i < groups_.size(); ++i)
        if (name == rows[i].name) return groups_[i].numeral;
    return nullptr;
}

// Sets handled only when the row asks for a special background; otherwise the caller falls back to
// the default colours. The info colour wins over the highlight, and rows marked as auto-filled
// take it only after a DLL has been picked.
LRESULT frmIVAddin::controlColour(HDC dc, HWND c, bool& handled) {
    const auto& rows = controlRows();
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].control != c) continue;
        const unsigned look = rows[i].look;
        // COLOR_ indexes start at 0, so -1 can stand for no special colour.
        int background = -1;
        if ((look & kLookInfoBack) || ((look & kLookAutoFilled) && bAutoFilled_))
            background = COLOR_INFOBK;
        else if (look & kLookHighlightBack)
            background = COLOR_3DHILIGHT;
        if (background < 0) return 0;
        SetTextColor(dc, GetSysColor(background == COLOR_INFOBK ? COLOR_INFOTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
        handled = true;
        return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
    }
    return 0;
}

void frmIVAddin::onCommand(int id, int code) {
    const auto& rows = controlRows();
    // Drops ids that belong to no row, so the index below is always within the tables.
    if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(rows.size())) return;
    const size_t i = static_cast<size_t>(id - kFirstControlId);
    const ControlRow& row = rows[i];
    if (row.kind == ControlKind::TextBox) {
        // Text boxes report other codes too, such as focus changes; only a changed text is of
        // interest.
        if (code == EN_CHANGE) field_Change(i);
        return;
    }
    // BN_CLICKED and STN_CLICKED are both 0, so a clicked display label also gets past this test
    // and its row's action decides.
    if (code != BN_CLICKED) return;
    // Rows with a browse action must have a dialog, and rows with CheckChanged must have a flag,
    // since both are dereferenced without a test.
    switch (row.action) {
    case Action::BrowseDll: cmdBrowseDll_Click(*row.dialog); break;
    case Action::BrowseFile: browseFile_Click(*row.dialog); break;
    case Action::CheckChanged:
        // An automatic check box has already changed its state when it reports the click, so this
        // reads the new one.
        project_.*row.flag = SendMessageA(controls_[i].control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        break;
    case Action::BuildScript: cmdBuildScript_Click(); break;
    case Action::CreateInstaller: cmdMakeExe_Click(); break;
    case Action::Cancel: Command5_Click(); break;
    case Action::None:
    case Action::DllPathChanged: break;
    }
}

void frmIVAddin::field_Change(size_t i) {
    // refreshFields sets texts itself, and each such change comes back as EN_CHANGE. Without this
    // test a refresh would start another derivation and another refresh.
    if (refreshing_ || closed_) return;
    const ControlRow& row = controlRows()[i];
    if (!row.member) return;
    project_.*row.member = windowText(controls_[i].control);
    if (row.action == Action::DllPathChanged) txtAddinDll_Change();
}

// Runs on each edit of the DLL path as well as after a pick. The names and the facts read from the
// file are renewed together, then shown.
void frmIVAddin::txtAddinDll_Change() {
    deriveNames(project_);
    const PeInfo dll = dllInfo(services_.files, project_.txtAddinDll);
    project_.dllBits = addinBits(dll, services_.launcher.platform().windows);
    project_.dllIsDotNet = dll.dotNet;
    refreshFields();
}

// Copies project_ to the controls and does nothing after the window has closed. The refreshing_
// flag covers the whole loop, because SetWindowTextA sends EN_CHANGE before it returns.
void frmIVAddin::refreshFields() {
    if (closed_) return;
    refreshing_ = true;
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        HWND c = controls_[i].control;
        if (rows[i].flag)
            SendMessageA(c, BM_SETCHECK, project_.*rows[i].flag ? BST_CHECKED : BST_UNCHECKED, 0);
        if (!rows[i].member) continue;
        // While a lookup waits, the class name field shows a note. The value in project_ is not
        // changed, so the next refresh after the wait brings it back.
        const bool note = looking_ && rows[i].member == &AddinProject::lblClassName;
        const std::string& value = note ? std::string(kLookingForClass) : project_.*rows[i].member;
        // Equal text is left alone; setting it again would move the caret to the start while the
        // user is typing.
        if (windowText(c) != value) SetWindowTextA(c, value.c_str());
    }
    refreshing_ = false;
}

void frmIVAddin::enableFrom(EnabledFrom stage) {
    if (closed_) return;
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].enabledFrom == stage) EnableWindow(controls_[i].control, TRUE);
}

// Handed to matchAddinDll as a callback. It shows the current values before enabling the buttons
// of that stage.
void frmIVAddin::enableButtons() {
    refreshFields();
    enableFrom(EnabledFrom::ClassLookedUp);
}

// Lets waiting messages run in the middle of a handler. A false result means the window was closed
// meanwhile and the caller should stop.
bool frmIVAddin::pendingEvents() {
    refreshFields();
    if (closed_) return false;
    // Paints at once, since WM_PAINT otherwise waits until the queue has nothing more urgent.
    if (hwnd_) UpdateWindow(hwnd_);
    handlePendingMessages();
    refreshFields();
    return !closed_;
}

bool frmIVAddin::waitForEvents() {
    // Input is handled as it comes; the table's notice ends the wait at once.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    return pendingEvents();
}

// The flag drives both the note in refreshFields and the cursor in WM_SETCURSOR, so the two change
// together.
void frmIVAddin::lookingForClass(bool looking) {
    looking_ = looking;
    refreshFields();
    if (closed_) return;
    // The cursor changes where it is, not only at its next move.
    POINT cursor;
    if (!GetCursorPos(&cursor)) return;
    HWND under = WindowFromPoint(cursor);
    // Another program's window may lie under the pointer, and its cursor is left alone.
    if (under == hwnd_ || IsChild(hwnd_, under))
        SetCursor(LoadCursorA(nullptr, looking ? IDC_APPSTARTING : IDC_ARROW));
}

void frmIVAddin::cmdBrowseDll_Click(const BrowseDialog& dialog) {
    const auto chosen = services_.fileDialog.openFile(hwnd_, dialogSettings(dialog, project_));
    // A cancelled dialog leaves everything as it was.
    if (!chosen || closed_) return;

    // Choosing the same DLL again derives the names again too.
    project_.*dialog.target = *chosen;
    // Called directly because the path was put into project_ and not typed. The refresh inside it
    // does not count as an edit.
    txtAddinDll_Change();
    if (project_.txtAddinDll.empty()) return;

    bAutoFilled_ = true;
    // The new flag changes the background of some fields, and they ask for their colours only when
    // repainted. The style has no WS_CLIPCHILDREN, so the children are repainted too.
    InvalidateRect(hwnd_, nullptr, TRUE);
    // Puts the derived names and colours on screen before the match begins, and gives up if the
    // window was closed in the process.
    if (!pendingEvents()) return;
    catalogue_.matchAddinDll(project_, [this] { enableButtons(); }, [this] { return pendingEvents(); });
    // Does nothing if the window closed during the match; depth_ has kept the object alive until
    // now.
    refreshFields();
}

void frmIVAddin::browseFile_Click(const BrowseDialog& dialog) {
    const auto chosen = services_.fileDialog.openFile(hwnd_, dialogSettings(dialog, project_));
    // An empty path is treated like a cancelled dialog, so the old value stays.
    if (!chosen || chosen->empty() || closed_) return;
    project_.*dialog.target = *chosen;
    refreshFields();
}

void frmIVAddin::cmdBuildScript_Click() {
    // A message from the check ends the build before any file is written and before the next stage
    // is enabled.
    if (const auto message = buildCheck(project_)) {
        services_.prompt.tell(*message);
        return;
    }
    regWriter_.writeRegFiles(project_, project_.tbRegFileName, project_.tbUnRegFileName);
    // .NET add-ins only: Inventor can load them from a manifest, unregistered.
    manifestWriter_.writeAddinManifest(project_);
    // Also when the files could not be written: the installer needs only the record.
    enableFrom(EnabledFrom::ScriptBuilt);
}

void frmIVAddin::cmdMakeExe_Click() {
    LogWindow logWindow(hwnd_);  // the window it opens outlives this
    // The context refers to members and to the local logWindow, so it is good only for the length
    // of this call.
    InstallerBuildContext context{scriptWriter_,       services_.files,    services_.registry,
                                  services_.launcher, services_.shell,    services_.prompt,
                                  logWindow};
    buildInstaller(project_, context);
}

void frmIVAddin::Command5_Click() {
    // WM_DESTROY runs inside this call and clears hwnd_. The object outlives it, because the click
    // that led here still counts in depth_.
    if (hwnd_) DestroyWindow(hwnd_);
}

// The window handle only serves to centre the box, which may stay open after this window closes.
// The shell and lifetime objects must therefore outlive both.
void frmIVAddin::mnuHelp_Click() { frmAbout::show(services_.shell, services_.lifetime, hwnd_); }

}  // namespace vantrel
