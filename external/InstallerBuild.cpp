#include "external/InstallerBuild.h"

#include <optional>
#include <string>

#include "common/Text.h"
#include "external/CompilerLog.h"
#include "common/Sentence.h"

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
        return fill(signProblemText(options.problem), {{"command", project.signCommand}});
    // makensis puts the installer's path in for %1 and runs the command in
    // the command processor, which would take %OS% in the name for a variable.
    if (!options.arguments.empty() && project.installerName.find('%') != std::string::npos)
        return fill(kMsgSignPercentName, {{"name", project.installerName}});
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

InstallerBuildOutcome buildInstaller(const AddinProject& project, InstallerBuildContext& c) {
    InstallerBuildOutcome outcome;
    // A sign command makensis cannot take is refused before anything is written.
    if (const auto refusal = signCommandRefusal(project); refusal && c.compile) {
        c.prompt.tell(*refusal);
        return outcome;
    }
    outcome.script = writeInstallerScript(project, c);
    if (c.tellScript) c.tellScript(*outcome.script);
    if (outcome.script->end != ScriptWritten::Yes || !c.compile) return outcome;
    if (c.editScriptInstead && c.editScriptInstead()) {
        c.shell.open(installerScriptPath(project));
        outcome.editorOpened = true;
        return outcome;
    }
    outcome.compiled = compileInstaller(project, c.files, c.registry, c.launcher);
    const AfterCompile next =
        c.tellCompiled ? c.tellCompiled(*outcome.compiled) : AfterCompile::Nothing;
    if (next == AfterCompile::EditScript) c.shell.open(installerScriptPath(project));
    if (next == AfterCompile::RunInstaller) {
        ProgramStart start;
        start.commandLine = quoted(installerPath(project));
        start.wait = false;
        const ProgramRun run = c.launcher.run(start);
        // NSIS 3 installers ask for administrator rights: a declined prompt
        // or a refusal must not pass in silence.
        if (!run.started && c.tellInstallerNotStarted) c.tellInstallerNotStarted(run.outcome);
    }
    return outcome;
}

}  // namespace vantrel
