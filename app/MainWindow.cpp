#include "app/MainWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "app/LogWindow.h"
#include "app/PackageSettings.h"
#include "app/AboutBox.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "app/resource.h"
#include "app/WindowNarrator.h"
#include "app/WindowWords.h"
#include "common/Sentence.h"
#include "external/InstallerBuild.h"
#include "loadcheck/BuildsCheck.h"
#include "loadcheck/LoadCheck.h"
#include "external/RegeditMerge.h"
#include "external/SignApproval.h"
#include "generators/CodePage.h"
#include "generators/TemplateStore.h"
#include "project/BuildFiles.h"
#include "project/ProjectFile.h"
#include "project/ToolChoice.h"

namespace vantrel {

namespace {

constexpr const char* kMainClass = "VantrelMain";

// The class a match found, and nothing else of the record it matched.
void takeClass(const AddinProject& from, AddinProject& to) {
    to.className = from.className;
    to.clsid = from.clsid;
    to.serverPath = from.serverPath;
    to.registryFree = from.registryFree;
}

bool isDllName(const std::string& path) { return endsWithNoCase(path, ".dll"); }

WorkflowTools workflowTools(const WindowServices& s) {
    return {s.files,
            s.registry,
            s.launcher,
            s.caseRules,
            s.exeFolder,
            systemCodePage(),
            systemAnsiToUtf8,
            defaultNsiTemplate,
            defaultNetNsiTemplate,
            s.makeRegistryFree,
            s.msiWriter};
}

}  // namespace

MainWindow::MainWindow(const WindowServices& s)
    : AppWindow(s.lifetime),
      services_(s),
      catalogue_(s.registry, s.launcher, s.caseRules),
      workflow_(workflowTools(s)) {}

MainWindow* MainWindow::create(const WindowServices& services,
                               std::vector<std::string> handedOver) {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    const SIZE frame =
        frameSize(kMainClientWidth, mainClientHeight(), style, 0, true, displayDpi());

    auto* self = new MainWindow(services);
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, kMenuSettingsId, kMenuSettings);
    AppendMenuA(menu, MF_STRING, kMenuHelpId, kMenuHelp);

    self->handedOver_ = std::move(handedOver);
    if (!self->createWindow({{kMainClass, IDI_VANTREL},
                             kMainCaption,
                             style,
                             0,
                             CW_USEDEFAULT,
                             CW_USEDEFAULT,
                             frame.cx,
                             frame.cy,
                             nullptr,
                             menu}))
        return nullptr;
    // Where Windows puts new windows, unless its buttons would end up below the screen.
    keepInWorkArea(self->hwnd());
    return self;
}

LRESULT MainWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: onCreate(); return 0;
    case WM_COMMAND:
        if (closed()) return 0;
        if (lp == 0 && LOWORD(wp) == kMenuHelpId) {
            showAbout();
            return 0;
        }
        if (lp == 0 && LOWORD(wp) == kMenuSettingsId) {
            openSettings();
            return 0;
        }
        onCommand(LOWORD(wp), HIWORD(wp));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        bool handled = false;
        LRESULT brush =
            controlColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), handled);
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
    case WM_DROPFILES: onDropFiles(reinterpret_cast<HDROP>(wp)); return 0;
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
            windows.numeral =
                createChild("STATIC", g.numeral, SS_CENTER | SS_NOPREFIX, 0,
                            twipsToRect(absoluteNumeralPlace(g), dpi), -1, numeralFont);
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
            const DWORD align =
                row.captionPlace == CaptionPlace::Left ? SS_RIGHT | SS_CENTERIMAGE : SS_LEFT;
            windows.caption = createChild("STATIC", captionOf(row), align | SS_NOPREFIX, 0,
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
            if (row.look & kLookMultiLine)
                style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
            const DWORD ex = (row.look & kLookNoBorder) ? 0 : WS_EX_CLIENTEDGE;
            c = createChild("EDIT", "", style, ex, place, id, font);
            if (row.look & kLookNarrow)
                SendMessageA(c, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
            break;
        }
        case ControlKind::PictureButton:
            c = createChild("BUTTON", "", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, 0, place, id, font);
            SendMessageA(c, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(browseIcon));
            break;
        case ControlKind::CheckBox:
            c = createChild("BUTTON", captionOf(row), BS_AUTOCHECKBOX | WS_TABSTOP, 0, place, id,
                            font);
            break;
        case ControlKind::Button:
            c = createChild("BUTTON", row.caption, BS_PUSHBUTTON | WS_TABSTOP, 0, place, id, font);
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
        SetTextColor(dc,
                     GetSysColor(background == COLOR_INFOBK ? COLOR_INFOTEXT : COLOR_WINDOWTEXT));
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
    case Action::CreateMsi: createMsi(); break;
    case Action::PackageSettings: openSettings(); break;
    case Action::Cancel: cancel(); break;
    case Action::None:
    case Action::DllPathChanged:
    case Action::ReleasesChanged:
    case Action::ShowsSettings: break;
    }
}

