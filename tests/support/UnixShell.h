// Linux programs from a Windows test program under Wine. Wine starts a
// Linux program without a waitable process handle, so the command runs in
// /bin/sh from a script file, and the script writes its exit code to a
// marker file last, which is waited for.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace vantrel::test {

// The Unix path of a Windows path (Wine's own mapping), or "" outside Wine.
inline std::string unixPath(const std::string& windowsPath) {
    typedef char*(CDECL * UnixNameFn)(LPCWSTR);
    static UnixNameFn fn = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn) return std::string();
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(windowsPath.c_str(), sizeof full, full, nullptr);
    const std::string path =
        length && length < sizeof full ? std::string(full, length) : windowsPath;
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(n);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    char* result = fn(wide.data());
    if (!result) return std::string();
    std::string s(result);
    HeapFree(GetProcessHeap(), 0, result);
    return s;
}

// The Windows path of a Unix path: /tmp/x is Z:\tmp\x.
inline std::string dosPath(const std::string& unix) {
    typedef WCHAR*(CDECL * DosNameFn)(LPCSTR);
    static DosNameFn fn = reinterpret_cast<DosNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!fn) return std::string();
    WCHAR* wide = fn(unix.c_str());
    if (!wide) return std::string();
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, wide, -1, &s[0], n, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return s;
}

// A word for /bin/sh, taken literally.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs the shell command and gives its exit code; -1 when /bin/sh did not
// start, -2 when no exit code came within the time allowed.
inline int runShell(const std::string& command, DWORD timeoutMs = 300000) {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    char script[MAX_PATH] = {};
    if (!GetTempFileNameA(folder, "sh", 0, script)) return -1;
    const std::string marker = std::string(script) + ".exitcode";
    const std::string uMarker = unixPath(marker);
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << "(\n"
            << command << "\n)\necho $? > " << shellQuote(uMarker + ".tmp") << " && mv "
            << shellQuote(uMarker + ".tmp") << " " << shellQuote(uMarker) << "\n";
    }
    std::string cmdline = "Z:\\bin\\sh \"" + unixPath(script) + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> buffer(cmdline.begin(), cmdline.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        DeleteFileA(script);
        return -1;
    }
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    int code = -2;
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        std::ifstream m(marker);
        if (m && (m >> code)) break;
        Sleep(20);
    }
    DeleteFileA(marker.c_str());
    DeleteFileA(script);
    return code;
}

// A self-signed certificate and its key for the tests' signer, made by openssl.
inline bool makeTestCertificate(const std::string& cert, const std::string& key) {
    return runShell(
               "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=VantrelTest"
               " -keyout " +
               shellQuote(unixPath(key)) + " -out " + shellQuote(unixPath(cert)) +
               " >/dev/null 2>&1") == 0;
}

}  // namespace vantrel::test
