#include "external/InstallerBuild.h"

#include <algorithm>
#include <optional>
#include <string>

#include "external/CompilerLog.h"
#include "project/ToolChoice.h"

namespace vantrel {

namespace {

constexpr const char* kNsisKey = "SOFTWARE\\NSIS";
// SW_HIDE: makensis writes to its log, so its console would only flash up.
constexpr int kStyleHidden = 0;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

const char* signProblemText(SignCommandProblem problem) {
    switch (problem) {
    case SignCommandProblem::NoFileMark: return kMsgSignNoFileMark;
    case SignCommandProblem::LineBreak: return kMsgSignLineBreak;
    case SignCommandProblem::NoQuote: return kMsgSignNoQuote;
    case SignCommandProblem::None: break;
    }
    return "";
}

// Whether makensis signs the uninstaller too: nothing when it does, otherwise
// how Create Installer ends, the user told why. makensis prints its version
// and nothing else, so the command processor keeps it in the log file, which
// the build overwrites afterwards.
std::optional<InstallerBuildEnd> checkCompilerSigns(const std::string& makensis,
                                                    const std::string& logName,
                                                    const std::string& logPath,
                                                    InstallerBuildContext& c, ProgramRun& run) {
    const std::string commandLine =
        quoted(c.launcher.folder(ToolFolder::System) + "\\cmd.exe") + " /s /c \"" +
        quoted(makensis) + " /VERSION > " + quoted(logName) + "\"";
    c.files.writeWhole(logPath, std::string());
    run = runAndWait(c.launcher, commandLine, kStyleHidden, Elevation::AsManifested);
    const bool ran = run.started;
    const unsigned long exitCode = run.exitCode;
    const LaunchOutcome& outcome = run.outcome;
    if (outcome.problem == LaunchProblem::WindowClosed) return InstallerBuildEnd::CompilerNotRun;
    if (outcome.problem == LaunchProblem::Declined) {
        c.prompt.tell(declinedMessage(outcome));
        return InstallerBuildEnd::CompilerNotRun;
    }
    std::string bytes;
    const bool read = ran && exitCode == 0 && c.files.readAll(logPath, bytes);
    // Unicode makensis may write UTF-16 when its output is a file.
    std::string output = compilerLogText(bytes);
    output.erase(std::remove(output.begin(), output.end(), '\0'), output.end());
    const std::optional<NsisVersion> version = read ? parseNsisVersion(output) : std::nullopt;
    if (!version) {
        c.prompt.tell(kMsgNsisVersionUnknown);
        return InstallerBuildEnd::CompilerCannotSign;
    }
    if (!signsUninstallers(*version)) {
        const std::size_t start = output.find_first_not_of(" \t\r\n");
        const std::size_t end = output.find_first_of("\r\n", start);
        c.prompt.tell(kMsgNsisTooOld + output.substr(start, end - start) + ".");
        return InstallerBuildEnd::CompilerCannotSign;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> signCommandRefusal(const AddinProject& project) {
    const SignCommandProblem problem = makensisSignOptions(project.signCommand).problem;
    if (problem == SignCommandProblem::None) return std::nullopt;
    return signProblemText(problem) + project.signCommand;
}

bool writeInstallerScript(const AddinProject& project, InstallerBuildContext& c) {
    const std::string scriptName = installerScriptName(project);
    // An older script that survived a failed write is not this run's script.
    // An add-in that Inventor loads unregistered is installed beside its manifest.
    const NsiTemplate kind =
        loadsUnregistered(project) ? NsiTemplate::RegistryFree : NsiTemplate::Registered;
    const bool written = c.scriptWriter.writeNsiScript(project, scriptName, kind);
    if (!written || !c.files.fileExists(installerScriptPath(project))) {
        c.prompt.tell(kMsgScriptFailed);
        return false;
    }
    c.prompt.tell(kMsgScriptCreated);
    return true;
}

namespace {
InstallerBuildEnd buildInstaller(const AddinProject& project, InstallerBuildContext& c,
                                 ProgramRun& lastRun);
}  // namespace

InstallerBuildOutcome buildInstaller(const AddinProject& project, InstallerBuildContext& c) {
    ProgramRun lastRun;
    const InstallerBuildEnd end = buildInstaller(project, c, lastRun);
    return {end, lastRun};
}

namespace {

InstallerBuildEnd buildInstaller(const AddinProject& project, InstallerBuildContext& c,
                                 ProgramRun& lastRun) {
    using End = InstallerBuildEnd;
    const std::string scriptName = installerScriptName(project);
    const std::string scriptPath = installerScriptPath(project);
    const std::string installer = installerPath(project);
    const std::string logName = compilerLogName(project.installerName);
    const std::string logPath = compilerLogPath(project);

    // A sign command makensis cannot take is refused before anything is written.
    if (const auto refusal = signCommandRefusal(project)) {
        c.prompt.tell(*refusal);
        return End::SignCommandRefused;
    }
    const SignOptions signing = makensisSignOptions(project.signCommand);

    if (!writeInstallerScript(project, c)) return End::ScriptFailed;

    if (c.prompt.yes(kMsgLaunchEditor, kTitleLaunchScript)) {
        c.shell.open(scriptPath);
        return End::EditorOpened;
    }

    // The script names the DLL and the installer relative to its own folder.
    // A DLL given without a folder already lies in the current one.
    if (!project.dllFolder.empty() && !c.files.setCurrentFolder(project.dllFolder)) {
        c.prompt.tell(kMsgFolderFailed + project.dllFolder);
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

    const std::string makensis = nsisFolder + "\\makensis.exe";
    // An older makensis would sign the installer but not the uninstaller.
    if (!signing.arguments.empty())
        if (const auto end = checkCompilerSigns(makensis, logName, logPath, c, lastRun))
            return *end;

    // Waiting for the compiler makes the check below see this build's result,
    // never an installer left over from an earlier one.
    // The installer registers the DLL in its own process, so it is built for
    // the DLL's machine; the target goes on the command line, the template
    // stays as it is.
    const InstallerTarget target = chooseTools(platform, project.dllBits).installer;
    // makensis takes its log option only before any other. The sign
    // command goes on the command line too: a failing one fails the build.
    const std::string commandLine = quoted(makensis) + " " + quoted("/O" + logName) + " " +
                                    makensisTargetOption(target) + signing.arguments +
                                    quoted(scriptName);
    // An earlier build's log must not be read as this one's.
    c.files.writeWhole(logPath, std::string());
    lastRun = runAndWait(c.launcher, commandLine, kStyleHidden, Elevation::AsManifested);
    const bool ran = lastRun.started;
    const unsigned long exitCode = lastRun.exitCode;
    const LaunchOutcome outcome = lastRun.outcome;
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

    if (exitCode != 0 || !c.files.fileExists(installer)) {
        // makensis leaves the installer behind when the command that signs
        // it fails: unsigned, it must not pass for this build's.
        if (exitCode != 0 && !signing.arguments.empty()) c.files.removeFile(installer);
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
        c.launcher.runProgram(quoted(installer), kStyleNormalFocus, Elevation::AsManifested) ==
            0) {
        // NSIS 3 installers ask for administrator rights: a declined prompt
        // or a refusal must not pass in silence.
        const LaunchOutcome started = c.launcher.lastOutcome();
        c.prompt.tell(started.problem == LaunchProblem::Declined
                          ? declinedMessage(started)
                          : withSystemReason(kMsgInstallerNotStarted, started));
    }
    return End::Built;
}

}  // namespace

}  // namespace vantrel
