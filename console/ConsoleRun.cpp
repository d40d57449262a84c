#include "console/ConsoleRun.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "console/ConsoleNarrator.h"
#include "external/CompilerLog.h"
#include "external/InstallerBuild.h"
#include "external/RegeditMerge.h"
#include "generators/AddinManifestWriter.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "generators/TemplateStore.h"
#include "loadcheck/BuildsCheck.h"
#include "project/AddinBuilds.h"
#include "project/AddinProject.h"
#include "project/Bitness.h"
#include "project/BuildFiles.h"
#include "project/DllVersion.h"
#include "project/FileSystem.h"
#include "project/ProjectFile.h"
#include "project/ToolChoice.h"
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
        const auto u = static_cast<unsigned char>(text[i]);
        // Words from a file or a DLL may hold a terminal's control characters.
        if (u == 0x7F || (u < 0x20 && text[i] != '\r' && text[i] != '\n' && text[i] != '\t')) {
            plain += shownEscaped(text.substr(i, 1));
            continue;
        }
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

// A DLL the system would not let be written is a file failure, a sign
// command that failed a tool's; what the DLL holds refuses like the check.
int registryFreeExitCode(RegistryFreeEnd end) {
    switch (end) {
    case RegistryFreeEnd::CannotRead:
    case RegistryFreeEnd::CannotWrite:
    case RegistryFreeEnd::CannotReplace: return kExitFile;
    case RegistryFreeEnd::SignFailed: return kExitTool;
    default: return kExitBuildCheck;
    }
}

// Where each value of the run came from: an option, the project file's key
// and line, or neither (derived). The build check's messages and the files'
// check name them so.
struct RunSources {
    std::string projectPath;
    std::deque<std::string> words;  // the file's names, kept for FieldNames
    FieldNames names = consoleFieldNames();
    std::vector<std::pair<std::string AddinProject::*, std::string>> fromFile;
    std::set<std::string> givenKeys;

    RunSources(const std::string& path, const ProjectFileValues& file,
               const std::vector<const AddinField*>& set, const std::set<std::string>& given)
        : projectPath(path), givenKeys(given) {
        // names points into words, which never moves.
        for (const AddinField* key : set) {
            if (!key->text) continue;
            words.push_back(projectValueSource(file, *key, path));
            fromFile.emplace_back(key->text, words.back());
            for (FieldNames::Name& name : names.names)
                if (name.member == key->text) name.name = words.back().c_str();
        }
    }

    RunSources(const RunSources&) = delete;
    RunSources& operator=(const RunSources&) = delete;

    BuildFileSource sourceOf(std::string AddinProject::*member) const {
        for (const auto& [fileMember, words] : fromFile)
            if (fileMember == member) return {words, true};
        bool given = member == &AddinProject::dllPath;
        for (const AddinField& key : projectKeys())
            if (key.text == member && givenKeys.count(key.key)) given = true;
        if (!given) return {};
        for (const FieldNames::Name& name : consoleFieldNames().names)
            if (name.member == member) return {name.name, false};
        return {};
    }
};

int msiExitCode(MsiBuildEnd end) {
    switch (end) {
    case MsiBuildEnd::Built: return kExitOk;
    case MsiBuildEnd::Refused: return kExitBuildCheck;
    case MsiBuildEnd::FileMissing: return kExitFile;
    case MsiBuildEnd::Failed:
    case MsiBuildEnd::SignFailed: return kExitTool;
    }
    return kExitTool;
}

