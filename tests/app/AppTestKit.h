// Helpers for driving the real windows in-process: recording fakes for the
// seams a test must control, a watcher for windows shown by modal loops, and
// message pumping with a deadline.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppLifetime.h"
#include "app/FileDialog.h"
#include "app/MainWindow.h"
#include "app/PackageSettings.h"
#include "external/MsiWriter_win.h"
#include "external/CommandApprovals_win.h"
#include "external/Launcher_win.h"
#include "project/FileSystem.h"
#include "registry/RegistryAPI.h"
#include "tests/support/FakeRegistry.h"  // the registry of a few classes
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WinTestKit.h"

namespace vantrel::test {

std::string windowText(HWND hwnd);
// Client-relative rectangle of a child window.
RECT placeInParent(HWND child);
// Pumps this thread's messages until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Clicks a button the way the user does, synchronously.
void click(HWND button);
// Types a text into a field (WM_SETTEXT, as a paste would).
void type(HWND field, const std::string& text);
// The clipboard's text, opened for owner.
std::string clipboardText(HWND owner);
// Posts a WM_DROPFILES as the shell does: an HDROP holding ANSI paths.
void dropFiles(HWND window, const std::vector<std::string>& paths);

// Answers each file dialog from a queue and records its settings. An
// optional action runs before the answer is given.
class RecordingFileDialog : public FileDialog {
public:
    struct Reply {
        std::optional<std::string> path;
        std::function<void()> before;
    };
    std::optional<std::string> openFile(HWND owner, const FileDialogSettings& settings) override;
    std::deque<Reply> replies;
    std::vector<FileDialogSettings> shown;
    std::vector<HWND> owners;
};

// Everything a main window needs, real where a test can use the real one.
struct AppServices {
    ScriptedPrompt prompt;
    StdFileSystem files;
    WinRegistry winRegistry;
    WinLauncher winLauncher;
    RecordingShell shell;
    RecordingFileDialog dialog;
    bool ended = false;
    AppLifetime lifetime{[this] { ended = true; }};
    std::unique_ptr<RegistryWatch> classesWatch = makeClassesWatch();
    RegistryCommandApprovals signApprovals;  // the real ones, in the prefix's HKCU
    SystemMsiWriter msiWriter;               // msi.dll and cabinet.dll

    // exeFolder: where the window looks for template files.
    WindowServices services(Registry& registry, Launcher& launcher, FileDialog& fileDialog,
                            const std::string& exeFolder);
    WindowServices services(const std::string& exeFolder) {
        return services(winRegistry, winLauncher, dialog, exeFolder);
    }
};

// Calls InitCommonControlsEx once.
void initControls();

// Watches, on a thread of its own, for a top-level window of this process
// with the given title and class, and runs the action on it there.
class WindowWatcher {
public:
    WindowWatcher(std::string title, std::string windowClass, std::function<void(HWND)> action,
                  DWORD timeoutMs = 30000);
    ~WindowWatcher();
    bool found() const { return found_; }

private:
    std::atomic<bool> found_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Finds a visible top-level window of this process by title and class.
HWND findOwnWindow(const std::string& title, const std::string& windowClass);

// While it lives, the creation of windows of this class on this thread
// fails: refused before the window exists (a CBT hook's veto), or, after
// binding, at WM_NCCREATE, once the window procedure has seen it.
class CreationFault {
public:
    enum When { BeforeBinding, AfterBinding };
    CreationFault(const char* windowClass, When when);
    ~CreationFault();
    CreationFault(const CreationFault&) = delete;
    CreationFault& operator=(const CreationFault&) = delete;
    // The menu the failed window was to have.
    HMENU menu() const { return menu_; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK failNcCreate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static CreationFault* active_;
    std::string class_;
    When when_;
    HHOOK hook_ = nullptr;
    WNDPROC original_ = nullptr;
    HMENU menu_ = nullptr;
};

// Package Settings, opened from the window's button (or its menu): `use`
// runs on the sheet from another thread while the sheet's modal loop runs
// here, and ends it; a sheet it leaves open is cancelled after a while.
// False when no sheet was shown.
enum class OpenedBy { Button, Menu };
bool useSettings(MainWindow& window, const std::function<void(HWND sheet)>& use,
                 OpenedBy by = OpenedBy::Button);
// A page's control, with the page brought to the front first.
HWND settingsControl(HWND sheet, SettingsPage page, int id);
// OK or Cancel, as the buttons do.
void pressOk(HWND sheet);
void pressCancel(HWND sheet);
// The control of another thread that has the keyboard focus.
HWND focusOf(HWND window);
// The further builds' list: its rows' texts in one column, and choosing a row.
std::vector<std::string> buildsColumn(HWND sheet, int column);
void selectBuild(HWND sheet, int row);

}  // namespace vantrel::test
