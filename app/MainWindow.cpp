#include "app/MainWindow.h"

#include <commctrl.h>

#include "app/LogWindow.h"
#include "app/AboutBox.h"
#include "app/resource.h"
#include "external/InstallerBuild.h"
#include "loadcheck/LoadCheck.h"
#include "external/RegeditMerge.h"
#include "generators/CodePage.h"
#include "project/DllVersion.h"
#include "project/ProjectFile.h"
#include "project/ToolChoice.h"

namespace vantrel {

namespace {

constexpr const char* kMainClass = "VantrelMain";

bool isDllName(const std::string& path) {
    return path.size() >= 4 && lstrcmpiA(path.c_str() + path.size() - 4, ".dll") == 0;
}

// A path handed over is taken from the current folder, as a shell does.
std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n && n < sizeof buffer ? std::string(buffer, n) : path;
}

}  // namespace

MainWindow::MainWindow(const WindowServices& s)
    : AppWindow(s.lifetime),
      services_(s),
      catalogue_(s.registry, s.launcher, s.caseRules),
      regWriter_(s.files, s.prompt, s.exeFolder, systemCodePage()),
      scriptWriter_(s.files, s.prompt, s.exeFolder, defaultNsiTemplate, defaultNetNsiTemplate),
      manifestWriter_(s.files, s.prompt, s.exeFolder, systemAnsiToUtf8) {}

MainWindow* MainWindow::create(const WindowServices& services,
                               std::vector<std::string> handedOver) {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    const SIZE frame =
        frameSize(kMainClientWidth, mainClientHeight(), style, 0, true, displayDpi());

    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, kMenuHelpId, kMenuHelp);

    auto* self = new MainWindow(services);
    self->handedOver_ = std::move(handedOver);
    if (!self->createWindow({{kMainClass, IDI_VANTREL}, kMainCaption, style, 0, CW_USEDEFAULT,
                             CW_USEDEFAULT, frame.cx, frame.cy, nullptr, menu}))
        return nullptr;
    return self;
}

