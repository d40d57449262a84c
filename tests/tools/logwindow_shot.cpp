// Opens the real log window with a failing makensis log, for the README's
// screenshot (scripts/run.sh). Usage: logwindow_shot.exe <log file>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/AppLifetime.h"
#include "app/LogWindow.h"
#include "external/CompilerLog.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string log = vantrel::compilerLogText(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    if (log.empty()) return 1;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    vantrel::AppLifetime lifetime;
    vantrel::LogWindowViewer window(lifetime, nullptr);
    window.show("InstWidget.log - makensis log", log, vantrel::firstCompilerError(log).line);
    MSG msg;
    while (vantrel::LogWindow::current() && GetMessageA(&msg, nullptr, 0, 0) > 0)
        vantrel::dispatchMessage(msg);
    return 0;
}