// signSource: where the sign command came from, said before it runs.
// upgradeCode: the one the Windows Installer package carries, when one was built.
int runSteps(const ConsoleOptions& options, ConsoleServices& s, const RunSources& sources,
             const std::string& signSource, std::string& upgradeCode) {
    ConsolePrompt prompt(s.err);
    FileSystem& files = s.files;
    PrintedLog logViewer(s.err);
    NoEditor shell;
    AddinProject project = options.project;
    const std::string me = s.program + ": ";
    ConsoleNarrator narrator(s.out, s.err, s.program);

    struct FileFailure {
        std::string what;  // e.g. "cannot write C:\\a\\Reg-A.reg"
        std::string reason;
    };
    const auto fileFailure = [&](const FileFailure& failure) {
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
        if (!path->empty() && !files.readAll(*path, bytes)) {
            const std::string reason = files.lastFailure();
            return fileFailure({kMsgCannotRead + *path, reason.empty() ? s.systemError() : reason});
        }
    }

    // As the window does when the DLL is chosen: its machine picks the
    // registry view, the tools and the installer's target.
    readDllFacts(project, files, s.launcher.platform().windows);

    // The values are checked before anything is registered: only the
    // class, still to be found, may be missing.
    if (const auto message = buildCheck(project, sources.names, ClassFields::Pending)) {
        prompt.tell(*message);
        return kExitBuildCheck;
    }
    if (options.compile)
        if (const auto refusal = signCommandRefusal(project)) {
            prompt.tell(*refusal);
            return kExitBuildCheck;
        }
    // No output may land on an input or on another output, whichever steps run.
    const BuildFiles buildSet =
        buildFiles(project, sources.projectPath, options.saveProject, templatePaths(s.exeFolder),
                   [&](std::string AddinProject::*member) { return sources.sourceOf(member); });
    if (const auto problem = buildFilesProblem(buildSet, project.dllFolder, [&](std::string_view path) {
            return foldCase(path, s.caseRules);
        }))
        return fileFailure({problem->what, problem->reason});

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
                  [] { return true; }, nullptr});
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
    // The class's name comes from the DLL's own metadata.
    s.out << kOutClass << shownEscaped(project.className) << " " << project.clsid << kOutServedBy
          << project.serverPath << "\n";

    if (const auto message = buildCheck(project, sources.names)) {
        prompt.tell(*message);
        return kExitBuildCheck;
    }
    // Each build's class and runtime, read from its DLL.
    if (const auto message = buildsCheck(project, files)) {
        prompt.tell(*message);
        return kExitBuildCheck;
    }

    // Only once every value has passed the check: the DLL itself changes.
    if (project.makeRegistryFree && canMakeRegistryFree(project)) {
        const ToolChoice tools = chooseTools(s.launcher.platform(), project.dllBits);
        const std::string threading =
            s.registry.queryText(RegRoot::ClassesRoot, "CLSID\\" + project.clsid + "\\InprocServer32",
                                 "ThreadingModel", tools.view);
        const RegistryFreeOutcome made =
            s.makeRegistryFree(registryFreeRequest(project, threading));
        const std::string message = registryFreeMessage(project.dllPath, project.clsid, made);
        if (!made.changed() && made.end != RegistryFreeEnd::AlreadyDeclared) {
            s.err << me << message << "\n";
            return registryFreeExitCode(made.end);
        }
        s.out << message << "\n";
        // As a new pick of the DLL would find it: the class it declares now.
        readDllFacts(project, files, s.launcher.platform().windows);
        project.registryFree = project.declaration.found() &&
                               sameClsid(project.declaration.clsid, project.clsid);
        project.serverPath = project.dllPath;
    } else if (!project.dllIsDotNet && !project.registryFree) {
        s.out << kMsgRegistryRoadReleases << "\n";
    }

    if (options.writeReg) {
        RegFileWriter writer(files, s.exeFolder, s.codePage);
        AddinManifestWriter manifestWriter(files, s.exeFolder, s.ansi.toUtf8);
        // --merge answers the window's offer, and regedit is waited for, so
        // that its exit code is known.
        std::optional<ProgramRun> merge;
        const auto offerMerge = [&](const RegFilesOutcome& soFar) {
            narrator.tellRegFileWritten(soFar);
            // As the window, which does not offer it for such an add-in.
            if (project.registryFree) {
                if (options.merge) s.err << me << kMsgMergeRegistryFree << "\n";
                return;
            }
            if (!prompt.answered(kMsgAddToRegistry, options.merge)) return;
            merge = runAndWait(s.launcher,
                               regeditMergeCommandLine(s.launcher, project, project.regFilePath),
                               kStyleMinimizedFocus, Elevation::AsManifested);
            if (!merge->started) prompt.tell(notStartedMessage(kMsgRegeditFailed, merge->outcome));
        };
        std::optional<FileWritten> failure = narrator.tellRegFiles(
            writer.writeRegFiles(project, project.regFilePath, project.unregFilePath, offerMerge));
        // As Build Script does: an add-in that Inventor loads unregistered
        // also gets the manifest it is loaded from; any other gets none.
        const std::optional<FileWritten> manifestFailure =
            narrator.tellManifest(manifestWriter.writeAddinManifest(project));
        if (!failure) failure = manifestFailure;
        // And each further build's, beside its DLL.
        if (!failure)
            for (const ManifestOutcome& build : manifestWriter.writeBuildManifests(project))
                if (!failure) failure = narrator.tellManifest(build);
        if (failure) return narrator.cannotWrite(*failure);
        if (merge && merge->failed()) return toolFailure(*merge);
        if (merge) s.out << kOutMerged << project.regFilePath << kOutWith << merge->program << "\n";
    }

    if (options.msi) {
        if (project.signCommand.find_first_not_of(" \t") != std::string::npos)
            s.out << kOutSigningWith << signSource << ": " << project.signCommand << std::endl;
        const auto nameOf = [&](std::string AddinProject::*member) {
            for (const FieldNames::Name& name : sources.names.names)
                if (name.member == member) return std::string(name.name);
            return std::string();
        };
        const MsiBuildOutcome built =
            buildMsi(project, files, *s.msiWriter, s.launcher, nameOf(&AddinProject::productVersion),
                     nameOf(&AddinProject::upgradeCode));
        if (built.end != MsiBuildEnd::Built) {
            // A sign command that was ended is said as the other tools' ends are.
            const LaunchProblem ended = built.signRun.outcome.problem;
            if (ended == LaunchProblem::TimedOut || ended == LaunchProblem::WindowClosed)
                return toolFailure(built.signRun);
            s.err << me << plainLines(built.message) << "\n";
            return msiExitCode(built.end);
        }
        upgradeCode = built.upgradeCode;
        s.out << kOutBuilt << built.path << std::endl;
    }

    if (!options.writeScript && !options.compile) return kExitOk;
    NsiScriptWriter scriptWriter(files, s.exeFolder, s.defaultNsiTemplate, s.defaultNetNsiTemplate);
    InstallerBuildContext context{scriptWriter, files,  s.registry, s.launcher,
                                  shell,        prompt, logViewer,  [&](const ScriptWrite& written) {
                                      narrator.tellScript(written);
                                  }};
    const ScriptWrite script = writeInstallerScript(project, context);
    context.tellScript(script);
    if (script.end != ScriptWritten::Yes) return narrator.cannotWriteScript(script);
    if (!options.compile) return kExitOk;

    // As Create Installer goes on in the window, every question answered No.
    prompt.answered(kMsgLaunchEditor, false);
    // The checkout is trusted as the command line is, but what runs is said.
    if (!makensisSignOptions(project.signCommand).arguments.empty())
        s.out << kOutSigningWith << signSource << ": " << project.signCommand << std::endl;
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
    const auto keep = [&](const AddinField& key) { return options.givenKeys.count(key.key) > 0; };

    // A port or a console is never opened: it would wait for ever.
    if (deviceName(project.dllPath)) {
        s.err << me << kMsgCannotRead << project.dllPath << ": " << kMsgIsADevice << "\n";
        return kExitFile;
    }
    // What the command line leaves open comes from the project file or, with
    // none, from the DLL's version resource. A build server stops at a
    // damaged file rather than build with the usual values.
    const ProjectFileRead read = readProjectFile(s.files, projectPath, project.dllFolder, s.ansi);
    std::vector<const AddinField*> fromFile;
    switch (read.state) {
    case ProjectFileState::Read:
        fromFile = applyProjectFile(read.file, project, keep);
        s.out << kOutRead << projectPath << "\n";
        for (const OtherKey& other : read.file.otherKeys)
            s.out << "  " << otherKeyNotice(other) << "\n";
        break;
    case ProjectFileState::Damaged:
        s.err << me << kMsgCannotRead << projectPath << ": " << read.problem << "\n";
        return kExitFile;
    case ProjectFileState::Missing:
        // --save-project makes the file --project names.
        if (given && !options.saveProject) {
            s.err << me << kMsgCannotRead << projectPath << ": " << kMsgNotThere << "\n";
            return kExitFile;
        }
        if (const auto facts = readDllVersionFacts(project.dllPath)) {
            const auto set = applyVersionFacts(*facts, project, keep);
            if (!set.empty()) {
                s.out << kOutFromVersion;
                for (const AddinField* key : set) s.out << " " << key->key;
                s.out << "\n";
            }
        }
        break;
    }

    const RunSources sources(projectPath, read.file, fromFile, options.givenKeys);
    const bool signGiven = options.givenKeys.count(keyOf(&AddinProject::signCommand)) > 0;
    std::string upgradeCode;
    const int code =
        runSteps(run, s, sources, signGiven ? std::string("--sign") : projectPath, upgradeCode);
    if (code != kExitOk || !options.saveProject) return code;
    // Kept, so that the next version's package replaces this one.
    if (!upgradeCode.empty()) project.upgradeCode = upgradeCode;
    const ProjectFileText text =
        formatProjectFile(project, read.encoding, s.ansi, read.file.otherKeys);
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
