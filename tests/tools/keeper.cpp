// Keeps Wine's desktop process alive between GUI tests: a message-only
// window that waits until the Wine server ends it. Its argument names a
// file that it creates once it is running.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "VantrelTestKeeper";
    RegisterClassA(&wc);
    CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                    nullptr);
    // A real top-level window keeps explorer.exe (the desktop) running.
    CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "keeper", WS_POPUP, -100, -100, 1, 1,
                    nullptr, nullptr, instance, nullptr);
    // Tells the test script that the desktop and Wine's services are up.
    if (commandLine && *commandLine) {
        HANDLE ready = CreateFileA(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
