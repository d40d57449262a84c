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
#include "external/ProgramInfo.h"
#include "external/modShell.h"
#include "generators/CodePage.h"
#include "generators/Utf8.h"
#include "generators/modWriteNSIscript.h"
#include "project/FileSystem.h"
#include "registry/CaseFold.h"
#include "registry/RegistryAPI.h"

namespace {

// The system's words for the last failed call; the C library's when the
// failure never reached the system.
std::string systemError() {
    const DWORD error = GetLastError();
    const int cError = errno;
    if (error == 0) return cError ? std::strerror(cError) : vantrel::kMsgUnknownError;
    return vantrel::systemErrorText(error);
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

    const std::string exe = vantrel::programPath();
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
                  << vantrel::kMsgTry << program << vantrel::kMsgForTheOptions << "\n";
        return vantrel::kExitUsage;
    }
    switch (parsed.options.request) {
    case vantrel::ConsoleRequest::Help:
        std::cout << vantrel::helpText(program);
        return vantrel::kExitOk;
    case vantrel::ConsoleRequest::Version: {
        const std::string version = vantrel::programVersion();
        if (version.empty()) {
            std::cerr << program << vantrel::kMsgCannotReadVersion << exe << ": "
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
                                      vantrel::systemAnsiToUtf8,
                                      vantrel::localeCaseRules()};
    const int code = vantrel::runConsole(parsed.options, services);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
