#include "external/InstallerCompile.h"

#include <algorithm>
#include <optional>

#include "common/Text.h"
#include "external/SignCommand.h"
#include "project/ToolChoice.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

constexpr const char* kNsisKey = "SOFTWARE\\NSIS";
// SW_HIDE: makensis writes to its log, so its console would only flash up.
constexpr int kStyleHidden = 0;

// makensis runs in the DLL's folder: the script names the DLL and the
// installer relative to its own folder. A DLL given without a folder already
// lies in the current one.
ProgramStart compilerStart(const AddinProject& project, const std::string& commandLine) {
    ProgramStart start;
    start.commandLine = commandLine;
    start.workingFolder = project.dllFolder;
    start.windowStyle = kStyleHidden;
    return start;
}

bool endedByVantrel(const ProgramRun& run) {
    const LaunchProblem problem = run.outcome.problem;
    return problem == LaunchProblem::Stopped || problem == LaunchProblem::TimedOut ||
           problem == LaunchProblem::WindowClosed;
}

// A build that was ended leaves no half-made installer, and its log does not
// pass for a finished one.
void dropEndedBuild(const AddinProject& project, const ProgramRun& run, FileSystem& files) {
    files.removeFile(installerPath(project));
    std::string log;
    files.readAll(compilerLogPath(project), log);
    if (!log.empty() && log.back() != '\n') log += "\r\n";
    files.writeWhole(compilerLogPath(project),
                     log + fill(kLogEndedBefore, {{"program", run.program}}) + "\r\n");
}

// A DLL's folder that makensis cannot start in ends the build before it begins.
bool folderRefused(const ProgramRun& run, CompileOutcome& outcome) {
    if (run.outcome.problem != LaunchProblem::FolderRefused) return false;
    outcome.end = CompileOutcome::End::FolderFailed;
    return true;
}

// Whether makensis signs the uninstaller too: true when it does, otherwise
// the outcome says why not. makensis prints its version and nothing else
// into the log file, which the build overwrites afterwards; no command
// processor reads the installer's name, which may hold a percent sign.
bool compilerSigns(const std::string& makensis, const AddinProject& project, FileSystem& files,
                   Launcher& launcher, CompileOutcome& outcome) {
    const std::string logPath = compilerLogPath(project);
    files.writeWhole(logPath, std::string());
    ProgramStart start = compilerStart(project, quoted(makensis) + " /VERSION");
    start.outputFile = logPath;
    outcome.lastRun = launcher.run(start);
    const ProgramRun& run = outcome.lastRun;
    if (folderRefused(run, outcome)) return false;
    if (endedByVantrel(run)) dropEndedBuild(project, run, files);
    // A makensis that does not start (NSIS's entry names a folder without
    // it) could not run at all: it is not one that left its version unsaid.
    if (endedByVantrel(run) || run.outcome.problem == LaunchProblem::Declined || !run.started) {
        outcome.end = CompileOutcome::End::CompilerNotRun;
        return false;
    }
    std::string bytes;
    const bool read = run.started && run.exitCode == 0 && files.readAll(logPath, bytes);
    // Unicode makensis may write UTF-16 when its output is a file.
    std::string output = compilerLogText(bytes);
    output.erase(std::remove(output.begin(), output.end(), '\0'), output.end());
    const std::optional<NsisVersion> version = read ? parseNsisVersion(output) : std::nullopt;
    if (version && signsUninstallers(*version)) return true;
    outcome.end = CompileOutcome::End::CompilerCannotSign;
    if (version) {
        const std::size_t start = output.find_first_not_of(" \t\r\n");
        const std::size_t end = output.find_first_of("\r\n", start);
        outcome.versionLine = output.substr(start, end - start);
    }
    return false;
}

}  // namespace

CompileOutcome compileInstaller(const AddinProject& project, FileSystem& files, Registry& registry,
                                Launcher& launcher) {
    using End = CompileOutcome::End;
    CompileOutcome outcome;
    const std::string installer = installerPath(project);
    const std::string logName = compilerLogName(project.installerName);
    const std::string logPath = compilerLogPath(project);
    const SignOptions signing = makensisSignOptions(project.signCommand);

    const Platform platform = launcher.platform();
    const std::string nsisFolder =
        registry.queryText(RegRoot::LocalMachine, kNsisKey, "", nsisView(platform));
    if (nsisFolder.empty()) {
        outcome.end = End::NoCompiler;
        return outcome;
    }
    // The value is read as text whatever its type: a number stored there
    // reads as a few raw bytes, which the shell would call an invalid name.
    const bool controlCharacter = std::any_of(nsisFolder.begin(), nsisFolder.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x20;
    });
    if (controlCharacter || nsisFolder.find_first_of("\\/") == std::string::npos) {
        outcome.end = End::CompilerEntryBad;
        return outcome;
    }

    const std::string makensis = nsisFolder + "\\makensis.exe";
    // An older makensis would sign the installer but not the uninstaller.
    if (!signing.arguments.empty() && !compilerSigns(makensis, project, files, launcher, outcome))
        return outcome;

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
                                    quoted(installerScriptName(project));
    // An earlier build's log must not be read as this one's.
    files.writeWhole(logPath, std::string());
    outcome.lastRun = launcher.run(compilerStart(project, commandLine));
    const ProgramRun& run = outcome.lastRun;
    if (folderRefused(run, outcome)) return outcome;
    if (endedByVantrel(run)) dropEndedBuild(project, run, files);
    if (!run.started || run.outcome.problem == LaunchProblem::WindowClosed ||
        run.outcome.problem == LaunchProblem::Declined) {
        outcome.end = End::CompilerNotRun;
        return outcome;
    }

    if (run.exitCode != 0 || !files.fileExists(installer)) {
        // makensis leaves the installer behind when the command that signs
        // it fails: unsigned, it must not pass for this build's.
        if (run.exitCode != 0 && !signing.arguments.empty()) files.removeFile(installer);
        std::string bytes;
        outcome.logRead = files.readAll(logPath, bytes) && !bytes.empty();
        outcome.log = compilerLogText(bytes);
        outcome.error = firstCompilerError(outcome.log);
        outcome.end = End::CompileFailed;
        return outcome;
    }
    if (!signing.arguments.empty()) {
        // A sign command that exits 0 may still leave a cut or unsigned file.
        std::string bytes;
        outcome.signatureProblem =
            files.readAll(installer, bytes) ? signedImageProblem(bytes) : kSignedNoProgram;
        if (!outcome.signatureProblem.empty()) {
            files.removeFile(installer);
            outcome.end = End::NotSigned;
            return outcome;
        }
    }
    outcome.end = End::Built;
    return outcome;
}

}  // namespace vantrel
