#include "console/ConsoleRun.h"

#include <algorithm>
#include <optional>

#include "external/CompilerLog.h"
#include "external/InstallerBuild.h"
#include "external/RegeditMerge.h"
#include "generators/AddinManifestWriter.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "project/AddinProject.h"
#include "project/Bitness.h"
#include "project/DllVersion.h"
#include "project/ProjectFile.h"
#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"

namespace vantrel {

namespace {

// Every question is answered No, so there is never a script to open.
class NoEditor : public Shell {
public:
    bool open(const std::string&) override { return false; }
};

}  // namespace

std::string plainLines(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            plain += text[i];
            continue;
        }
        plain += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return plain;
}

Answer ConsolePrompt::ask(const std::string& text, const std::string&, Buttons buttons, Icon) {
    if (buttons == Buttons::Ok) {
        err_ << plainLines(text) << "\n";
        return Answer::Ok;
    }
    return answered(text, false) ? Answer::Yes : Answer::No;
}

bool ConsolePrompt::answered(const std::string& question, bool yes) {
    err_ << plainLines(question) << "\n" << (yes ? kOutAnswerYes : kOutAnswerNo) << "\n";
    return yes;
}

void PrintedLog::show(const std::string& title, const std::string& log, std::size_t) {
    const std::string text = plainLines(log);
    err_ << title << ":\n" << text;
    if (!text.empty() && text.back() != '\n') err_ << "\n";
}

