#include "console/ConsoleRun.h"

#include <algorithm>

#include "external/CompilerLog.h"
#include "external/InstallerBuild.h"
#include "generators/AddinManifestWriter.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "project/AddinProject.h"
#include "project/Bitness.h"
#include "project/DllVersion.h"
#include "project/ProjectFile.h"
#include "registry/ClassCatalogue.h"

namespace vantrel {

namespace {

// The file name of a command line's program, quoted or not.
std::string programName(const std::string& commandLine) {
    std::string program;
    if (!commandLine.empty() && commandLine[0] == '"')
        program = commandLine.substr(1, commandLine.find('"', 1) - 1);
    else
        program = commandLine.substr(0, commandLine.find(' '));
    const std::string::size_type slash = program.find_last_of("\\/");
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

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
    err_ << plainLines(text) << "\n";
    if (buttons == Buttons::Ok) return Answer::Ok;
    const bool yes = next_;
    next_ = false;
    err_ << (yes ? kOutAnswerYes : kOutAnswerNo) << "\n";
    return yes ? Answer::Yes : Answer::No;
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
        written.push_back(path);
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

bool WaitingLauncher::runAndWait(const std::string& commandLine, int windowStyle,
                                 unsigned long& exitCode) {
    Run run;
    run.started = inner_.runAndWait(commandLine, windowStyle, exitCode);
    run.exitCode = run.started ? exitCode : 0;
    run.outcome = inner_.lastOutcome();
    run.program = run.outcome.program.empty() ? programName(commandLine) : run.outcome.program;
    runs.push_back(run);
    return run.started;
}

unsigned long WaitingLauncher::runProgram(const std::string& commandLine, int windowStyle) {
    unsigned long exitCode = 0;
    return runAndWait(commandLine, windowStyle, exitCode) ? 1 : 0;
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
    WaitingLauncher launcher(s.launcher);
    PrintedLog logViewer(s.err);
    NoEditor shell;
    AddinProject project = options.project;
    const std::string me = s.program + ": ";

    const auto fileFailure = [&](const RecordingFiles::Failure& failure) {
        s.err << me << failure.what << ": " << failure.reason << "\n";
        return kExitFile;
    };
    const auto toolFailure = [&](const WaitingLauncher::Run& run) {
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
    // The first failed run of a step, from the run numbered `from` on.
    const auto failedRun = [&](std::size_t from) -> const WaitingLauncher::Run* {
        for (std::size_t i = from; i < launcher.runs.size(); ++i)
            if (launcher.runs[i].failed()) return &launcher.runs[i];
        return nullptr;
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
    readDllFacts(project, files, launcher.platform().windows);

    // The values are checked before anything is registered: only the
    // class, still to be found, may be missing.
    AddinProject withClass = project;
    for (std::string* found : {&withClass.className, &withClass.clsid, &withClass.serverPath})
        if (found->empty()) *found = "?";
    if (const auto message = buildCheck(withClass, consoleFieldNames())) {
        prompt.tell(*message);
        return kExitBuildCheck;
    }
    if (options.compile)
        if (const auto refusal = signCommandRefusal(project)) {
            prompt.tell(*refusal);
            return kExitBuildCheck;
        }

    ClassCatalogue catalogue(s.registry, launcher, prompt, s.caseRules);
    catalogue.loadClassNames();
    prompt.answerNext(options.registerDll);
    catalogue.matchAddinDll(project, [] {}, [] { return true; });
    if (const auto* run = failedRun(0)) return toolFailure(*run);
    for (const auto& run : launcher.runs)
        s.out << kOutRegistered << project.dllPath << kOutWith << run.program << "\n";
    if (project.clsid.empty()) {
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
        RegFileWriter writer(files, prompt, launcher, s.exeFolder, s.codePage);
        AddinManifestWriter manifestWriter(files, prompt, s.exeFolder, s.toUtf8);
        const std::size_t runsBefore = launcher.runs.size();
        prompt.answerNext(options.merge);
        writer.writeRegFiles(project, project.regFileName, project.unregFileName);
        // As Build Script does: an add-in that Inventor loads unregistered
        // also gets the manifest it is loaded from; any other gets none.
        manifestWriter.writeAddinManifest(project);
        if (!files.failures.empty()) return fileFailure(files.failures.front());
        if (const auto* run = failedRun(runsBefore)) return toolFailure(*run);
        for (std::size_t i = runsBefore; i < launcher.runs.size(); ++i)
            s.out << kOutMerged << project.regFileName << kOutWith << launcher.runs[i].program
                  << "\n";
    }

    if (!options.writeScript && !options.compile) return kExitOk;
    NsiScriptWriter scriptWriter(files, prompt, s.exeFolder, s.defaultNsiTemplate,
                                   s.defaultNetNsiTemplate);
    InstallerBuildContext context{scriptWriter, files, s.registry, launcher, shell, prompt, logViewer};
    const std::string scriptPath = project.dllFolder + project.dllBaseName + ".nsi";
    const auto scriptFailure = [&] {
        return fileFailure(files.failures.empty()
                               ? RecordingFiles::Failure{kMsgCannotWrite + scriptPath, kMsgNotThere}
                               : files.failures.back());
    };
    if (!options.compile) {
        if (!writeInstallerScript(project, context)) return scriptFailure();
        return kExitOk;
    }

    const std::size_t runsBefore = launcher.runs.size();
    files.unsaid.push_back(project.dllFolder + compilerLogName(project.installerName));
    prompt.answerNext(false);
    const InstallerBuildEnd end = buildInstaller(project, context);
    if (end == InstallerBuildEnd::ScriptFailed) return scriptFailure();
    // Refused before anything was written.
    if (end == InstallerBuildEnd::SignCommandRefused) return kExitBuildCheck;
    const std::string installerPath = project.dllFolder + project.installerName;
    const std::string logPath = project.dllFolder + compilerLogName(project.installerName);
    switch (end) {
    case InstallerBuildEnd::Built:
        s.out << kOutBuilt << installerPath << kOutCompilerLog << logPath << ")\n";
        return kExitOk;
    case InstallerBuildEnd::FolderFailed:
        return fileFailure(files.failures.back());
    case InstallerBuildEnd::NoCompiler:
        s.err << me << kMsgNoMakensis << "\n";
        return kExitTool;
    case InstallerBuildEnd::CompilerEntryBad:
        s.err << me << kMsgNsisEntryNotAFolder << "\n";
        return kExitTool;
    case InstallerBuildEnd::CompileFailed: {
        const WaitingLauncher::Run& run = launcher.runs.back();
        if (run.outcome.problem == LaunchProblem::TimedOut)
            s.err << me << run.program << kMsgTookLonger << s.timeoutSeconds << kMsgSecondsAndWasEnded;
        else if (run.exitCode != 0)
            s.err << me << run.program << kMsgFailedWithExitCode << run.exitCode;
        else
            s.err << me << run.program << kMsgWroteNo << installerPath;
        s.err << kMsgItsLogIs << logPath << "\n";
        return kExitTool;
    }
    case InstallerBuildEnd::CompilerCannotSign:
        return kExitTool;
    case InstallerBuildEnd::CompilerNotRun:
        if (launcher.runs.size() > runsBefore) return toolFailure(launcher.runs.back());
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
