#include "external/modShell.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Owns a kernel handle; move-only so it is closed exactly once.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() { if (h_) CloseHandle(h_); }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) { if (h_) CloseHandle(h_); h_ = std::exchange(other.h_, nullptr); }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
private:
    HANDLE h_;
};

// Starts the command line; fills the process handle and id on success.
bool startProcess(const std::string& commandLine, int windowStyle, Handle& process,
                  DWORD& processId) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(windowStyle);
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line buffer.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    Handle thread(pi.hThread);
    process = Handle(pi.hProcess);
    processId = pi.dwProcessId;
    return true;
}

void pumpWithoutInput() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0,
                        PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string folderFrom(UINT (WINAPI *query)(LPSTR, UINT)) {
    char buffer[MAX_PATH + 1] = {};
    UINT n = query(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::string();
    std::string folder(buffer, n);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

}  // namespace

namespace modShell {

bool shellOpen(const char* file, const char* verb, const char* parameters, const char* folder,
               int showCommand) {
    HINSTANCE result = ShellExecuteA(nullptr, verb, file, parameters, folder, showCommand);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace modShell

unsigned long WinLauncher::runProgram(const std::string& commandLine, int windowStyle) {
    Handle process;
    DWORD id = 0;
    if (!startProcess(commandLine, windowStyle, process, id)) return 0;
    return id;
}

bool WinLauncher::runAndWait(const std::string& commandLine, int windowStyle,
                             unsigned long& exitCode) {
    Handle process;
    DWORD id = 0;
    if (!startProcess(commandLine, windowStyle, process, id)) return false;
    HANDLE h = process.get();
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_FAILED) return false;
        pumpWithoutInput();
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(h, &code)) return false;
    exitCode = code;
    return true;
}

std::string WinLauncher::folder(ToolFolder which) {
    switch (which) {
    case ToolFolder::System:
        break;
    case ToolFolder::SysWow64: {
        // 32-bit Windows has no WOW64 folder: its system folder is the 32-bit one.
        const std::string wow64 = folderFrom(GetSystemWow64DirectoryA);
        if (!wow64.empty()) return wow64;
        break;
    }
    case ToolFolder::Sysnative:
        // Seen only by 32-bit programs on 64-bit Windows: the real system folder.
        return folderFrom(GetWindowsDirectoryA) + "\\Sysnative";
    case ToolFolder::Windows:
        return folderFrom(GetWindowsDirectoryA);
    }
    return folderFrom(GetSystemDirectoryA);
}

Platform WinLauncher::platform() {
    const Bits program = sizeof(void*) == 8 ? Bits::X64 : Bits::X86;
    BOOL wow64 = FALSE;
    if (program == Bits::X86 && !IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
    return Platform{program, program == Bits::X64 || wow64 ? Bits::X64 : Bits::X86};
}

bool WinShell::open(const std::string& file) {
    return modShell::shellOpen(file.c_str(), "Open", nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace vantrel