LRESULT MainWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        onCreate();
        return 0;
    case WM_COMMAND:
        if (closed()) return 0;
        if (lp == 0 && LOWORD(wp) == kMenuHelpId) {
            showAbout();
            return 0;
        }
        onCommand(LOWORD(wp), HIWORD(wp));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        bool handled = false;
        LRESULT brush = controlColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), handled);
        if (handled) return brush;
        break;
    }
    case WM_TIMER:
        if (wp != kStartClassTableTimer) break;
        KillTimer(hwnd, kStartClassTableTimer);
        if (!closed() && classTable_) classTable_->start();
        return 0;
    case kMsgClassTableReady:
        // Its arrival ends the wait of a pick; the pick reads the table itself.
        return 0;
    case kMsgPickHandedOver:
        if (!closed()) handOver(handedOver_);
        return 0;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wp));
        return 0;
    case WM_SETCURSOR:
        if (looking_ && LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        SetFocus(lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : button(Action::BrowseDll));
        return 0;
    case WM_DESTROY:
        // The worker ends promptly: it looks for the stop every few reads.
        if (classTable_) classTable_->stop();
        controls_.assign(controls_.size(), ControlWindows());
        groups_.assign(groups_.size(), GroupWindows());
        tooltip_ = nullptr;
        lastFocus_ = nullptr;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void MainWindow::onCreate() {
    createControls();
    refreshFields();
    useDialogKeys();

    // The classes are read on a worker once the window is up, so neither the
    // window nor the pick waits for them. The worker only posts.
    HWND window = hwnd();
    classTable_ = std::make_unique<ClassPrefetch>(
        services_.registry, services_.classesWatch, classViews(services_.launcher.platform()),
        [window] { PostMessageA(window, kMsgClassTableReady, 0, 0); });
    catalogue_.usePrefetch(classTable_.get(),
                           TableWait{[this] { return waitForEvents(); },
                                     [this](bool looking) { lookingForClass(looking); }});
    // Timers fire when the queue is empty: after the window has been shown and painted.
    SetTimer(hwnd(), kStartClassTableTimer, kStartClassTableDelayMs, nullptr);

    DragAcceptFiles(hwnd(), TRUE);
    if (!handedOver_.empty()) PostMessageA(hwnd(), kMsgPickHandedOver, 0, 0);
}

void MainWindow::createControls() {
    const Dpi dpi = displayDpi();
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HFONT numeralFont = keepFont(kNumeralFont, kNumeralPoints * 100);
    HICON browseIcon = keepIcon(IDI_BROWSE, true);

    // Frames first, so the controls inside them lie above them.
    for (const GroupRow& g : groupRows()) {
        GroupWindows windows;
        windows.frame = createChild("BUTTON", g.caption, BS_GROUPBOX, 0,
                                    twipsToRect(absoluteGroupPlace(g), dpi), -1, font);
        if (g.numeral)
            windows.numeral = createChild("STATIC", g.numeral, SS_CENTER | SS_NOPREFIX, 0,
                                          twipsToRect(absoluteNumeralPlace(g), dpi), -1,
                                          numeralFont);
        groups_.push_back(windows);
    }

    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // The longest tip wraps instead of crossing the screen.
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, twipsToPixels(kMainClientWidth, dpi.x));

    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& row = rows[i];
        const RECT place = twipsToRect(absoluteControlPlace(row), dpi);
        const int id = kFirstControlId + static_cast<int>(i);

        ControlWindows windows;
        if (row.captionPlace == CaptionPlace::Left || row.captionPlace == CaptionPlace::Above) {
            const DWORD align = row.captionPlace == CaptionPlace::Left
                                    ? SS_RIGHT | SS_CENTERIMAGE
                                    : SS_LEFT;
            windows.caption = createChild("STATIC", row.caption, align | SS_NOPREFIX, 0,
                                          twipsToRect(captionPlace(row), dpi), -1, font);
        }

        HWND c = nullptr;
        switch (row.kind) {
        case ControlKind::DisplayLabel:
            c = createChild("STATIC", "",
                            SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY, 0, place,
                            id, font);
            break;
        case ControlKind::TextBox: {
            DWORD style = ES_AUTOHSCROLL | WS_TABSTOP;
            if (row.look & kLookReadOnly) style |= ES_READONLY;
            const DWORD ex = (row.look & kLookNoBorder) ? 0 : WS_EX_CLIENTEDGE;
            c = createChild("EDIT", "", style, ex, place, id, font);
            break;
        }
        case ControlKind::PictureButton:
            c = createChild("BUTTON", "", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, 0, place, id,
                            font);
            SendMessageA(c, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(browseIcon));
            break;
        case ControlKind::CheckBox:
            c = createChild("BUTTON", row.caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, place, id,
                            font);
            break;
        case ControlKind::Button:
            c = createChild("BUTTON", row.caption, BS_PUSHBUTTON | WS_TABSTOP, 0, place, id,
                            font);
            break;
        }
        if (row.enabledFrom != EnabledFrom::Start) EnableWindow(c, FALSE);
        windows.control = c;
        controls_.push_back(windows);

        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd();
        tool.uId = reinterpret_cast<UINT_PTR>(c);
        tool.lpszText = const_cast<char*>(row.tooltip);
        SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

template <class Match>
HWND MainWindow::controlWhere(Match match) const {
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size() && i < controls_.size(); ++i)
        if (match(rows[i])) return controls_[i].control;
    return nullptr;
}

HWND MainWindow::field(std::string AddinProject::*member) const {
    return controlWhere([member](const ControlRow& row) { return row.member == member; });
}

HWND MainWindow::checkBox(bool AddinProject::*flag) const {
    return controlWhere([flag](const ControlRow& row) { return row.flag == flag; });
}

