#include "external/InstallerBuild.h"

#include <algorithm>
#include <string>

#include "external/CompilerLog.h"
#include "project/ToolChoice.h"

namespace vantrel {

namespace {

constexpr const char* kNsisKey = "SOFTWARE\\NSIS";
// SW_HIDE: makensis writes to its log, so its console would only flash up.
constexpr int kStyleHidden = 0;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool writeInstallerScript(const AddinProject& project, InstallerBuildContext& c) {
    const std::string scriptName = project.sDllBase + ".nsi";
    // An older script that survived a failed write is not this run's script.
    // A .NET add-in is installed beside its manifest, unregistered.
    const NsiTemplate kind =
        project.dllIsDotNet ? NsiTemplate::RegistryFree : NsiTemplate::Registered;
    const bool written = c.scriptWriter.writeNsiScript(project, scriptName, kind);
    if (!written || !c.files.fileExists(project.sDllDir + scriptName)) {
        c.prompt.tell(kMsgScriptFailed);
        return false;
    }
    c.prompt.tell(kMsgScriptCreated);
    return true;
}

InstallerBuildEnd buildInstaller(const AddinProject& project, InstallerBuildContext& c) {
    using End = InstallerBuildEnd;
    const std::string scriptName = project.sDllBase + ".nsi";
    const std::string scriptPath = project.sDllDir + scriptName;
    const std::string installerPath = project.sDllDir + project.txtInstall;
    const std::string logName = compilerLogName(project.txtInstall);
    const std::string logPath = project.sDllDir + logName;

    if (!writeInstallerScript(project, c)) return End::ScriptFailed;

    if (c.prompt.yes(kMsgLaunchEditor, kTitleLaunchScript)) {
        c.shell.open(scriptPath);
        return End::EditorOpened;
    }

    // The script names the DLL and the installer relative to its own folder.
    // A DLL given without a folder already lies in the current one.
    if (!project.sDllDir.empty() && !c.files.setCurrentFolder(project.sDllDir)) {
        c.prompt.tell(kMsgFolderFailed + project.sDllDir);
        return End::FolderFailed;
    }

    const Platform platform = c.launcher.platform();
    const std::string nsisFolder =
        c.registry.queryText(RegRoot::LocalMachine, kNsisKey, "", nsisView(platform));
    if (nsisFolder.empty()) {
        c.prompt.tell(kMsgNoNsis);
        return End::NoCompiler;
    }
    // The value is read as text whatever its type: a number stored there
    // reads as a few raw bytes, which the shell would call an invalid name.
    const bool controlCharacter =
        std::any_of(nsisFolder.begin(), nsisFolder.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
    if (controlCharacter || nsisFolder.find_first_of("\\/") == std::string::npos) {
        c.prompt.tell(kMsgNsisEntryNotAFolder);
        return End::CompilerEntryBad;
    }

    // Waiting for the compiler makes the check below see this build's result,
    // never an installer left over from an earlier one.
    unsigned long exitCode = 0;
    // The installer registers the DLL in its own process, so it is built for
    // the DLL's machine; the target goes on the command line, the template
    // stays as it is.
    const InstallerTarget target = chooseTools(platform, project.dllBits).installer;
    // makensis takes its log option only before any other.
    const std::string commandLine = quoted(nsisFolder + "\\makensis.exe") + " " +
                                    quoted("/O" + logName) + " " + makensisTargetOption(target) +
                                    quoted(scriptName);
    // An earlier build's log must not be read as this one's.
    c.files.writeWhole(logPath, std::string());
    const bool ran = c.launcher.runAndWait(commandLine, kStyleHidden, exitCode);
    const LaunchOutcome outcome = c.launcher.lastOutcome();
    // The window is gone: nothing more is asked or shown.
    if (outcome.problem == LaunchProblem::WindowClosed) return End::CompilerNotRun;
    if (outcome.problem == LaunchProblem::Declined) {
        c.prompt.tell(declinedMessage(outcome));
        return End::CompilerNotRun;
    }
    if (!ran) {
        if (c.prompt.yes(withSystemReason(kMsgCompilerNotRun, outcome), kTitleLaunchScript))
            c.shell.open(scriptPath);
        return End::CompilerNotRun;
    }

    if (exitCode != 0 || !c.files.fileExists(installerPath)) {
        std::string bytes;
        const bool logRead = c.files.readAll(logPath, bytes) && !bytes.empty();
        const std::string log = compilerLogText(bytes);
        const CompilerError error = firstCompilerError(log);
        // Shown first and left open: the user reads it while answering.
        if (logRead) c.logViewer.show(logName + kTitleLogSuffix, log, error.line);
        if (c.prompt.yes(compilerFailureText(kMsgBuildFailed, error, logPath, logRead),
                         kTitleLaunchScript))
            c.shell.open(scriptPath);
        return End::CompileFailed;
    }

    if (c.prompt.yes(kMsgRunInstaller) &&
        c.launcher.runProgram(quoted(installerPath), kStyleNormalFocus) == 0) {
        // NSIS 3 installers ask for administrator rights: a declined prompt
        // or a refusal must not pass in silence.
        const LaunchOutcome started = c.launcher.lastOutcome();
        c.prompt.tell(started.problem == LaunchProblem::Declined
                          ? declinedMessage(started)
                          : withSystemReason(kMsgInstallerNotStarted, started));
    }
    return End::Built;
}

}  // namespace vantrel
