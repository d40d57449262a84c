// Program start: wire the real services into the main window and run its
// messages until the last window is gone.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppLifetime.h"
#include "app/FileDialog.h"
#include "app/WaitWindow.h"
#include "app/WinPrompt.h"
#include "app/MainWindow.h"
#include "external/MsiWriter_win.h"
#include "external/ProgramInfo.h"
#include "external/CommandApprovals_win.h"
#include "external/Launcher_win.h"
#include "project/FileSystem.h"
#include "registry/CaseFold.h"
#include "registry/RegistryAPI.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    vantrel::WinPrompt prompt;
    vantrel::StdFileSystem files;
    vantrel::WinRegistry registry;
    vantrel::WinLauncher launcher;
    vantrel::AppLifetime lifetime;
    vantrel::WaitWindowUi waitWindow(lifetime);
    launcher.setWaitUi(&waitWindow);
    vantrel::WinShell shell;
    vantrel::WinFileDialog fileDialog;
    const auto classesWatch = vantrel::makeClassesWatch();
    vantrel::RegistryCommandApprovals signApprovals;

    // The template files are looked for beside the program.
    const std::string folder = vantrel::programFolder();

    // A DLL handed over by Explorer ("Open with", "Send to", a drop on the
    // icon) or a build script, split by the C runtime in the ANSI code page.
    std::vector<std::string> handedOver;
    for (int i = 1; i < __argc; ++i) handedOver.push_back(__argv[i]);

    vantrel::SystemMsiWriter msiWriter;
    vantrel::MainWindow* window = vantrel::MainWindow::create(
        {prompt, files, registry, launcher, shell, fileDialog, lifetime, folder, *classesWatch,
         vantrel::localeCaseRules(), signApprovals,
         [&](const vantrel::RegistryFreeRequest& request) {
             return vantrel::makeRegistryFree(request, launcher, vantrel::systemAnsiToUtf8);
         },
         &msiWriter},
        handedOver);
    if (!window) return 1;
    prompt.setOwner(window->hwnd());
    waitWindow.setOwner(window->hwnd());
    ShowWindow(window->hwnd(), show);
    UpdateWindow(window->hwnd());
    return vantrel::runMessageLoop();
}
