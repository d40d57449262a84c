// The console program's start: the command line in the ANSI code page, the
// real services, and nothing on screen but standard output and error.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "common/Text.h"
#include "console/CheckCommand.h"
#include "console/CheckMain_win.h"
#include "console/ConsoleOptions.h"
#include "console/ConsoleRun.h"
#include "console/ConsoleWait.h"
#include "external/MsiWriter_win.h"
#include "external/ProgramInfo.h"
#include "external/Launcher_win.h"
#include "generators/CodePage.h"
#include "seams/AnsiText.h"
#include "generators/NsiScriptWriter.h"
#include "project/FileSystem.h"
#include "registry/CaseFold.h"
#include "registry/RegistryAPI.h"
#include "common/Sentence.h"

namespace {

// The system's words for the last failed call; the C library's when the
// failure never reached the system.
std::string systemError() {
    const DWORD error = GetLastError();
    const int cError = errno;
    if (error == 0) return cError ? std::strerror(cError) : vantrel::kMsgUnknownError;
    return vantrel::systemErrorText(error);
}

// The first argument that the ANSI code page cannot hold as typed: argv has
// '?' where the console's UTF-16 had a character it lacks. -1 for none.
int argumentOutsideCodePage() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return -1;
    int found = -1;
    for (int i = 1; i < count && found < 0; ++i) {
        BOOL lost = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, nullptr, 0, nullptr, &lost);
        if (lost) found = i - 1;
    }
    LocalFree(wide);
    return found;
}

vantrel::ConsoleWait* currentWait = nullptr;

// Ctrl-C, Ctrl-Break and a closed console end the tool being waited for, and
// the program ends with that tool's failure. Outside a wait the system's own
// handling ends the program at once (its files are written whole or not at all).
BOOL WINAPI onConsoleControl(DWORD event) {
    if (!currentWait || !currentWait->interrupt()) return FALSE;
    // A closed console ends the process when this returns: not before the
    // tool is gone.
    currentWait->waitForEnd(std::chrono::milliseconds(event == CTRL_CLOSE_EVENT ? 4500 : 0));
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    // No system box either, for a drive without a disk or a DLL that will not load.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    const std::string exe = vantrel::programPath();
    std::string program = vantrel::splitPath(exe).file;
    if (program.size() > 4 && vantrel::endsWithNoCase(program, ".exe"))
        program.resize(program.size() - 4);
    // The template files are looked for beside the program.
    const std::string folder = vantrel::programFolder();

    const std::vector<std::string> args(argv + 1, argv + argc);
    const vantrel::ParsedCommandLine parsed = vantrel::parseCommandLine(args, vantrel::fullPath);
    if (parsed.options.request == vantrel::ConsoleRequest::Run && vantrel::isCheckMain(args))
        return vantrel::runCheckMain(program, args);
    if (!parsed.ok) {
        std::cerr << program << ": " << parsed.error << "\n"
                  << vantrel::usageLine(program) << "\n"
                  << vantrel::fill(vantrel::kMsgTry, {{"program", program}}) << "\n";
        return vantrel::kExitUsage;
    }
    switch (parsed.options.request) {
    case vantrel::ConsoleRequest::Help:
        std::cout << vantrel::helpText(program) << vantrel::kCheckHelp;
        return vantrel::kExitOk;
    case vantrel::ConsoleRequest::Version: {
        const std::string version = vantrel::programVersion();
        if (version.empty()) {
            std::cerr << vantrel::fill(
                             vantrel::kMsgCannotReadVersion,
                             {{"program", program}, {"path", exe}, {"reason", systemError()}})
                      << "\n";
            return vantrel::kExitFile;
        }
        std::cout << program << " " << version << "\n";
        return vantrel::kExitOk;
    }
    case vantrel::ConsoleRequest::Run: break;
    }
    // Refused as the window's build check refuses it, before anything is done.
    const int lost = argumentOutsideCodePage();
    if (lost >= 0) {
        std::cerr << vantrel::optionOfArgument(args, static_cast<std::size_t>(lost)) << ": "
                  << vantrel::kMsgOutsideCodePage << "\n";
        return vantrel::kExitBuildCheck;
    }

    vantrel::StdFileSystem files;
    vantrel::WinRegistry registry;
    vantrel::WinLauncher launcher;
    vantrel::ConsoleWait wait(std::cout, parsed.options.timeoutSeconds);
    launcher.setWaitUi(&wait);
    currentWait = &wait;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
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
                                      vantrel::systemAnsiText(),
                                      vantrel::localeCaseRules(),
                                      parsed.options.timeoutSeconds};
    services.makeRegistryFree = [&](const vantrel::RegistryFreeRequest& request) {
        return vantrel::makeRegistryFree(request, launcher, vantrel::systemAnsiToUtf8);
    };
    char systemFolder[MAX_PATH] = "";
    const UINT systemLength = GetSystemDirectoryA(systemFolder, MAX_PATH);
    if (systemLength && systemLength < MAX_PATH) services.machineFiles.systemFolder = systemFolder;
    vantrel::SystemMsiWriter msiWriter;
    services.msiWriter = &msiWriter;
    const int code = vantrel::runConsole(parsed.options, services);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