void MainWindow::fieldChanged(size_t i) {
    if (refreshing_ || closed()) return;
    const ControlRow& row = controlRows()[i];
    if (!row.member) return;
    project_.*row.member = windowText(controls_[i].control);
    if (row.action == Action::DllPathChanged) dllPathChanged();
    if (row.action == Action::ReleasesChanged) {
        // Years typed replace an older project's number.
        project_.minInventorVersion.clear();
        refreshFields();
    }
}

void MainWindow::dllPathChanged() {
    // Typed: the class found for the last path stays until the next pick.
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
        if (rows[i].textOf) {
            const std::string value = rows[i].textOf(project_);
            if (windowText(c) != value) SetWindowTextA(c, value.c_str());
            continue;
        }
        if (!rows[i].member) continue;
        static const std::string lookingNote = kLookingForClass;
        const bool note = looking_ && rows[i].member == &AddinProject::className;
        const std::string& value = note ? lookingNote : project_.*rows[i].member;
        if (windowText(c) != value) SetWindowTextA(c, value.c_str());
    }
    refreshing_ = false;
}

void MainWindow::enableFrom(EnabledFrom stage) {
    if (stage == EnabledFrom::ClassLookedUp) classLookedUp_ = true;
    if (stage == EnabledFrom::ScriptBuilt) scriptBuilt_ = true;
    applyEnabled();
}

void MainWindow::applyEnabled() {
    if (closed()) return;
    const auto& rows = controlRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The sheet would show values a pick is still bringing.
        if (rows[i].action == Action::PackageSettings)
            EnableWindow(controls_[i].control, !picking_);
        const EnabledFrom stage = rows[i].enabledFrom;
        if (stage == EnabledFrom::Start) continue;
        bool enabled = stage == EnabledFrom::ClassLookedUp ? classLookedUp_ : scriptBuilt_;
        // They would act on a record whose class is still to come.
        if (picking_ &&
            (rows[i].action == Action::BuildScript || rows[i].action == Action::CreateInstaller ||
             rows[i].action == Action::CreateMsi))
            enabled = false;
        EnableWindow(controls_[i].control, enabled);
    }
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
    // A pick still waiting for its class is replaced: its answer is dropped.
    const unsigned long pick = ++pickNumber_;
    const auto current = [this, pick] { return pick == pickNumber_ && !closed(); };
    // Build Script and Create Installer wait for the newest pick's end.
    struct PickEnd {
        MainWindow& window;
        unsigned long pick;
        ~PickEnd() {
            if (pick != window.pickNumber_) return;
            window.picking_ = false;
            window.applyEnabled();
        }
    } end{*this, pick};
    picking_ = true;
    applyEnabled();

    // Values the last DLL brought along and nobody changed are not this one's.
    remembered_.takeBack(project_);
    remembered_ = RememberedValues();

    // Choosing the same DLL again derives the names again too; nothing of
    // the last DLL's class stays beside this one's names.
    workflow_.pickDll(project_, path);
    refreshFields();
    if (project_.dllPath.empty()) return;
    loadRememberedValues();
    refreshFields();

    autoFilled_ = true;
    InvalidateRect(hwnd(), nullptr, TRUE);
    if (!pendingEvents() || !current()) return;
    // A damaged DLL is said at once; no class is looked for and nothing is
    // offered (the last DLL's class went above).
    if (!project_.dllDamage.empty()) {
        services_.prompt.tell(damagedDllMessage(project_));
        return;
    }
    // Matched apart from the record: a newer pick may take the record over
    // while this one waits, and then nothing of this one reaches it.
    AddinProject matched = project_;
    const ClassMatch match = catalogue_.findAddinClass(
        matched, {[this, current] { return askToRegister(services_.prompt) && current(); },
                  [this, current] { return pendingEvents() && current(); }, current});
    if (!current()) return;
    takeClass(matched, project_);
    tellClassMatch(match, project_.clsid, services_.prompt, [this] { enableButtons(); });
    refreshFields();
}

