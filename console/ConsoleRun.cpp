#include "console/ConsoleRun.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "common/Sentence.h"
#include "console/ConsoleNarrator.h"
#include "external/CompilerLog.h"
#include "external/InstallerBuild.h"
#include "external/RegeditMerge.h"
#include "generators/TemplateStore.h"
#include "project/AddinBuilds.h"
#include "project/AddinProject.h"
#include "dllreader/Bitness.h"
#include "project/FileSystem.h"
#include "project/ProjectFile.h"
#include "project/RememberedValues.h"
#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"
#include "workflow/AddinWorkflow.h"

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

namespace {

// A DLL the system would not let be written is a file failure, a sign
// command that failed a tool's; what the DLL holds refuses like the check.
int registryFreeExitCode(RegistryFreeEnd end) {
    switch (end) {
    case RegistryFreeEnd::CannotRead:
    case RegistryFreeEnd::CannotWrite:
    case RegistryFreeEnd::CannotReplace:
    case RegistryFreeEnd::ChangedMeanwhile: return kExitFile;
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

// The steps of a run, in the order the window takes them: one short
// function each, every one answering kExitOk to go on or the run's exit code.
class ConsoleSteps {
public:
    // signSource: where the sign command came from, said before it runs.
    ConsoleSteps(const ConsoleOptions& options, ConsoleServices& s, const RunSources& sources,
                 std::string signSource)
        : options_(options),
          s_(s),
          sources_(sources),
          signSource_(std::move(signSource)),
          files_(s.files),
          project_(options.project),
          prompt_(s.err),
          narrator_(s.out, s.err, s.program),
          workflow_({s.files, s.registry, s.launcher, s.caseRules, s.exeFolder, s.codePage,
                     s.ansi.toUtf8, s.defaultNsiTemplate, s.defaultNetNsiTemplate,
                     s.makeRegistryFree, s.msiWriter}) {}

    // upgradeCode: the one the Windows Installer package carries, when one was built.
    int run(std::string& upgradeCode) {
        using Step = int (ConsoleSteps::*)();
        static const Step before[] = {
            &ConsoleSteps::readInputs,     &ConsoleSteps::checkValues,
            &ConsoleSteps::checkOutputs,   &ConsoleSteps::findClass,
            &ConsoleSteps::checkWithClass, &ConsoleSteps::checkFiles,
            &ConsoleSteps::makeRegistryFree};
        for (const Step step : before)
            if (const int code = (this->*step)(); code != kExitOk) return code;
        if (options_.writeReg)
            if (const int code = writeRegFiles(); code != kExitOk) return code;
        if (options_.msi)
            if (const int code = buildPackage(upgradeCode); code != kExitOk) return code;
        if (!options_.writeScript && !options_.compile) return kExitOk;
        return createInstaller();
    }

private:
    struct FileFailure {
        std::string what;  // e.g. "cannot write C:\\a\\Reg-A.reg"
        std::string reason;
    };

    int fileFailure(const FileFailure& failure) {
        error(fill(kMsgFileFailure, {{"what", failure.what}, {"reason", failure.reason}}));
        return kExitFile;
    }
    void error(const std::string& sentence) { narrator_.error(sentence); }
    int toolFailure(const ProgramRun& run) { return narrator_.toolFailure(run, s_.timeoutSeconds); }
    int refused(const std::optional<std::string>& message) {
        if (!message) return kExitOk;
        prompt_.tell(*message);
        return kExitBuildCheck;
    }
    // The values and the builds are refused as the window's boxes read, the
    // files as a file failure.
    int refused(BuildCheckRequest::Values values, bool builds, bool files) {
        BuildCheckRequest request(sources_.names, values);
        request.builds = builds;
        request.files = files;
        // The package's values are checked with the others, before anything is written.
        request.msi = options_.msi;
        request.madeRegistryFree = makesRegistryFree();
        request.projectFile = sources_.projectPath;
        request.projectFileWritten = options_.saveProject;
        request.sourceOf = [&](std::string AddinProject::*member) {
            return sources_.sourceOf(member);
        };
        const auto refusal = workflow_.check(project_, request);
        if (!refusal) return kExitOk;
        if (refusal->kind == BuildRefusal::Kind::Files)
            return fileFailure({refusal->files.what, refusal->files.reason});
        return refused(refusal->message);
    }
    // Whether the run embeds the class in the DLL before the files are written.
    bool makesRegistryFree() const {
        return project_.makeRegistryFree && canMakeRegistryFree(project_);
    }
    void saySigning() {
        s_.out << fill(kOutSigning, {{"source", signSource_}, {"command", project_.signCommand}})
               << std::endl;
    }

    // The DLL and the documents the installer takes must be readable; the
    // window would build an installer without a missing readme or licence.
    // Then, as the window does when the DLL is chosen: its machine picks the
    // registry view, the tools and the installer's target.
    int readInputs() {
        for (const std::string* path :
             {&project_.dllPath, &project_.readmePath, &project_.licensePath}) {
            std::string bytes;
            if (path->empty()) continue;
            const ReadOutcome read = files_.readAll(*path, bytes);
            if (!read)
                return fileFailure({fill(kMsgCannotRead, {{"path", *path}}),
                                    read.reason.empty() ? s_.systemError() : read.reason});
        }
        readDllFacts(project_, files_, s_.launcher.platform().windows);
        return kExitOk;
    }

    // The values are checked before anything is registered: only the
    // class, still to be found, may be missing.
    int checkValues() {
        if (const int code = releasesWithoutFirst(); code != kExitOk) return code;
        if (const int code = refused(BuildCheckRequest::Values::ClassPending, false, false))
            return code;
        return options_.compile ? refused(signCommandRefusal(project_)) : kExitOk;
    }

    // "--releases -2025" leaves the first release empty: said as what is
    // wrong with the value, not as a value nobody gave.
    int releasesWithoutFirst() {
        const bool given = options_.givenKeys.count(keyOf(&AddinProject::firstRelease)) > 0;
        if (!given || !project_.firstRelease.empty() || !project_.minInventorVersion.empty() ||
            project_.lastRelease.empty())
            return kExitOk;
        return refused(fill(kMsgReleasesNoFirst, {{"value", "-" + project_.lastRelease}}));
    }

    // No output may land on an input or on another output, whichever steps run.
    int checkOutputs() { return refused(BuildCheckRequest::Values::None, false, true); }

    int findClass() {
        ClassCatalogue catalogue(s_.registry, s_.launcher, s_.caseRules);
        catalogue.readClassList();
        // --register answers the first offer; one made again after it is
        // declined, so a registration that finds no class is tried once.
        bool offered = false;
        const ClassMatch match = catalogue.findAddinClass(
            project_, {[&] {
                           const bool yes = options_.registerDll && !offered;
                           offered = true;
                           return prompt_.answered(kMsgDllNotFound, yes);
                       },
                       [] { return true; }, nullptr});
        tellClassMatch(match, project_.clsid, prompt_, [] {});
        for (const ProgramRun& run : match.registrations)
            if (run.failed()) return toolFailure(run);
        if (match.end == ClassMatch::End::Declined) return toolFailure(match.declined);
        for (const ProgramRun& run : match.registrations)
            s_.out << fill(kOutRegistered, {{"dll", project_.dllPath}, {"program", run.program}})
                   << "\n";
        if (!match.found()) {
            // RegAsm cannot register a .NET (Core) assembly: no hint for it.
            const bool registrable = !(project_.dllIsDotNet && project_.declaration.netCore);
            const bool hint = !options_.registerDll && registrable;
            error(fill(hint ? kMsgNoClassRegisterHint : kMsgNoClass, {{"dll", project_.dllPath}}));
            return kExitNoClass;
        }
        // The class's name comes from the DLL's own metadata.
        s_.out << fill(kOutClass, {{"name", shownEscaped(project_.className)},
                                   {"clsid", project_.clsid},
                                   {"server", project_.serverPath}})
               << "\n";
        return kExitOk;
    }

    // Every value, then each build's class and runtime, read from its DLL;
    // then what the registry-free installer takes from an earlier step.
    int checkWithClass() {
        if (const int code = refused(BuildCheckRequest::Values::Whole, true, false)) return code;
        return manifestsForTheInstaller();
    }

    // The registry-free installer installs each build's .addin, which
    // --write-reg writes; without it they must be there already.
    int manifestsForTheInstaller() {
        if (!options_.compile || options_.writeReg) return kExitOk;
        if (!loadsUnregistered(project_) && !makesRegistryFree()) return kExitOk;
        std::vector<std::string> manifests{addinManifestPath(project_)};
        const BuildTable table = addinBuilds(project_);
        if (table.ok() && table.builds.size() > 1)
            for (const AddinBuild& build : table.builds)
                manifests.push_back(addinManifestPath(buildRecord(project_, build)));
        for (const std::string& manifest : manifests)
            if (!files_.fileExists(manifest)) {
                error(fill(kMsgInstallerNeedsAddin, {{"file", manifest}}));
                return kExitFile;
            }
        return kExitOk;
    }

    // The files each build ships, said; one that nothing provides stops the
    // run before anything is written.
    int checkFiles() {
        const std::vector<BuildFileList> lists =
            projectFileLists(files_, project_, s_.machineFiles);
        s_.out << fileListsText(lists);
        if (!missingCount(lists)) return kExitOk;
        error(plainLines(filesMissingMessage(lists)));
        return kExitFilesMissing;
    }

    // Only once every value has passed the check: the DLL itself changes.
    int makeRegistryFree() {
        if (!project_.makeRegistryFree || !canMakeRegistryFree(project_)) {
            if (!project_.dllIsDotNet && !project_.registryFree)
                s_.out << kMsgRegistryRoadReleases << "\n";
            return kExitOk;
        }
        // The checkout is trusted as the command line is, but what runs is said.
        const std::optional<RegistryFreeOutcome> made =
            workflow_.makeRegistryFree(project_, [this] {
                saySigning();
                return true;
            });
        if (!made) return kExitOk;
        // A sign command ended at the limit is said with the limit.
        const std::string message =
            made->end == RegistryFreeEnd::SignFailed &&
                    made->signRun.outcome.problem == LaunchProblem::TimedOut
                ? fill(kMsgDllSignTimedOut, {{"dll", project_.dllPath},
                                             {"seconds", std::to_string(s_.timeoutSeconds)}})
                : registryFreeMessage(project_.dllPath, project_.clsid, *made);
        if (!made->changed() && made->end != RegistryFreeEnd::AlreadyDeclared) {
            error(message);
            return registryFreeExitCode(made->end);
        }
        s_.out << message << "\n";
        return kExitOk;
    }

    int writeRegFiles() {
        // --merge answers the window's offer, and regedit is waited for, so
        // that its exit code is known.
        BuildScriptChoices choices;
        choices.afterRegFile = [&](const RegFilesOutcome& soFar) {
            narrator_.tellRegFileWritten(soFar);
            // As the window, which does not offer it for such an add-in.
            if (project_.registryFree && options_.merge) error(kMsgMergeRegistryFree);
        };
        choices.merge = [&] { return prompt_.answered(kMsgAddToRegistry, options_.merge); };
        choices.waitForMerge = true;
        choices.mergeNotStarted = [&](const ProgramRun& run) {
            prompt_.tell(notStartedMessage(kMsgRegeditFailed, run.outcome));
        };
        const BuildScriptOutcome built = workflow_.buildScript(project_, choices);
        // Every file is named as written; the first that failed ends the run.
        std::optional<FileWritten> failure = narrator_.tellRegFiles(built.regFiles);
        std::vector<const ManifestOutcome*> manifests{&built.manifest};
        for (const ManifestOutcome& build : built.builds) manifests.push_back(&build);
        for (const ManifestOutcome* manifest : manifests) {
            const std::optional<FileWritten> failed = narrator_.tellManifest(*manifest);
            if (!failure) failure = failed;
        }
        if (failure) return narrator_.cannotWrite(*failure);
        const std::optional<ProgramRun>& merge = built.merge;
        if (merge && merge->failed()) return toolFailure(*merge);
        if (merge)
            s_.out << fill(kOutMerged,
                           {{"file", project_.regFilePath}, {"program", merge->program}})
                   << "\n";
        return kExitOk;
    }

    int buildPackage(std::string& upgradeCode) {
        if (project_.signCommand.find_first_not_of(" \t") != std::string::npos) saySigning();
        const auto nameOf = [&](std::string AddinProject::*member) {
            return std::string(sources_.names.nameOf(member));
        };
        const MsiBuildOutcome built = workflow_.createMsi(
            project_, nameOf(&AddinProject::productVersion), nameOf(&AddinProject::upgradeCode));
        if (built.end != MsiBuildEnd::Built) {
            // A sign command that was ended is said as the other tools' ends are.
            const LaunchProblem ended = built.signRun.outcome.problem;
            if (ended == LaunchProblem::TimedOut || ended == LaunchProblem::WindowClosed)
                return toolFailure(built.signRun);
            error(plainLines(built.message));
            return msiExitCode(built.end);
        }
        upgradeCode = built.upgradeCode;
        s_.out << fill(kOutBuilt, {{"path", built.path}}) << std::endl;
        return kExitOk;
    }

    // As Create Installer goes on in the window, every question answered
    // No; with --no-compile, the script alone.
    int createInstaller() {
        int code = kExitOk;
        InstallerBuildContext context = workflow_.installerContext(shell_, prompt_);
        context.compile = options_.compile;
        context.tellScript = [this](const ScriptWrite& written) { narrator_.tellScript(written); };
        context.editScriptInstead = [this] {
            narrator_.tellNoEditor();
            // The checkout is trusted as the command line is, but what runs is said.
            if (!makensisSignOptions(project_.signCommand).arguments.empty()) saySigning();
            return false;
        };
        context.tellCompiled = [&](const CompileOutcome& compiled) {
            code = narrator_.tellCompiled(project_, compiled, s_.timeoutSeconds);
            return AfterCompile::Nothing;
        };
        const InstallerBuildOutcome built = workflow_.createInstaller(project_, context);
        if (built.script && built.script->end != ScriptWritten::Yes)
            return narrator_.cannotWriteScript(*built.script);
        return code;
    }

    const ConsoleOptions& options_;
    ConsoleServices& s_;
    const RunSources& sources_;
    const std::string signSource_;
    FileSystem& files_;
    AddinProject project_;
    ConsolePrompt prompt_;
    NoEditor shell_;
    ConsoleNarrator narrator_;
    AddinWorkflow workflow_;
};

}  // namespace

int runConsole(const ConsoleOptions& options, ConsoleServices& s) {
    const std::string me = s.program + ": ";
    ConsoleOptions run = options;
    AddinProject& project = run.project;
    const bool given = !options.projectFile.empty();
    const std::string projectPath = given ? options.projectFile : projectFilePath(project);
    const auto keep = [&](const AddinField& key) { return options.givenKeys.count(key.key) > 0; };

    // A file the run cannot read or write ends it, with the reason.
    const auto fileFailure = [&](const char* sentence, const std::string& path,
                                 const std::string& reason) {
        s.err << me
              << fill(kMsgFileFailure,
                      {{"what", fill(sentence, {{"path", path}})}, {"reason", reason}})
              << "\n";
        return kExitFile;
    };
    // A port or a console is never opened: it would wait for ever.
    if (deviceName(project.dllPath))
        return fileFailure(kMsgCannotRead, project.dllPath, kMsgIsADevice);
    // What the command line leaves open comes from the project file or, with
    // none, from the DLL's version resource. A build server stops at a
    // damaged file rather than build with the usual values.
    const RememberedValues remembered = rememberValues(project, s.files, projectPath, s.ansi, keep);
    const ProjectFileRead& read = remembered.read;
    switch (read.state) {
    case ProjectFileState::Read:
        s.out << fill(kOutRead, {{"path", projectPath}}) << "\n";
        for (const OtherKey& other : read.file.otherKeys)
            s.out << "  " << otherKeyNotice(other) << "\n";
        break;
    case ProjectFileState::Damaged: return fileFailure(kMsgCannotRead, projectPath, read.problem);
    case ProjectFileState::Missing:
        // --save-project makes the file --project names.
        if (given && !options.saveProject)
            return fileFailure(kMsgCannotRead, projectPath, kMsgNotThere);
        if (remembered.from == RememberedFrom::VersionFacts) {
            std::string keys;
            for (const AddinField* key : remembered.set) keys += std::string(" ") + key->key;
            s.out << fill(kOutFromVersion, {{"keys", keys}}) << "\n";
        }
        break;
    }

    const RunSources sources(projectPath, read.file,
                             remembered.from == RememberedFrom::ProjectFile
                                 ? remembered.set
                                 : std::vector<const AddinField*>(),
                             options.givenKeys);
    if (options.listFiles) {
        const std::vector<BuildFileList> lists =
            projectFileLists(s.files, project, s.machineFiles);
        s.out << fileListsText(lists);
        return missingCount(lists) ? kExitFilesMissing : kExitOk;
    }
    const bool signGiven = options.givenKeys.count(keyOf(&AddinProject::signCommand)) > 0;
    std::string upgradeCode;
    ConsoleSteps steps(run, s, sources, signGiven ? std::string("--sign") : projectPath);
    const int code = steps.run(upgradeCode);
    if (code != kExitOk || !options.saveProject) return code;
    // Kept, so that the next version's package replaces this one.
    if (!upgradeCode.empty()) {
        project.upgradeCode = upgradeCode;
        project.msiVersion = project.productVersion;
    }
    const ProjectFileText text =
        projectFileToWrite(s.files, projectPath, project, s.ansi, read.file.otherKeys);
    if (!text.ok) return fileFailure(kMsgCannotWrite, projectPath, text.problem);
    const WriteOutcome written = s.files.writeWhole(projectPath, text.text);
    if (!written.ok()) return fileFailure(kMsgCannotWrite, projectPath, written.reason);
    s.out << fill(console_words::kWrote, {{"path", projectPath}}) << "\n";
    return kExitOk;
}

}  // namespace vantrel
