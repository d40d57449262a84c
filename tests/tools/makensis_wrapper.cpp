// A Windows makensis.exe for the tests: Wine starts Debian's Linux makensis
// without a waitable process handle, so this program runs it through
// /bin/sh, waits for its exit code, and exits with it. /VERSION and the /X
// options are passed on (Linux makensis takes -VERSION and -X).
//
// VANTREL_TEST_MAKENSIS_WRITE_AND_SIGN=<installer> makes it a stand-in that
// writes that installer and signs it in a process tree of its own.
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

#include "tests/support/UnixShell.h"

namespace {

using vantrel::test::dosPath;
using vantrel::test::runShell;
using vantrel::test::shellQuote;
using vantrel::test::unixPath;

std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n ? std::string(buffer, n) : path;
}

// Lines whose paths are opened by the compiler itself.
bool readsFilesAtCompileTime(const std::string& line) {
    std::string t = line.substr(line.find_first_not_of(" \t") == std::string::npos
                                    ? line.size()
                                    : line.find_first_not_of(" \t"));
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

// The command of /X!finalize or /X!uninstfinalize, its directive ("/X!finalize ")
// and where its closing quote is; empty when the option is no such.
struct Finalize {
    std::string directive, command;
    std::size_t close = 0;
};

Finalize parseFinalize(const std::string& option) {
    Finalize f;
    for (const char* d : {"/X!finalize ", "/X!uninstfinalize "})
        if (option.rfind(d, 0) == 0) f.directive = d;
    if (f.directive.empty()) return f;
    const std::size_t open = f.directive.size();
    if (open >= option.size()) return Finalize();
    f.close = option.find(option[open], open + 1);
    if (f.close == std::string::npos) return Finalize();
    f.command = option.substr(open + 1, f.close - open - 1);
    return f;
}

// /X!finalize and /X!uninstfinalize: Linux makensis would run the command
// in /bin/sh, where NSIS on Windows runs it in cmd.exe. makensis writes the
// command, read as it reads every line, to a file (!appendfile), and runs
// this program again under Wine to run it there.
// Gives the options to pass on: the option itself when it is no such.
std::vector<std::string> finalizeOptions(const std::string& option, const std::string& script) {
    const Finalize f = parseFinalize(option);
    if (f.directive.empty()) return {option};
    const std::string file = script + "." + f.directive.substr(3, f.directive.size() - 4) + ".cmd";
    DeleteFileA(file.c_str());
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    const char* loader = getenv("WINELOADER");
    const std::string runner = std::string(loader && *loader ? loader : "wine") + " " +
                               unixPath(self) + " /RUNCOMMAND " + unixPath(file) + " \"%1\"";
    const std::size_t open = f.directive.size();
    return {"/X!appendfile \"" + unixPath(file) + "\" " + option.substr(open, f.close - open + 1),
            f.directive + "'" + runner + "'" + option.substr(f.close + 1)};
}

// The command with %1 replaced by the file to sign, in cmd.exe as NSIS on
// Windows runs it, as a child of this program; its exit code.
int runInCmd(std::string command, const std::string& path) {
    for (std::size_t at = command.find("%1"); at != std::string::npos;
         at = command.find("%1", at + path.size()))
        command.replace(at, 2, path);
    std::string cmdline = "cmd.exe /s /c \"" + command + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> buffer(cmdline.begin(), cmdline.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return 1;
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// The runner: the command of the file for the Windows path of the file to sign.
int runCommand(const std::string& commandFile, const std::string& target) {
    std::ifstream in(commandFile, std::ios::binary);
    std::string command((std::istreambuf_iterator<char>(in)), {});
    return runInCmd(command,
                    !target.empty() && target[0] == '/' ? dosPath(target) : fullPath(target));
}

// A makensis that only writes an installer (a copy of this program) and runs
// the sign command on it, in its own process tree, as makensis on Windows
// does: for the tests of what a sign command leaves, and of a run that ends
// while it still runs.
int writeAndSign(const std::string& installer, int argc, char** argv) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    if (!CopyFileA(self, installer.c_str(), FALSE)) return 1;
    for (int i = 1; i < argc; ++i) {
        Finalize f = parseFinalize(argv[i]);
        if (f.directive != "/X!finalize ") continue;
        // What makensis makes of the command's dollars.
        for (std::size_t at = f.command.find("${U+24}"); at != std::string::npos;
             at = f.command.find("${U+24}", at + 1))
            f.command.replace(at, 7, "$");
        const int code = runInCmd(f.command, installer);
        if (code != 0) {
            std::printf("Finalize command returned %d, aborting\n", code);
            return 1;
        }
    }
    return 0;
}

// makensis /VERSION; VANTREL_TEST_MAKENSIS_VERSION stands for an older NSIS.
int printVersion() {
    const char* fake = getenv("VANTREL_TEST_MAKENSIS_VERSION");
    if (fake && *fake) {
        std::printf("%s", fake);
        return 0;
    }
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    char out[MAX_PATH] = {};
    if (!GetTempFileNameA(folder, "nv", 0, out)) return 1;
    const int code = runShell("makensis -VERSION > " + shellQuote(unixPath(out)));
    std::ifstream version(out, std::ios::binary);
    std::printf("%s", std::string(std::istreambuf_iterator<char>(version), {}).c_str());
    version.close();
    DeleteFileA(out);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "/RUNCOMMAND") return runCommand(argv[2], argv[3]);
    for (int i = 1; i < argc; ++i)
        if (lstrcmpiA(argv[i], "/VERSION") == 0) return printVersion();
    if (const char* installer = getenv("VANTREL_TEST_MAKENSIS_WRITE_AND_SIGN"))
        return writeAndSign(installer, argc, argv);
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
    const std::string log = script + ".log";
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << mapped.str();
    }
    std::string options;
    for (int i = 1; i < argc - 1; ++i) {
        std::string o = argv[i];
        // The log file of /O<path> is opened by Linux makensis itself.
        if (isLogOption(o)) o = "/O" + unixPath(fullPath(o.substr(2)));
        for (std::string passed : finalizeOptions(o, script)) {
            if (!passed.empty() && passed[0] == '/') passed[0] = '-';
            options += " " + shellQuote(passed);
        }
    }
    const int code =
        runShell("makensis -INPUTCHARSET CP1252" + options + " " + shellQuote(unixPath(copy)) +
                 " > " + shellQuote(unixPath(log)) + " 2>&1");
    DeleteFileA(copy.c_str());
    DeleteFileA((script + ".finalize.cmd").c_str());
    DeleteFileA((script + ".uninstfinalize.cmd").c_str());
    std::ifstream l(log, std::ios::binary);
    if (l) std::printf("%s", std::string(std::istreambuf_iterator<char>(l), {}).c_str());
    return code;
}