void MainWindow::loadRememberedValues() {
    const std::string path = projectFilePath(project_);
    remembered_ = rememberValues(project_, services_.files, path, systemAnsiText());
    const ProjectFileRead& read = remembered_.read;
    if (!read.file.otherKeys.empty()) {
        refreshFields();
        std::string notices;
        for (const OtherKey& other : read.file.otherKeys)
            notices += (notices.empty() ? "" : "\r\n") + otherKeyNotice(other);
        services_.prompt.tell(
            fill(window_words::kProjectFileLaterValues, {{"path", path}, {"notices", notices}}));
    }
    if (read.state == ProjectFileState::Damaged) {
        refreshFields();
        services_.prompt.tell(fill(window_words::kProjectFileUnreadable,
                                   {{"path", path}, {"problem", read.problem}}));
    }
}

void MainWindow::saveProjectFile(const AddinProject& record) {
    const std::string path = projectFilePath(record);
    // The file as it is now keeps all but this version's own values.
    const ProjectFileText text = projectFileToWrite(services_.files, path, record, systemAnsiText(),
                                                    remembered_.read.file.otherKeys);
    if (!text.ok) {
        services_.prompt.tell(fill(window_words::kProjectFileNotWrittenBecause,
                                   {{"path", path}, {"reason", text.problem}}));
        return;
    }
    const WriteOutcome written = services_.files.writeWhole(path, text.text);
    if (!written.ok()) {
        services_.prompt.tell(written.reason.empty()
                                  ? fill(window_words::kProjectFileNotWritten, {{"path", path}})
                                  : fill(window_words::kProjectFileNotWrittenBecause,
                                         {{"path", path}, {"reason", written.reason}}));
    }
}

void MainWindow::handOver(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (paths.size() > 1) {
        services_.prompt.tell(window_words::kOneDllAtATime);
        return;
    }
    const std::string path = fullPath(paths.front());
    if (!isDllName(path)) {
        services_.prompt.tell(fill(window_words::kNotADll, {{"path", path}}));
        return;
    }
    if (!services_.files.fileExists(path)) {
        services_.prompt.tell(fill(window_words::kNoSuchFile, {{"path", path}}));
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
    // A window disabled by a message box or a tool's wait takes no input,
    // and a drop that arrives all the same is input.
    if (!closed() && IsWindowEnabled(hwnd())) handOver(paths);
}

void MainWindow::browseForFile(const BrowseDialog& dialog) {
    const auto chosen = services_.fileDialog.openFile(hwnd(), dialogSettings(dialog, project_));
    if (!chosen || chosen->empty() || closed()) return;
    project_.*dialog.target = *chosen;
    refreshFields();
}

std::optional<std::string> MainWindow::codePageLoss() const {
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
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, &lost);
        if (!lost) continue;
        // Every text field has its caption among the field names.
        for (const FieldNames::Name& name : windowFieldNames().names)
            if (name.member == rows[i].member)
                return fill(kMsgValueRefused,
                            {{"field", name.name}, {"problem", kMsgOutsideCodePage}});
        return std::string(kMsgOutsideCodePage);
    }
    return std::nullopt;
}

bool MainWindow::passes(BuildCheckRequest::Values values, bool builds, bool msi) {
    // A path the project file gave, and that is unchanged, must stay in the DLL's folder.
    const ValueSource sourceOf = [this](std::string AddinProject::*member) {
        BuildFileSource source;
        for (const FieldNames::Name& name : windowFieldNames().names)
            if (name.member == member && member != &AddinProject::dllPath) source.words = name.name;
        if (const AddinField* field = fieldOf(member))
            source.fromProjectFile = remembered_.fromFileUnchanged(*field, project_);
        return source;
    };
    BuildCheckRequest request(windowFieldNames(), values);
    request.lostText = codePageLoss();
    request.builds = builds;
    request.msi = msi;
    request.projectFile = projectFilePath(project_);
    request.sourceOf = sourceOf;
    const auto refusal = workflow_.check(project_, request);
    if (!refusal) return true;
    services_.prompt.tell(refusal->kind == BuildRefusal::Kind::Files
                              ? problemSentence(refusal->files)
                              : refusal->message);
    return false;
}

void MainWindow::buildScript() {
    if (picking_) return;  // its button is disabled: a click posted before that
    // Each build's class and runtime too, read from its DLL.
    if (!passes(BuildCheckRequest::Values::Whole, true)) return;
    if (project_.makeRegistryFree && canMakeRegistryFree(project_) && !makeDllRegistryFree())
        return;
    WindowNarrator narrator(services_.prompt);
    BuildScriptChoices choices;
    choices.afterRegFile = [&](const RegFilesOutcome& soFar) {
        narrator.tellRegFileWritten(soFar);
    };
    choices.merge = [this] { return askToMerge(services_.prompt); };
    choices.mergeNotStarted = [this](const ProgramRun& run) {
        services_.prompt.tell(notStartedMessage(kMsgRegeditFailed, run.outcome));
    };
    const BuildScriptOutcome built = workflow_.buildScript(project_, choices);
    const bool regWritten = narrator.tellRegFiles(built.regFiles);
    bool manifestsFine = narrator.tellManifest(built.manifest);
    for (const ManifestOutcome& build : built.builds)
        manifestsFine = narrator.tellManifest(build) && manifestsFine;
    // Also when the files could not be written: the installer needs only the record.
    enableFrom(EnabledFrom::ScriptBuilt);
    if (regWritten && manifestsFine) saveProjectFile(project_);
    if (manifestsFine && built.manifest.end == ManifestWritten::Written) tellLoadProblems();
}

