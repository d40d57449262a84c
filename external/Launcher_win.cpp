#include "external/Launcher_win.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "common/Handles_win.h"
#include "common/Paths.h"
#include "project/FileSystem.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

// A command line is a program, quoted or not, and its parameters.
struct SplitCommand {
    std::string program;
    std::string parameters;
};

SplitCommand splitCommand(const std::string& commandLine) {
    SplitCommand split;
    std::string::size_type end;
    if (!commandLine.empty() && commandLine[0] == '"') {
        end = commandLine.find('"', 1);
        split.program = commandLine.substr(1, end == std::string::npos ? end : end - 1);
        end = end == std::string::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find(' ');
        split.program = commandLine.substr(0, end);
        if (end == std::string::npos) end = commandLine.size();
    }
    const std::string::size_type from = commandLine.find_first_not_of(' ', end);
    if (from != std::string::npos) split.parameters = commandLine.substr(from);
    return split;
}

// One sentence with one full stop, to stand after "could not be started: ".
std::string systemMessage(DWORD error) {
    std::string message = systemErrorText(error);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = fill(kMsgErrorNumber, {{"number", std::to_string(error)}});
    return message + ".";
}

// Whether this program already runs with administrator rights.
bool elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const OwnedKernelHandle owned(token);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

// ERROR_ELEVATION_REQUIRED, which mingw-w64's headers lack: CreateProcess's
// answer for a program whose manifest asks for administrator rights.
constexpr DWORD kElevationRequired = 740;

// The one sign of an elevation prompt the user declined.
bool declinedElevation(DWORD error) { return error == ERROR_CANCELLED; }

// A job that ends every process in it when its last handle is closed: a
// program the run waits for, and whatever that program starts in turn (the
// sign command that makensis runs), end with the wait, however it ends.
OwnedKernelHandle makeRunJob() {
    OwnedKernelHandle job(CreateJobObjectA(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
        return OwnedKernelHandle();
    return job;
}

// Ending a job's processes takes a moment: the caller cleans up after them
// only once none is left to write.
void waitUntilEmpty(HANDLE job) {
    for (int i = 0; i < 50; ++i) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr) ||
            accounting.ActiveProcesses == 0)
            return;
        Sleep(100);
    }
}

bool notStarted(LaunchOutcome& outcome, DWORD error) {
    outcome.problem =
        declinedElevation(error) ? LaunchProblem::Declined : LaunchProblem::NotStarted;
    outcome.systemText = systemMessage(error);
    return false;
}

// A working folder that is missing, or no folder, refuses the start before
// anything runs, so that the caller can say which of the two was wrong.
bool folderRefused(const std::string& folder, LaunchOutcome& outcome) {
    if (folder.empty()) return false;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    outcome.problem = LaunchProblem::FolderRefused;
    outcome.systemText = systemMessage(error);
    return true;
}

const char* folderOrNull(const std::string& folder) {
    return folder.empty() ? nullptr : folder.c_str();
}

// Starts the command line through the shell, so that a program whose
// manifest asks for administrator rights gets the elevation prompt instead
// of ERROR_ELEVATION_REQUIRED. Fills the process handle on success and the
// outcome on failure.
bool shellStart(const SplitCommand& split, const ProgramStart& start, bool runAs,
                OwnedKernelHandle& process, LaunchOutcome& outcome) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // Our own message reports a failure; the shell shows none.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = runAs ? "runas" : nullptr;
    info.lpFile = split.program.c_str();
    info.lpParameters = split.parameters.empty() ? nullptr : split.parameters.c_str();
    info.lpDirectory = folderOrNull(start.workingFolder);
    info.nShow = start.windowStyle;
    bool started = ShellExecuteExA(&info) != FALSE;
    if (!started && info.lpVerb && !declinedElevation(GetLastError())) {
        // A shell without the "runas" verb: start it as it is.
        info.lpVerb = nullptr;
        started = ShellExecuteExA(&info) != FALSE;
    }
    if (!started) return notStarted(outcome, GetLastError());
    if (!info.hProcess) {
        // Handed to a running program that we cannot wait for.
        outcome.problem = LaunchProblem::NotStarted;
        outcome.systemText = kMsgNoProcess;
        return false;
    }
    process = OwnedKernelHandle(info.hProcess);
    return true;
}

