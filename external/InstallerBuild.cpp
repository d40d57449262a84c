#include "external/InstallerBuild.h"

#include <optional>
#include <string>

#include "common/Text.h"
#include "external/CompilerLog.h"

namespace vantrel {

namespace {


const char* signProblemText(SignCommandProblem problem) {
    switch (problem) {
    case SignCommandProblem::NoFileMark: return kMsgSignNoFileMark;
    case SignCommandProblem::LineBreak: return kMsgSignLineBreak;
    case SignCommandProblem::NoQuote: return kMsgSignNoQuote;
    case SignCommandProblem::None: break;
    }
    return "";
}

}  // namespace

std::optional<std::string> signCommandRefusal(const AddinProject& project) {
    const SignOptions options = makensisSignOptions(project.signCommand);
    if (options.problem != SignCommandProblem::None)
        return signProblemText(options.problem) + project.signCommand;
    // makensis puts the installer's path in for %1 and runs the command in
    // the command processor, which would take %OS% in the name for a variable.
    if (!options.arguments.empty() && project.installerName.find('%') != std::string::npos)
        return kMsgSignPercentName + project.installerName;
    return std::nullopt;
}

ScriptWrite writeInstallerScript(const AddinProject& project, InstallerBuildContext& c) {
    // An add-in that Inventor loads unregistered is installed beside its manifest.
    const NsiTemplate kind =
        loadsUnregistered(project) ? NsiTemplate::RegistryFree : NsiTemplate::Registered;
    ScriptWrite write{ScriptWritten::Yes,
                      c.scriptWriter.writeNsiScript(project, installerScriptName(project), kind)};
    // An older script that survived a failed write is not this run's script.
    if (!write.outcome.file.ok())
        write.end = ScriptWritten::WriteFailed;
    else if (!c.files.fileExists(installerScriptPath(project)))
        write.end = ScriptWritten::NotThere;
    return write;
}

InstallerBuildEnd tellCompileOutcome(const AddinProject& project, const CompileOutcome& compiled,
                                     InstallerBuildContext& c) {
    using End = InstallerBuildEnd;
    const LaunchOutcome& launch = compiled.lastRun.outcome;
    switch (compiled.end) {
    case CompileOutcome::End::FolderFailed:
        c.prompt.tell(kMsgFolderFailed + project.dllFolder);
        return End::FolderFailed;
    case CompileOutcome::End::NoCompiler:
        c.prompt.tell(kMsgNoNsis);
        return End::NoCompiler;
    case CompileOutcome::End::CompilerEntryBad:
        c.prompt.tell(kMsgNsisEntryNotAFolder);
        return End::CompilerEntryBad;
    case CompileOutcome::End::CompilerNotRun:
        // The window is gone: nothing more is asked or shown.
        if (launch.problem == LaunchProblem::WindowClosed) return End::CompilerNotRun;
        if (launch.problem == LaunchProblem::Declined) {
            c.prompt.tell(declinedMessage(launch));
            return End::CompilerNotRun;
        }
        if (c.prompt.yes(withSystemReason(kMsgCompilerNotRun, launch), kTitleLaunchScript))
            c.shell.open(installerScriptPath(project));
        return End::CompilerNotRun;
    case CompileOutcome::End::CompilerCannotSign:
        c.prompt.tell(compiled.versionLine.empty() ? std::string(kMsgNsisVersionUnknown)
                                                   : kMsgNsisTooOld + compiled.versionLine + ".");
        return End::CompilerCannotSign;
    case CompileOutcome::End::CompileFailed:
        // Shown first and left open: the user reads it while answering.
        if (compiled.logRead)
            c.logViewer.show(compilerLogName(project.installerName) + kTitleLogSuffix, compiled.log,
                             compiled.error.line);
        if (c.prompt.yes(compilerFailureText(kMsgBuildFailed, compiled.error,
                                             compilerLogPath(project), compiled.logRead),
                         kTitleLaunchScript))
            c.shell.open(installerScriptPath(project));
        return End::CompileFailed;
    case CompileOutcome::End::NotSigned:
        c.prompt.tell(kMsgNotSigned + installerPath(project) + " " + compiled.signatureProblem +
                      kMsgNotSignedEnd);
        return End::NotSigned;
    case CompileOutcome::End::Built: break;
    }
    if (c.prompt.yes(kMsgRunInstaller)) {
        ProgramStart start;
        start.commandLine = quoted(installerPath(project));
        start.wait = false;
        const ProgramRun run = c.launcher.run(start);
        // NSIS 3 installers ask for administrator rights: a declined prompt
        // or a refusal must not pass in silence.
        if (!run.started) c.prompt.tell(notStartedMessage(kMsgInstallerNotStarted, run.outcome));
    }
    return End::Built;
}

InstallerBuildOutcome buildInstaller(const AddinProject& project, InstallerBuildContext& c) {
    using End = InstallerBuildEnd;
    // A sign command makensis cannot take is refused before anything is written.
    if (const auto refusal = signCommandRefusal(project)) {
        c.prompt.tell(*refusal);
        return {End::SignCommandRefused, ProgramRun()};
    }
    const ScriptWrite script = writeInstallerScript(project, c);
    if (c.tellScript) c.tellScript(script);
    if (script.end != ScriptWritten::Yes) return {End::ScriptFailed, ProgramRun()};
    if (c.prompt.yes(kMsgLaunchEditor, kTitleLaunchScript)) {
        c.shell.open(installerScriptPath(project));
        return {End::EditorOpened, ProgramRun()};
    }
    const CompileOutcome compiled = compileInstaller(project, c.files, c.registry, c.launcher);
    return {tellCompileOutcome(project, compiled, c), compiled.lastRun};
}

}  // namespace vantrel
