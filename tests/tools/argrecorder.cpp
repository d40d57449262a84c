// Test program: writes its command line, current folder and show command to
// the file named by its first argument, then exits with the code given by
// a "/exit:N" argument (0 by default), after "/sleep:MS" milliseconds if given.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
    int code = 0;
    DWORD sleep = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "/exit:", 6) == 0) code = std::atoi(argv[i] + 6);
        if (std::strncmp(argv[i], "/sleep:", 7) == 0)
            sleep = std::strtoul(argv[i] + 7, nullptr, 10);
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 101;
    std::fprintf(f, "cmdline=%s\r\ncwd=%s\r\nshow=%d\r\n", GetCommandLineA(), cwd, show);
    for (int i = 0; i < argc; ++i) std::fprintf(f, "arg%d=%s\r\n", i, argv[i]);
    std::fclose(f);
    Sleep(sleep);
    return code;
}
