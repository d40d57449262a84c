#include "tests/app/AppTestKit.h"

#include <commctrl.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace vantrel::test {

namespace {

struct FindData {
    std::string title;
    std::string cls;
    HWND found = nullptr;
};

BOOL CALLBACK findProc(HWND hwnd, LPARAM lp) {
    auto* data = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
    char cls[256] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (windowText(hwnd) == data->title && data->cls == cls) {
        data->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::string windowText(HWND hwnd) {
    char buffer[4096] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

RECT placeInParent(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        handlePendingMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

void type(HWND field, const std::string& text) {
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string clipboardText(HWND owner) {
    if (!OpenClipboard(owner)) return "<clipboard not opened>";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::optional<std::string> RecordingFileDialog::openFile(HWND owner,
                                                         const FileDialogSettings& settings) {
    shown.push_back(settings);
    owners.push_back(owner);
    if (replies.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << settings.title;
        return std::nullopt;
    }
    Reply reply = replies.front();
    replies.pop_front();
    if (reply.before) reply.before();
    return reply.path;
}

WindowServices AppServices::services(Registry& registry, Launcher& launcher, FileDialog& fileDialog,
                                     const std::string& exeFolder) {
    WindowServices services{prompt,       files,    registry,  launcher,      shell,
                            fileDialog,   lifetime, exeFolder, *classesWatch, localeCaseRules(),
                            signApprovals};
    services.makeRegistryFree = [&launcher](const RegistryFreeRequest& request) {
        return makeRegistryFree(request, launcher, systemAnsiToUtf8);
    };
    services.msiWriter = &msiWriter;
    return services;
}

// The shell's own layout of a drop.
void dropFiles(HWND window, const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& path : paths) names += path + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void initControls() {
    static bool done = false;
    if (done) return;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    done = true;
}

HWND findOwnWindow(const std::string& title, const std::string& windowClass) {
    FindData data{title, windowClass};
    EnumWindows(findProc, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

WindowWatcher::WindowWatcher(std::string title, std::string windowClass,
                             std::function<void(HWND)> action, DWORD timeoutMs)
    : thread_([this, title, windowClass, action, timeoutMs] {
          const DWORD start = GetTickCount();
          while (!stop_ && GetTickCount() - start < timeoutMs) {
              if (HWND w = findOwnWindow(title, windowClass)) {
                  found_ = true;
                  action(w);
                  break;
              }
              Sleep(50);
          }
          done_ = true;
      }) {}

WindowWatcher::~WindowWatcher() {
    stop_ = true;
    // The watcher may be reading a title of this thread's windows: the
    // messages it sends are answered while it ends.
    while (!done_) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        Sleep(5);
    }
    if (thread_.joinable()) thread_.join();
}

bool useSettings(MainWindow& window, const std::function<void(HWND)>& use, OpenedBy by) {
    WindowWatcher watcher(kSettingsCaption, "#32770", [use](HWND sheet) {
        use(sheet);
        for (int i = 0; i < 200 && IsWindow(sheet); ++i) Sleep(50);
        if (IsWindow(sheet)) {
            ADD_FAILURE() << "the sheet stayed open";
            pressCancel(sheet);
        }
    });
    if (by == OpenedBy::Menu)
        SendMessageA(window.hwnd(), WM_COMMAND, kMenuSettingsId, 0);
    else
        click(window.button(Action::PackageSettings));
    return watcher.found();
}

HWND settingsControl(HWND sheet, SettingsPage page, int id) {
    SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page), 0);
    const auto front = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return GetDlgItem(front, id);
}

void pressOk(HWND sheet) { PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }
void pressCancel(HWND sheet) { PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

HWND focusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

std::vector<std::string> buildsColumn(HWND sheet, int column) {
    HWND list = settingsControl(sheet, SettingsPage::Releases, kIdBuildsList);
    std::vector<std::string> texts;
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        char text[1024] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        texts.push_back(text);
    }
    return texts;
}

void selectBuild(HWND sheet, int row) {
    HWND list = settingsControl(sheet, SettingsPage::Releases, kIdBuildsList);
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

CreationFault* CreationFault::active_ = nullptr;

CreationFault::CreationFault(const char* windowClass, When when)
    : class_(windowClass), when_(when) {
    active_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, &CreationFault::hook, nullptr, GetCurrentThreadId());
}

CreationFault::~CreationFault() {
    UnhookWindowsHookEx(hook_);
    active_ = nullptr;
}

LRESULT CALLBACK CreationFault::hook(int code, WPARAM wp, LPARAM lp) {
    CreationFault* self = active_;
    if (code == HCBT_CREATEWND && self) {
        const auto hwnd = reinterpret_cast<HWND>(wp);
        char name[128] = {};
        GetClassNameA(hwnd, name, sizeof name);
        if (self->class_ == name) {
            self->menu_ = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs->hMenu;
            if (self->when_ == BeforeBinding) return 1;
            self->original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CreationFault::failNcCreate)));
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK CreationFault::failNcCreate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const LRESULT result = CallWindowProcA(active_->original_, hwnd, msg, wp, lp);
    return msg == WM_NCCREATE ? FALSE : result;
}

}  // namespace vantrel::test