HWND MainWindow::browseButton(std::string AddinProject::*target) const {
    return controlWhere(
        [target](const ControlRow& row) { return row.dialog && row.dialog->target == target; });
}

HWND MainWindow::button(Action action) const {
    return controlWhere([action](const ControlRow& row) { return row.action == action; });
}

HWND MainWindow::captionLabel(HWND control) const {
    for (const ControlWindows& windows : controls_)
        if (control && windows.control == control) return windows.caption;
    return nullptr;
}

HWND MainWindow::group(const std::string& caption) const {
    const auto& rows = groupRows();
    for (size_t i = 0; i < rows.size() && i < groups_.size(); ++i)
        if (caption == rows[i].caption) return groups_[i].frame;
    return nullptr;
}

HWND MainWindow::numeral(HWND frame) const {
    for (const GroupWindows& windows : groups_)
        if (frame && windows.frame == frame) return windows.numeral;
    return nullptr;
}

LRESULT MainWindow::controlColour(HDC dc, HWND c, bool& handled) {
    const auto& rows = controlRows();
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].control != c) continue;
        const unsigned look = rows[i].look;
        int background = -1;
        if ((look & kLookInfoBack) || ((look & kLookAutoFilled) && autoFilled_))
            background = COLOR_INFOBK;
        else if (look & kLookHighlightBack)
            background = COLOR_3DHILIGHT;
        else if (look & kLookReadOnly)
            // A read-only edit asks as a label does, and would paint grey.
            background = COLOR_WINDOW;
        if (background < 0) return 0;
        SetTextColor(dc, GetSysColor(background == COLOR_INFOBK ? COLOR_INFOTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
        handled = true;
        return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
    }
    return 0;
}

void MainWindow::onCommand(int id, int code) {
    const auto& rows = controlRows();
    if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(rows.size())) return;
    const size_t i = static_cast<size_t>(id - kFirstControlId);
    const ControlRow& row = rows[i];
    if (row.kind == ControlKind::TextBox) {
        if (code == EN_CHANGE) fieldChanged(i);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (row.action) {
    case Action::BrowseDll: browseForDll(*row.dialog); break;
    case Action::BrowseFile: browseForFile(*row.dialog); break;
    case Action::CheckChanged:
        project_.*row.flag = SendMessageA(controls_[i].control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        break;
    case Action::BuildScript: buildScript(); break;
    case Action::CreateInstaller: createInstaller(); break;
    case Action::Cancel: cancel(); break;
    case Action::None:
    case Action::DllPathChanged: break;
    }
}

void MainWindow::fieldChanged(size_t i) {
    if (refreshing_ || closed()) return;
    const ControlRow& row = controlRows()[i];
    if (!row.member) return;
    project_.*row.member = windowText(controls_[i].control);
    if (row.action == Action::DllPathChanged) dllPathChanged();
}

void MainWindow::dllPathChanged() {
    deriveNames(project_);
    readDllFacts(project_, services_.files, services_.launcher.platform().windows);
    refreshFields();
}

void MainWindow::refreshFields() {
    if (closed()) return;
    refreshing_ = true;
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        HWND c = controls_[i].control;
        if (rows[i].flag)
            SendMessageA(c, BM_SETCHECK, project_.*rows[i].flag ? BST_CHECKED : BST_UNCHECKED, 0);
        if (!rows[i].member) continue;
        static const std::string lookingNote = kLookingForClass;
        const bool note = looking_ && rows[i].member == &AddinProject::className;
        const std::string& value = note ? lookingNote : project_.*rows[i].member;
        if (windowText(c) != value) SetWindowTextA(c, value.c_str());
    }
    refreshing_ = false;
}

void MainWindow::enableFrom(EnabledFrom stage) {
    if (closed()) return;
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].enabledFrom == stage) EnableWindow(controls_[i].control, TRUE);
}