// Starts a program for a wait inside the job: created suspended, put in the
// job, then let run, so that nothing it starts can escape the job. A program
// whose manifest asks for administrator rights goes through the shell, which
// can ask for them; it joins the job as soon as it runs, where the system
// lets a program join another's job. With an output file, the program's
// standard output and error go there.
bool startProcess(const ProgramStart& start, HANDLE job, OwnedKernelHandle& process,
                  LaunchOutcome& outcome) {
    const SplitCommand split = splitCommand(start.commandLine);
    const std::string* outputFile = start.outputFile.empty() ? nullptr : &start.outputFile;
    if (!job) return notStarted(outcome, GetLastError());
    const bool runAs = start.elevation == Elevation::Administrator && !elevated();
    if (!runAs || outputFile) {
        OwnedKernelHandle output;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(start.windowStyle);
        if (outputFile) {
            SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
            output = OwnedKernelHandle(CreateFileA(outputFile->c_str(), GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited,
                                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (output.get() == INVALID_HANDLE_VALUE) {
                output.release();
                return notStarted(outcome, GetLastError());
            }
            startup.dwFlags |= STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = output.get();
            startup.hStdError = output.get();
        }
        std::vector<char> line(start.commandLine.begin(), start.commandLine.end());
        line.push_back('\0');
        PROCESS_INFORMATION created = {};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, outputFile ? TRUE : FALSE,
                           CREATE_SUSPENDED, nullptr, folderOrNull(start.workingFolder), &startup,
                           &created)) {
            process = OwnedKernelHandle(created.hProcess);
            const OwnedKernelHandle thread(created.hThread);
            if (!AssignProcessToJobObject(job, created.hProcess)) {
                // Never run a program that could outlive the run.
                const DWORD error = GetLastError();
                TerminateProcess(created.hProcess, ERROR_CANCELLED);
                process = OwnedKernelHandle();
                return notStarted(outcome, error);
            }
            ResumeThread(created.hThread);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != kElevationRequired || outputFile) return notStarted(outcome, error);
    }
    if (!shellStart(split, start, runAs, process, outcome)) return false;
    // An elevated program may refuse to join: it is then ended by itself.
    AssignProcessToJobObject(job, process.get());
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

std::string folderFrom(UINT(WINAPI* query)(LPSTR, UINT)) {
    char buffer[MAX_PATH + 1] = {};
    UINT n = query(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::string();
    std::string folder(buffer, n);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

}  // namespace

bool shellOpen(const char* file, const char* verb, const char* parameters, const char* folder,
               int showCommand) {
    HINSTANCE result = ShellExecuteA(nullptr, verb, file, parameters, folder, showCommand);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

ProgramRun WinLauncher::run(const ProgramStart& start) {
    ProgramRun run;
    const SplitCommand split = splitCommand(start.commandLine);
    run.program = std::string(fileNameOf(split.program));
    run.outcome.program = run.program;
    if (folderRefused(start.workingFolder, run.outcome)) return run;
    if (start.wait) {
        run.started = wait(start, run);
        return run;
    }
    // Not waited for, and not the run's: the installer the user chose to run
    // outlives Vantrel.
    OwnedKernelHandle process;
    const bool runAs = start.elevation == Elevation::Administrator && !elevated();
    run.started = shellStart(split, start, runAs, process, run.outcome);
    return run;
}

bool WinLauncher::wait(const ProgramStart& start, ProgramRun& run) {
    // Closed on every way out of here, which ends whatever is still running in it.
    const OwnedKernelHandle job = makeRunJob();
    OwnedKernelHandle process;
    LaunchOutcome& outcome = run.outcome;
    if (!startProcess(start, job.get(), process, outcome)) return false;
    HANDLE h = process.get();
    if (waitUi_) waitUi_->begin(outcome.program);
    for (;;) {
        const DWORD wake = waitUi_ ? QS_ALLINPUT : QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE;
        // The wait window wants a turn now and then, messages or not.
        const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, waitUi_ ? 100 : INFINITE, wake);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_FAILED) {
            if (waitUi_) waitUi_->end();
            return false;
        }
        if (!waitUi_) {
            pumpWithoutInput();
            continue;
        }
        const WaitUi::State state = waitUi_->pump();
        if (state == WaitUi::State::Waiting) continue;
        // Stopping the wait ends the program and all it started: a half-done
        // registration or build must not go on behind the user's back.
        outcome.problem = state == WaitUi::State::Stopped    ? LaunchProblem::Stopped
                          : state == WaitUi::State::TimedOut ? LaunchProblem::TimedOut
                                                             : LaunchProblem::WindowClosed;
        TerminateJobObject(job.get(), ERROR_CANCELLED);
        // An elevated program that would not join the job.
        TerminateProcess(h, ERROR_CANCELLED);
        WaitForSingleObject(h, 5000);
        waitUntilEmpty(job.get());
        break;
    }
    if (waitUi_) waitUi_->end();
    DWORD code = 0;
    if (!GetExitCodeProcess(h, &code)) return false;
    // A program ended by force never reports success.
    run.exitCode = outcome.problem == LaunchProblem::None || code != 0 ? code : ERROR_CANCELLED;
    return true;
}

std::string WinLauncher::folder(ToolFolder which) {
    switch (which) {
    case ToolFolder::System: break;
    case ToolFolder::SysWow64: {
        // 32-bit Windows has no WOW64 folder: its system folder is the 32-bit one.
        const std::string wow64 = folderFrom(GetSystemWow64DirectoryA);
        if (!wow64.empty()) return wow64;
        break;
    }
    case ToolFolder::Sysnative:
        // Seen only by 32-bit programs on 64-bit Windows: the real system folder.
        return folderFrom(GetWindowsDirectoryA) + "\\Sysnative";
    case ToolFolder::Windows: return folderFrom(GetWindowsDirectoryA);
    case ToolFolder::DotNet32:
    case ToolFolder::DotNet64: {
        // Empty when that framework is not installed.
        const std::string folder = folderFrom(GetWindowsDirectoryA) +
                                   (which == ToolFolder::DotNet64 ? "\\Microsoft.NET\\Framework64"
                                                                  : "\\Microsoft.NET\\Framework") +
                                   "\\v4.0.30319";
        const DWORD attributes = GetFileAttributesA((folder + "\\RegAsm.exe").c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? folder
                   : std::string();
    }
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
    return shellOpen(file.c_str(), "Open", nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace vantrel
