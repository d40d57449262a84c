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

namespace {

// Why a write failed, in words: a path too long is told as such, since the
// system's last error says nothing about it.
std::string writeFailureReason(WriteResult result, const std::function<std::string()>& systemError) {
    return result == WriteResult::PathTooLong ? std::string(kMsgPathTooLongReason) : systemError();
}

}  // namespace

WriteResult RecordingFiles::writeWhole(const std::string& path, const std::string& data) {
    const WriteResult result = inner_.writeWhole(path, data);
    if (result == WriteResult::Ok) {
        if (std::find(unsaid.begin(), unsaid.end(), path) == unsaid.end())
            progress_ << kOutWrote << path << std::endl;
    } else
        failures.push_back({kMsgCannotWrite + path, writeFailureReason(result, systemError_)});
    return result;
}

bool RecordingFiles::setCurrentFolder(const std::string& folder) {
    if (inner_.setCurrentFolder(folder)) return true;
    failures.push_back({kMsgCannotMake + folder + kMsgTheCurrentFolder, systemError_()});
    return false;
}

void PrintedLog::show(const std::string& title, const std::string& log, std::size_t) {
    const std::string text = plainLines(log);
    err_ << title << ":\n" << text;
    if (!text.empty() && text.back() != '\n') err_ << "\n";
}

namespace {

int runSteps(const ConsoleOptions& options, ConsoleServices& s) {
    ConsolePrompt prompt(s.err);
    RecordingFiles files(s.files, s.systemError, s.out);
    PrintedLog logViewer(s.err);
    NoEditor shell;
    AddinProject project = options.project;
    const std::string me = s.program + ": ";

    const auto fileFailure = [&](const RecordingFiles::Failure& failure) {
        s.err << me << failure.what << ": " << failure.reason << "\n";
        return kExitFile;
    };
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
        writer.writeRegFiles(project, project.regFileName, project.unregFileName, [&] {
            if (!prompt.answered(kMsgAddToRegistry, options.merge)) return;
            merge = runAndWait(s.launcher,
                               regeditMergeCommandLine(s.launcher, project, project.regFileName),
                               kStyleMinimizedFocus, Elevation::AsManifested);
            if (!merge->started) prompt.tell(regeditRefusal(merge->outcome));
        });
        // As Build Script does: an add-in that Inventor loads unregistered
        // also gets the manifest it is loaded from; any other gets none.
        manifestWriter.writeAddinManifest(project);
        if (!files.failures.empty()) return fileFailure(files.failures.front());
        if (merge && merge->failed()) return toolFailure(*merge);
        if (merge) s.out << kOutMerged << project.regFileName << kOutWith << merge->program << "\n";
    }

    if (!options.writeScript && !options.compile) return kExitOk;
    NsiScriptWriter scriptWriter(files, prompt, s.exeFolder, s.defaultNsiTemplate,
                                   s.defaultNetNsiTemplate);
    InstallerBuildContext context{scriptWriter, files, s.registry, s.launcher, shell, prompt, logViewer};
    const std::string scriptPath = installerScriptPath(project);
    const auto scriptFailure = [&] {
        return fileFailure(files.failures.empty()
                               ? RecordingFiles::Failure{kMsgCannotWrite + scriptPath, kMsgNotThere}
                               : files.failures.back());
    };
    if (!options.compile) {
        if (!writeInstallerScript(project, context)) return scriptFailure();
        return kExitOk;
    }

    files.unsaid.push_back(compilerLogPath(project));
    const InstallerBuildOutcome built = buildInstaller(project, context);
    if (built.end == InstallerBuildEnd::ScriptFailed) return scriptFailure();
    // Refused before anything was written.
    if (built.end == InstallerBuildEnd::SignCommandRefused) return kExitBuildCheck;
    const std::string installer = installerPath(project);
    const std::string logPath = compilerLogPath(project);
    const ProgramRun& run = built.lastRun;
    switch (built.end) {
    case InstallerBuildEnd::Built:
        s.out << kOutBuilt << installer << kOutCompilerLog << logPath << ")\n";
        return kExitOk;
    case InstallerBuildEnd::FolderFailed:
        return fileFailure(files.failures.back());
    case InstallerBuildEnd::NoCompiler:
        s.err << me << kMsgNoMakensis << "\n";
        return kExitTool;
    case InstallerBuildEnd::CompilerEntryBad:
        s.err << me << kMsgNsisEntryNotAFolder << "\n";
        return kExitTool;
    case InstallerBuildEnd::CompileFailed:
        if (run.outcome.problem == LaunchProblem::TimedOut)
            s.err << me << run.program << kMsgTookLonger << s.timeoutSeconds << kMsgSecondsAndWasEnded;
        else if (run.exitCode != 0)
            s.err << me << run.program << kMsgFailedWithExitCode << run.exitCode;
        else
            s.err << me << run.program << kMsgWroteNo << installer;
        s.err << kMsgItsLogIs << logPath << "\n";
        return kExitTool;
    case InstallerBuildEnd::CompilerCannotSign:
        return kExitTool;
    case InstallerBuildEnd::CompilerNotRun:
        if (!run.program.empty()) return toolFailure(run);
        return kExitTool;
    case InstallerBuildEnd::ScriptFailed:
    case InstallerBuildEnd::SignCommandRefused:
    case InstallerBuildEnd::EditorOpened:
        break;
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
    const WriteResult written = s.files.writeWhole(projectPath, text.text);
    if (written != WriteResult::Ok) {
        s.err << me << kMsgCannotWrite << projectPath << ": "
              << writeFailureReason(written, s.systemError) << "\n";
        return kExitFile;
    }
    s.out << kOutWrote << projectPath << "\n";
    return kExitOk;
}

}  // namespace vantrel