void MainWindow::enableButtons() {
    refreshFields();
    enableFrom(EnabledFrom::ClassLookedUp);
}

bool MainWindow::pendingEvents() {
    refreshFields();
    if (closed()) return false;
    if (hwnd()) UpdateWindow(hwnd());
    handlePendingMessages();
    refreshFields();
    return !closed();
}

bool MainWindow::waitForEvents() {
    // Input is handled as it comes; the table's notice ends the wait at once.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    return pendingEvents();
}

void MainWindow::lookingForClass(bool looking) {
    looking_ = looking;
    refreshFields();
    if (closed()) return;
    // The cursor changes where it is, not only at its next move.
    POINT cursor;
    if (!GetCursorPos(&cursor)) return;
    HWND under = WindowFromPoint(cursor);
    if (under == hwnd() || IsChild(hwnd(), under))
        SetCursor(LoadCursorA(nullptr, looking ? IDC_APPSTARTING : IDC_ARROW));
}

void MainWindow::browseForDll(const BrowseDialog& dialog) {
    const auto chosen = services_.fileDialog.openFile(hwnd(), dialogSettings(dialog, project_));
    // A cancelled dialog leaves everything as it was.
    if (!chosen || closed()) return;
    pickDll(*chosen);
}

void MainWindow::pickDll(const std::string& path) {
    // Values the last DLL brought along and nobody changed are not this one's.
    const AddinProject starting;
    const auto& keys = projectKeys();
    for (std::size_t k = 0; k < keys.size() && k < loaded_.size(); ++k)
        if (loaded_[k] && sameValue(keys[k], project_, loadedValues_))
            copyValue(keys[k], starting, project_);
    loaded_.clear();

    // Choosing the same DLL again derives the names again too.
    project_.dllPath = path;
    dllPathChanged();
    if (project_.dllPath.empty()) return;
    loadRememberedValues();
    refreshFields();

    autoFilled_ = true;
    InvalidateRect(hwnd(), nullptr, TRUE);
    if (!pendingEvents()) return;
    const ClassMatch match = catalogue_.findAddinClass(
        project_, {[this] { return askToRegister(services_.prompt); }, [this] { return pendingEvents(); }});
    tellClassMatch(match, project_.clsid, services_.prompt, [this] { enableButtons(); });
    refreshFields();
}

void MainWindow::loadRememberedValues() {
    const std::string path = projectFilePath(project_);
    const ProjectFileRead read = readProjectFile(services_.files, path, project_.dllFolder);
    std::vector<const ProjectKey*> set;
    if (read.state == ProjectFileState::Read) {
        set = applyProjectFile(read.file, project_);
    } else if (services_.files.fileExists(project_.dllPath)) {
        if (const auto facts = readDllVersionFacts(project_.dllPath))
            set = applyVersionFacts(*facts, project_);
    }
    loadedValues_ = project_;
    loaded_.assign(projectKeys().size(), false);
    for (const ProjectKey* key : set) loaded_[static_cast<std::size_t>(key - projectKeys().data())] = true;
    if (read.state == ProjectFileState::Damaged) {
        refreshFields();
        services_.prompt.tell(kMsgProjectFileUnreadable + path + "\r\n" + read.problem + "\r\n\r\n" +
                              kMsgProjectFileUsualValues);
    }
}

void MainWindow::saveProjectFile() {
    const std::string path = projectFilePath(project_);
    const ProjectFileText text = formatProjectFile(project_);
    if (!text.ok) {
        services_.prompt.tell(kMsgProjectFileNotWritten + path + "\r\n" + text.problem);
        return;
    }
    if (services_.files.writeWhole(path, text.text) != WriteResult::Ok)
        services_.prompt.tell(kMsgProjectFileNotWritten + path);
}