namespace {

int runSteps(const ConsoleOptions& options, ConsoleServices& s) {
    ConsolePrompt prompt(s.err);
    FileSystem& files = s.files;
    PrintedLog logViewer(s.err);
    NoEditor shell;
    AddinProject project = options.project;
    const std::string me = s.program + ": ";

    struct FileFailure {
        std::string what;  // e.g. "cannot write C:\\a\\Reg-A.reg"
        std::string reason;
    };
    const auto fileFailure = [&](const FileFailure& failure) {
        s.err << me << failure.what << ": " << failure.reason << "\n";
        return kExitFile;
    };
    const auto writeFailure = [&](const std::string& path) {
        return FileFailure{kMsgCannotWrite + path, files.lastFailure()};
    };
    // Each file written is said at once, before any wait that follows.
    const auto wrote = [&](const std::string& path) { s.out << kOutWrote << path << std::endl; };
    const auto toolFailure = [&](const ProgramRun& run) {
        if (run.outcome.problem == LaunchProblem::TimedOut)
            s.err << me << run.program << kMsgTookLonger << s.timeoutSeconds << kMsgSecondsAndWasEnded
                  << "\n";
        else if (run.outcome.problem == LaunchProblem::WindowClosed)
            s.err << me << run.program << kMsgInterrupted << "\n";
        else if (run.started)
            s.err << me << run.program << kMsgFailedWithExitCode << run.exitCode << "\n";
        else if (run.outcome.problem == LaunchProblem::Declined)
            s.err << me << run.program << kMsgNotStarted << kMsgPermissionDeclined << "\n";
        else
            s.err << me << run.program << kMsgNotStarted
                  << (run.outcome.systemText.empty() ? "" : ": " + run.outcome.systemText) << "\n";
        return kExitTool;
    };

    // The DLL and the documents the installer takes must be readable; the
    // window would build an installer without a missing readme or licence.
    for (const std::string* path : {&project.dllPath, &project.readmePath, &project.licensePath}) {
        std::string bytes;
        if (!path->empty() && !files.readAll(*path, bytes))
            return fileFailure({kMsgCannotRead + *path, s.systemError()});
    }

    // As the window does when the DLL is chosen: its machine picks the
    // registry view, the tools and the installer's target.
    readDllFacts(project, files, s.launcher.platform().windows);

    // The values are checked before anything is registered: only the
    // class, still to be found, may be missing.
    if (const auto message = buildCheck(project, consoleFieldNames(), ClassFields::Pending)) {
        prompt.tell(*message);
        return kExitBuildCheck;
    }
    if (options.compile)
        if (const auto refusal = signCommandRefusal(project)) {
            prompt.tell(*refusal);
            return kExitBuildCheck;
        }

    ClassCatalogue catalogue(s.registry, s.launcher, s.caseRules);
    catalogue.readClassList();
    // --register answers the first offer; one made again after it is
    // declined, so a registration that finds no class is tried once.
    bool offered = false;
    const ClassMatch match = catalogue.findAddinClass(
        project, {[&] {
                      const bool yes = options.registerDll && !offered;
                      offered = true;
                      return prompt.answered(kMsgDllNotFound, yes);
                  },
                  [] { return true; }});
    tellClassMatch(match, project.clsid, prompt, [] {});
    for (const ProgramRun& run : match.registrations)
        if (run.failed()) return toolFailure(run);
    if (match.end == ClassMatch::End::Declined) return toolFailure(match.declined);
    for (const ProgramRun& run : match.registrations)
        s.out << kOutRegistered << project.dllPath << kOutWith << run.program << "\n";
    if (!match.found()) {
        // RegAsm cannot register a .NET (Core) assembly: no hint for it.
        const bool registrable = !(project.dllIsDotNet && project.declaration.netCore);
        s.err << me << kMsgNoClassServes << project.dllPath
              << (options.registerDll || !registrable ? "" : kMsgRegisterHint) << "\n";
        return kExitNoClass;
    }
    s.out << kOutClass << project.className << " " << project.clsid << kOutServedBy
          << project.serverPath << "\n";

    if (const auto message = buildCheck(project, consoleFieldNames())) {
        prompt.tell(*message);
        return kExitBuildCheck;
    }

    if (options.writeReg) {
        RegFileWriter writer(files, prompt, s.exeFolder, s.codePage);
        AddinManifestWriter manifestWriter(files, prompt, s.exeFolder, s.toUtf8);
        // --merge answers the window's offer, and regedit is waited for, so
        // that its exit code is known.
        std::optional<ProgramRun> merge;
        const auto offerMerge = [&] {
            wrote(project.regFileName);
            if (!prompt.answered(kMsgAddToRegistry, options.merge)) return;
            merge = runAndWait(s.launcher,
                               regeditMergeCommandLine(s.launcher, project, project.regFileName),
                               kStyleMinimizedFocus, Elevation::AsManifested);
            if (!merge->started) prompt.tell(notStartedMessage(kMsgRegeditFailed, merge->outcome));
        };
        const RegFilesWritten written = writer.writeRegFiles(project, project.regFileName,
                                                             project.unregFileName, offerMerge);
        std::optional<FileFailure> failure;
        if (written == RegFilesWritten::RegFailed) failure = writeFailure(project.regFileName);
        else if (written == RegFilesWritten::UnregFailed) failure = writeFailure(project.unregFileName);
        else wrote(project.unregFileName);
        // As Build Script does: an add-in that Inventor loads unregistered
        // also gets the manifest it is loaded from; any other gets none.
        if (manifestWriter.writeAddinManifest(project))
            wrote(addinManifestPath(project));
        else if (loadsUnregistered(project) && !failure)
            failure = writeFailure(addinManifestPath(project));
        if (failure) return fileFailure(*failure);
        if (merge && merge->failed()) return toolFailure(*merge);
        if (merge) s.out << kOutMerged << project.regFileName << kOutWith << merge->program << "\n";
    }

    if (!options.writeScript && !options.compile) return kExitOk;
    NsiScriptWriter scriptWriter(files, prompt, s.exeFolder, s.defaultNsiTemplate,
                                   s.defaultNetNsiTemplate);
    InstallerBuildContext context{scriptWriter, files, s.registry, s.launcher, shell, prompt, logViewer};
    const std::string scriptPath = installerScriptPath(project);
    switch (writeInstallerScript(project, context)) {
    case ScriptWritten::WriteFailed: return fileFailure(writeFailure(scriptPath));
    case ScriptWritten::NotThere: return fileFailure({kMsgCannotWrite + scriptPath, kMsgNotThere});
    case ScriptWritten::Yes: wrote(scriptPath); break;
    }
    if (!options.compile) return kExitOk;

    // As Create Installer goes on in the window, every question answered No.
    prompt.answered(kMsgLaunchEditor, false);
    const CompileOutcome compiled = compileInstaller(project, files, s.registry, s.launcher);
    tellCompileOutcome(project, compiled, context);
    const std::string installer = installerPath(project);
    const std::string logPath = compilerLogPath(project);
    const ProgramRun& run = compiled.lastRun;
    switch (compiled.end) {
    case CompileOutcome::End::Built:
        s.out << kOutBuilt << installer << kOutCompilerLog << logPath << ")\n";
        return kExitOk;
    case CompileOutcome::End::FolderFailed:
        return fileFailure({kMsgCannotMake + project.dllFolder + kMsgTheCurrentFolder,
                            files.lastFailure()});
    case CompileOutcome::End::NoCompiler:
        s.err << me << kMsgNoMakensis << "\n";
        return kExitTool;
    case CompileOutcome::End::CompilerEntryBad:
        s.err << me << kMsgNsisEntryNotAFolder << "\n";
        return kExitTool;
    case CompileOutcome::End::CompileFailed:
        if (run.outcome.problem == LaunchProblem::TimedOut)
            s.err << me << run.program << kMsgTookLonger << s.timeoutSeconds << kMsgSecondsAndWasEnded;
        else if (run.exitCode != 0)
            s.err << me << run.program << kMsgFailedWithExitCode << run.exitCode;
        else
            s.err << me << run.program << kMsgWroteNo << installer;
        s.err << kMsgItsLogIs << logPath << "\n";
        return kExitTool;
    case CompileOutcome::End::CompilerCannotSign:
    case CompileOutcome::End::NotSigned:
        return kExitTool;
    case CompileOutcome::End::CompilerNotRun:
        if (!run.program.empty()) return toolFailure(run);
        return kExitTool;
    }
    return kExitOk;
}

}  // namespace

