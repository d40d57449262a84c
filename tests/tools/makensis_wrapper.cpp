// A Windows makensis.exe for the tests: Wine starts Debian's Linux makensis
// without a waitable process handle, so this program runs it through
// /bin/sh, waits for a marker file holding its exit code, and exits with it.
//
// Linux makensis takes backslashes but not drive letters, so the paths of
// files read at compile time (licence, readme, File) are mapped to the
// prefix's dosdevices folder in a copy of the script beside the original,
// and the log file of /O<path> to its Unix path.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef char* (CDECL* UnixNameFn)(LPCWSTR);

std::string unixPath(const std::string& windowsPath) {
    static UnixNameFn fn = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn) return std::string();
    int n = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(n);
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), n);
    char* result = fn(wide.data());
    if (!result) return std::string();
    std::string s(result);
    HeapFree(GetProcessHeap(), 0, result);
    return s;
}

std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n ? std::string(buffer, n) : path;
}

// Lines whose paths are opened by the compiler itself.
bool readsFilesAtCompileTime(const std::string& line) {
    std::string t = line.substr(line.find_first_not_of(" \t") == std::string::npos
                                    ? line.size() : line.find_first_not_of(" \t"));
    for (const char* prefix : {"!define LIC_FILE", "!define VIEW_DOC", "File ", "LicenseData",
                               "!insertmacro MUI_PAGE_LICENSE", "!include"})
        if (t.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string mapDrives(const std::string& line, const std::string& dosdevices) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (i + 2 < line.size() && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) &&
            line[i + 1] == ':' && line[i + 2] == '\\') {
            out += dosdevices + static_cast<char>(c | 0x20) + ":/";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// /O<logfile>, but not /OUTPUTCHARSET.
bool isLogOption(const std::string& option) {
    if (option.size() < 3 || option[0] != '/' || (option[1] | 0x20) != 'o') return false;
    std::string upper = option;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return upper.rfind("/OUTPUTCHARSET", 0) != 0;
}

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''"; else q += c;
    }
    return q + "'";
}

}  // namespace

int main(int argc, char** argv) {
    // A compiler that hangs, for the tests of the console's time limit: it
    // leaves its process id where the test looks for it, then sleeps.
    if (const char* hang = getenv("VANTREL_TEST_MAKENSIS_HANG")) {
        if (std::FILE* f = std::fopen(hang, "wb")) {
            std::fprintf(f, "%lu", GetCurrentProcessId());
            std::fclose(f);
        }
        Sleep(INFINITE);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: makensis.exe [/OPTION ...] script.nsi\n");
        return 1;
    }
    const std::string script = fullPath(argv[argc - 1]);
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "makensis.exe: cannot open %s\n", script.c_str());
        return 1;
    }
    std::string prefix = getenv("WINEPREFIX") ? getenv("WINEPREFIX") : "";
    if (prefix.empty()) prefix = std::string(getenv("HOME") ? getenv("HOME") : "") + "/.wine";
    const std::string dosdevices = prefix + "/dosdevices/";

    std::ostringstream mapped;
    std::string line;
    while (std::getline(in, line)) {
        mapped << (readsFilesAtCompileTime(line) ? mapDrives(line, dosdevices) : line) << '\n';
    }
    in.close();

    const std::string copy = script + ".wine.nsi";
    const std::string marker = script + ".exitcode";
    const std::string log = script + ".log";
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << mapped.str();
    }
    DeleteFileA(marker.c_str());

    std::string options;
    for (int i = 1; i < argc - 1; ++i) {
        std::string o = argv[i];
        // The log file of /O<path> is opened by Linux makensis itself.
        if (isLogOption(o)) o = "/O" + unixPath(fullPath(o.substr(2)));
        if (!o.empty() && o[0] == '/') o[0] = '-';
        options += " " + shellQuote(o);
    }
    const std::string uMarker = unixPath(fullPath(marker));
    const std::string command =
        "makensis -INPUTCHARSET CP1252" + options + " " + shellQuote(unixPath(copy)) + " > " +
        shellQuote(unixPath(fullPath(log))) + " 2>&1; echo $? > " + shellQuote(uMarker + ".tmp") +
        " && mv " + shellQuote(uMarker + ".tmp") + " " + shellQuote(uMarker);

    std::string cmdline = "Z:\\bin\\sh -c \"" + command + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> buffer(cmdline.begin(), cmdline.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "makensis.exe: cannot start /bin/sh (%lu)\n", GetLastError());
        return 1;
    }
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);

    int code = 1;
    for (int waited = 0; waited < 300000; waited += 50) {
        std::ifstream m(marker);
        if (m && (m >> code)) break;
        Sleep(50);
    }
    DeleteFileA(marker.c_str());
    DeleteFileA(copy.c_str());
    std::ifstream l(log, std::ios::binary);
    if (l) std::printf("%s", std::string(std::istreambuf_iterator<char>(l), {}).c_str());
    return code;
}