void MainWindow::handOver(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (paths.size() > 1) {
        services_.prompt.tell(kMsgOneDllAtATime);
        return;
    }
    const std::string path = fullPath(paths.front());
    if (!isDllName(path)) {
        services_.prompt.tell(kMsgNotADll + path);
        return;
    }
    if (!services_.files.fileExists(path)) {
        services_.prompt.tell(kMsgNoSuchFile + path);
        return;
    }
    pickDll(path);
}

void MainWindow::onDropFiles(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        path.resize(DragQueryFileA(drop, i, &path[0], length + 1));
        paths.push_back(path);
    }
    DragFinish(drop);
    if (!closed()) handOver(paths);
}

void MainWindow::browseForFile(const BrowseDialog& dialog) {
    const auto chosen = services_.fileDialog.openFile(hwnd(), dialogSettings(dialog, project_));
    if (!chosen || chosen->empty() || closed()) return;
    project_.*dialog.target = *chosen;
    refreshFields();
}

std::optional<std::string> MainWindow::typedTextCheck() const {
    // The fields hold UTF-16; the record has what the ANSI code page made of
    // it, where a character it lacks became '?'.
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size() && i < controls_.size(); ++i) {
        if (rows[i].kind != ControlKind::TextBox || !rows[i].member) continue;
        const HWND field = controls_[i].control;
        const int length = GetWindowTextLengthW(field);
        if (length <= 0) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(field, &text[0], length + 1)));
        BOOL lost = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                            nullptr, 0, nullptr, &lost);
        if (!lost) continue;
        // Every text field has its caption among the field names.
        for (const FieldNames::Name& name : windowFieldNames().names)
            if (name.member == rows[i].member) return name.name + std::string(": ") + kMsgOutsideCodePage;
        return std::string(kMsgOutsideCodePage);
    }
    return valueCheck(project_);
}

void MainWindow::buildScript() {
    if (const auto message = buildCheck(project_)) {
        services_.prompt.tell(*message);
        return;
    }
    if (const auto message = typedTextCheck()) {
        services_.prompt.tell(*message);
        return;
    }
    const bool regWritten =
        regWriter_.writeRegFiles(project_, project_.regFileName, project_.unregFileName, [this] {
            offerRegeditMerge(services_.prompt, services_.launcher, project_, project_.regFileName);
        }) == RegFilesWritten::Both;
    // Only for an add-in that Inventor loads from a manifest, unregistered.
    const bool manifestWritten = manifestWriter_.writeAddinManifest(project_);
    // Also when the files could not be written: the installer needs only the record.
    enableFrom(EnabledFrom::ScriptBuilt);
    if (regWritten && (manifestWritten || !loadsUnregistered(project_))) saveProjectFile();
    if (manifestWritten) tellLoadProblems();
}

void MainWindow::tellLoadProblems() {
    // A clean check says nothing: the build's own messages are enough.
    const std::string problems = loadProblems(services_.files, services_.registry,
                                              thisMachineFolders(), addinManifestPath(project_));
    if (!problems.empty()) services_.prompt.tell(problems);
}

void MainWindow::createInstaller() {
    // The fields may have changed since Build Script checked them.
    if (const auto message = typedTextCheck()) {
        services_.prompt.tell(*message);
        return;
    }
    LogWindowViewer logWindow(services_.lifetime, hwnd());  // the window it opens outlives this
    InstallerBuildContext context{scriptWriter_,       services_.files,    services_.registry,
                                  services_.launcher, services_.shell,    services_.prompt,
                                  logWindow};
    const InstallerBuildEnd end = buildInstaller(project_, context).end;
    if (end == InstallerBuildEnd::Built || end == InstallerBuildEnd::EditorOpened) saveProjectFile();
    if (end == InstallerBuildEnd::Built && loadsUnregistered(project_)) tellLoadProblems();
}

void MainWindow::cancel() {
    if (hwnd()) DestroyWindow(hwnd());
}

void MainWindow::showAbout() { AboutBox::show(services_.shell, services_.lifetime, hwnd()); }

}  // namespace vantrel