bool MainWindow::makeDllRegistryFree() {
    // The project file's command signs the DLL again only once the user has accepted it.
    const auto made = workflow_.makeRegistryFree(project_, [this] {
        return approveSignCommand(project_, projectFilePath(project_), services_.signApprovals,
                                  services_.prompt, SignedFile::Dll) != SignApproval::Declined;
    });
    if (closed()) return false;
    if (!made) return false;
    services_.prompt.tell(registryFreeMessage(project_.dllPath, project_.clsid, *made));
    if (!made->changed() && made->end != RegistryFreeEnd::AlreadyDeclared) return false;
    refreshFields();
    return true;
}

void MainWindow::tellLoadProblems() {
    // A clean check says nothing: the build's own messages are enough.
    const std::string problems = loadProblems(services_.files, services_.registry,
                                              thisMachineFolders(), addinManifestPath(project_));
    if (!problems.empty()) services_.prompt.tell(problems);
}

void MainWindow::createInstaller() {
    if (picking_) return;  // its button is disabled: a click posted before that
    // The fields may have changed since Build Script checked them.
    if (!passes(BuildCheckRequest::Values::AsTyped, true)) return;
    // One record throughout, whatever runs while a question waits.
    const AddinProject record = project_;
    AddinProject toBuild = record;
    // The project file's command runs only once the user has accepted it.
    if (approveSignCommand(record, projectFilePath(record), services_.signApprovals,
                           services_.prompt) == SignApproval::Declined)
        toBuild.signCommand.clear();
    if (closed()) return;
    LogWindowViewer logWindow(services_.lifetime, hwnd());  // the window it opens outlives this
    WindowNarrator narrator(services_.prompt);
    InstallerBuildContext context = workflow_.installerContext(services_.shell, services_.prompt);
    narrator.bind(context, toBuild, logWindow);
    const InstallerBuildOutcome built = workflow_.createInstaller(toBuild, context);
    if (built.built() || built.editorOpened) saveProjectFile(record);
    if (built.built() && loadsUnregistered(record)) tellLoadProblems();
}

void MainWindow::createMsi() {
    if (picking_ || !services_.msiWriter) return;
    // The package's values too, before its sign command is asked about.
    if (!passes(BuildCheckRequest::Values::AsTyped, false, true)) return;
    AddinProject record = project_;
    AddinProject toBuild = record;
    // Vantrel runs this command itself, whatever it looks like: always asked.
    if (approveSignCommand(record, projectFilePath(record), services_.signApprovals,
                           services_.prompt, SignedFile::Package) == SignApproval::Declined)
        toBuild.signCommand.clear();
    if (closed()) return;
    const MsiBuildOutcome built = workflow_.createMsi(toBuild);
    if (closed()) return;
    services_.prompt.tell(built.message);
    if (built.end != MsiBuildEnd::Built) return;
    // Kept, so that the next version's package replaces this one.
    record.upgradeCode = project_.upgradeCode = built.upgradeCode;
    record.msiVersion = project_.msiVersion = toBuild.productVersion;
    // They are this add-in's, as remembered values are: the next DLL picked
    // starts without them.
    for (std::string AddinProject::*kept :
         {&AddinProject::upgradeCode, &AddinProject::msiVersion}) {
        const AddinField* field = fieldOf(kept);
        if (!field) continue;
        const auto same = [&](const AddinField* f) { return f->text == kept; };
        if (std::none_of(remembered_.set.begin(), remembered_.set.end(), same))
            remembered_.set.push_back(field);
        remembered_.afterwards.*kept = project_.*kept;
    }
    saveProjectFile(record);
}

void MainWindow::openSettings() {
    if (picking_ || closed()) return;  // its button is disabled: a click posted before that
    const auto chosen =
        editPackageSettings(hwnd(), project_, {services_.fileDialog, services_.files});
    if (!chosen || closed()) return;
    takeSheetValues(*chosen, project_);
    refreshFields();
}

void MainWindow::cancel() {
    if (hwnd()) DestroyWindow(hwnd());
}

void MainWindow::showAbout() { AboutBox::show(services_.shell, services_.lifetime, hwnd()); }

}  // namespace vantrel