int runConsole(const ConsoleOptions& options, ConsoleServices& s) {
    const std::string me = s.program + ": ";
    ConsoleOptions run = options;
    AddinProject& project = run.project;
    const bool given = !options.projectFile.empty();
    const std::string projectPath = given ? options.projectFile : projectFilePath(project);
    const auto keep = [&](const ProjectKey& key) { return options.givenKeys.count(key.name) > 0; };

    // What the command line leaves open comes from the project file or, with
    // none, from the DLL's version resource. A build server stops at a
    // damaged file rather than build with the usual values.
    const ProjectFileRead read = readProjectFile(s.files, projectPath, project.dllFolder);
    switch (read.state) {
    case ProjectFileState::Read:
        applyProjectFile(read.file, project, keep);
        s.out << kOutRead << projectPath << "\n";
        break;
    case ProjectFileState::Damaged:
        s.err << me << kMsgCannotRead << projectPath << ": " << read.problem << "\n";
        return kExitFile;
    case ProjectFileState::Missing:
        if (given) {
            s.err << me << kMsgCannotRead << projectPath << ": " << kMsgNotThere << "\n";
            return kExitFile;
        }
        if (const auto facts = readDllVersionFacts(project.dllPath)) {
            const auto set = applyVersionFacts(*facts, project, keep);
            if (!set.empty()) {
                s.out << kOutFromVersion;
                for (const ProjectKey* key : set) s.out << " " << key->name;
                s.out << "\n";
            }
        }
        break;
    }

    const int code = runSteps(run, s);
    if (code != kExitOk || !options.saveProject) return code;
    const ProjectFileText text = formatProjectFile(project);
    if (!text.ok) {
        s.err << me << kMsgCannotWrite << projectPath << ": " << text.problem << "\n";
        return kExitFile;
    }
    if (s.files.writeWhole(projectPath, text.text) != WriteResult::Ok) {
        s.err << me << kMsgCannotWrite << projectPath << ": " << s.files.lastFailure() << "\n";
        return kExitFile;
    }
    s.out << kOutWrote << projectPath << "\n";
    return kExitOk;
}

}  // namespace vantrel
