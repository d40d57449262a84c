// Windows test helpers: reading back and removing what the tests put into
// the registry, the NSIS entry the tests point at their own makensis.exe,
// and a shell that records what it was asked to open.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "seams/Launcher.h"

namespace vantrel::test {

// Appends every key below `key` as "sub\key" and every value as
// "sub\key|name=data" ("@" names the default value; non-text data shows its type).
inline void listKey(HKEY key, const std::string& prefix, std::vector<std::string>& out) {
    char name[512];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        std::string value;
        if (type == REG_SZ) {
            value.assign(reinterpret_cast<const char*>(data), dataLength);
            while (!value.empty() && value.back() == '\0') value.pop_back();
        } else {
            value = "<type " + std::to_string(type) + ">";
        }
        out.push_back(prefix + "|" + (nameLength ? std::string(name, nameLength) : "@") + "=" +
                      value);
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const std::string sub(name, nameLength);
        const std::string path = prefix.empty() ? sub : prefix + "\\" + sub;
        out.push_back(path);
        HKEY child;
        if (RegOpenKeyExA(key, sub.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            listKey(child, path, out);
            RegCloseKey(child);
        }
    }
}

// The sorted contents of root\path, or nothing when the key is absent.
inline std::vector<std::string> listTree(HKEY root, const std::string& path) {
    std::vector<std::string> out;
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    listKey(key, "", out);
    RegCloseKey(key);
    std::sort(out.begin(), out.end());
    return out;
}

// view: 0 for the test's own, or KEY_WOW64_32KEY / KEY_WOW64_64KEY.
inline bool keyExists(HKEY root, const std::string& path, REGSAM view = 0) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline void deleteTree(HKEY root, const std::string& path) {
    RegDeleteTreeA(root, path.c_str());
    RegDeleteKeyA(root, path.c_str());
}

// HKLM\SOFTWARE\NSIS as one test wants it, in the 32-bit view where NSIS's
// own 32-bit installer writes it; the earlier state comes back when the
// object goes.
class NsisEntry {
public:
    NsisEntry() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) ==
            ERROR_SUCCESS) {
            char buffer[1024];
            DWORD size = sizeof buffer - 1, type = 0;
            had_ = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                    &size) == ERROR_SUCCESS &&
                   type == REG_SZ;
            if (had_) saved_.assign(buffer, size && buffer[size - 1] == '\0' ? size - 1 : size);
            RegCloseKey(key);
        }
    }
    ~NsisEntry() {
        if (had_)
            set(saved_);
        else
            remove();
    }
    NsisEntry(const NsisEntry&) = delete;
    NsisEntry& operator=(const NsisEntry&) = delete;

    static bool set(const std::string& folder) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        const LONG r =
            RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }
    static void remove() { RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, 0); }

private:
    static constexpr const char* kKey = "SOFTWARE\\NSIS";
    bool had_ = false;
    std::string saved_;
};

// There is no editor for scripts here: what would be opened is recorded.
class RecordingShell : public Shell {
public:
    bool open(const std::string& file) override {
        opened.push_back(file);
        return true;
    }
    std::vector<std::string> opened;
};

// Starts a command line the way a user's double-click would: the process to
// wait on (its thread handle is closed) and its id, or false.
inline bool startProcess(const std::string& commandLine, HANDLE& process, DWORD& id) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    id = info.dwProcessId;
    return true;
}

// Wine's own processes, started on demand by the first program that needs
// them (services.exe for a signature check, say) and running on for the
// prefix: never a program's hand-over.
inline bool systemService(const char* exe) {
    static const char* const names[] = {"services.exe", "winedevice.exe", "plugplay.exe",
                                        "svchost.exe",  "rpcss.exe",      "explorer.exe",
                                        "conhost.exe",  "winedbg.exe"};
    for (const char* name : names)
        if (lstrcmpiA(exe, name) == 0) return true;
    return false;
}

// The one process that `parent` handed over to (an uninstaller runs on from
// a copy of itself), opened to be waited on and ended; nullptr unless there
// is exactly one. id becomes its id.
inline HANDLE openOnlyChild(DWORD parent, DWORD& id) {
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && !systemService(entry.szExeFile))
            children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    if (children.size() != 1) return nullptr;
    id = children[0];
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, id);
}

inline std::string environment(const char* name) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return std::string(buffer, n < sizeof buffer ? n : 0);
}

inline std::string registryText(HKEY root, const std::string& key, const char* name) {
    char buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return std::string();
    return buffer;
}

// Runs a command line to its end and gives its exit code. An uninstaller
// runs on from a copy of itself: that copy is followed, and its exit code
// counts. Whatever still runs after a minute (a question a silent run
// should not ask) is ended with 99.
inline DWORD runToTheEnd(const std::string& commandLine) {
    HANDLE running = nullptr;
    DWORD id = 0;
    if (!startProcess(commandLine, running, id)) return 98;
    DWORD exitCode = 99;
    while (running) {
        if (WaitForSingleObject(running, 60000) == WAIT_TIMEOUT) {
            char image[MAX_PATH] = "";
            DWORD size = MAX_PATH;
            QueryFullProcessImageNameA(running, 0, image, &size);
            std::fprintf(stderr, "still running after a minute, ended: %s (from %s)\n", image,
                         commandLine.c_str());
            TerminateProcess(running, 99);
            WaitForSingleObject(running, 10000);
        }
        GetExitCodeProcess(running, &exitCode);
        CloseHandle(running);
        running = openOnlyChild(id, id);
    }
    return exitCode;
}

// True once `done` is; false when it still is not after `ms`. An
// uninstaller started from its folder goes on from a copy in TEMP, so its
// work may still be under way when the one that was started returns.
inline bool waitUntil(const std::function<bool()>& done, DWORD ms = 30000) {
    for (DWORD waited = 0; !done(); waited += 100) {
        if (waited >= ms) return false;
        Sleep(100);
    }
    return true;
}

// The folder and the uninstall entry both gone, waited for as above.
inline bool uninstalled(const std::string& folder, HKEY root, const std::string& uninstallKey) {
    return waitUntil([&] {
        return GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
               !keyExists(root, uninstallKey);
    });
}

inline std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace vantrel::test
