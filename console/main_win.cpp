// The console program's start: the command line in the ANSI code page, the
// real services, and nothing on screen but standard output and error.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "console/ConsoleOptions.h"
#include "console/ConsoleRun.h"
#include "external/modShell.h"
#include "generators/CodePage.h"
#include "generators/Utf8.h"
#include "generators/modWriteNSIscript.h"
#include "project/FileSystem.h"
#include "registry/RegistryAPI.h"

namespace {

std::string exePath() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

// The program's own VERSIONINFO, as the About box shows it.
std::string fileVersion(const std::string& path) {
    DWORD handle = 0;
    const DWORD n = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (!n) return std::string();
    std::string block(n, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, n, &block[0]) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) ||
        !fixed || length < sizeof *fixed)
        return std::string();
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS));
}

// The system's words for the last failed call; the C library's when the
// failure never reached the system.
std::string systemError() {
    const DWORD error = GetLastError();
    const int cError = errno;
    if (error == 0) return cError ? std::strerror(cError) : "unknown error";
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' '))
        message.pop_back();
    return message;
}

std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n && n < sizeof buffer ? std::string(buffer, n) : path;
}

}  // namespace

int main(int argc, char** argv) {
    // No system box either, for a drive without a disk or a DLL that will not load.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    const std::string exe = exePath();
    const vantrel::SplitPath parts = vantrel::splitPath(exe);
    std::string program = parts.file;
    if (program.size() > 4 && lstrcmpiA(program.c_str() + program.size() - 4, ".exe") == 0)
        program.resize(program.size() - 4);
    // The template files are looked for beside the program.
    std::string folder = parts.folder;
    if (!folder.empty()) folder.pop_back();

    const vantrel::ParsedCommandLine parsed =
        vantrel::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), fullPath);
    if (!parsed.ok) {
        std::cerr << program << ": " << parsed.error << "\n"
                  << vantrel::usageLine(program) << "\n"
                  << "Try " << program << " --help for the options.\n";
        return vantrel::kExitUsage;
    }
    switch (parsed.options.request) {
    case vantrel::ConsoleRequest::Help:
        std::cout << vantrel::helpText(program);
        return vantrel::kExitOk;
    case vantrel::ConsoleRequest::Version: {
        const std::string version = fileVersion(exe);
        if (version.empty()) {
            std::cerr << program << ": cannot read the version of " << exe << ": "
                      << systemError() << "\n";
            return vantrel::kExitFile;
        }
        std::cout << program << " " << version << "\n";
        return vantrel::kExitOk;
    }
    case vantrel::ConsoleRequest::Run:
        break;
    }

    vantrel::StdFileSystem files;
    vantrel::WinRegistry registry;
    vantrel::WinLauncher launcher;
    vantrel::ConsoleServices services{files,
                                      registry,
                                      launcher,
                                      std::cout,
                                      std::cerr,
                                      program,
                                      folder,
                                      vantrel::systemCodePage(),
                                      vantrel::defaultNsiTemplate,
                                      systemError,
                                      vantrel::defaultNetNsiTemplate,
                                      vantrel::systemAnsiToUtf8};
    const int code = vantrel::runConsole(parsed.options, services);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
