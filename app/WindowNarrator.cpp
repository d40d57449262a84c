#include "app/WindowNarrator.h"

#include "app/WindowWords.h"
#include "common/Sentence.h"
#include "external/CompilerLog.h"
#include "project/AddinProject.h"

namespace vantrel {

using namespace window_words;

void WindowNarrator::tellNotices(const TemplateNotices& notices) {
    for (const TemplateNotice& notice : notices)
        prompt_.tell(
            fill(notice.problem == TemplateProblem::NotFoundOrEmpty ? kTemplateNotFoundOrEmpty
                                                                    : kTemplateUnreadable,
                 {{"path", notice.path}}),
            kAppTitle, Icon::Critical);
}

void WindowNarrator::tellFailure(const FileWritten& file, const std::string& shownName) {
    const char* sentence = nullptr;
    switch (file.result) {
    case WriteResult::Ok: return;
    case WriteResult::OpenFailed: sentence = kFileNotOpened; break;
    case WriteResult::WriteFailed: sentence = kFileNotWritten; break;
    case WriteResult::PathTooLong: sentence = kFilePathTooLong; break;
    }
    prompt_.tell(fill(sentence, {{"file", shownName}}));
}

void WindowNarrator::tellRegFileWritten(const RegFilesOutcome& soFar) {
    tellNotices(soFar.loaded);
    regFileTold_ = true;
}

bool WindowNarrator::tellRegFiles(const RegFilesOutcome& outcome) {
    if (!regFileTold_) tellNotices(outcome.loaded);
    regFileTold_ = false;
    if (!outcome.reg.ok()) {
        tellFailure(outcome.reg, outcome.reg.path);
        return false;
    }
    if (outcome.unreg) tellFailure(*outcome.unreg, outcome.unreg->path);
    tellNotices(outcome.reloaded);
    return outcome.end() == RegFilesWritten::Both;
}

bool WindowNarrator::tellManifest(const ManifestOutcome& outcome) {
    tellNotices(outcome.notices);
    tellFailure(outcome.file, outcome.file.path);
    return outcome.end != ManifestWritten::Failed;
}

void WindowNarrator::tellScriptFile(const ScriptOutcome& outcome) {
    tellNotices(outcome.notices);
    tellFailure(outcome.file, splitPath(outcome.file.path).file);
}

void WindowNarrator::tellScript(const ScriptWrite& write) {
    tellScriptFile(write.outcome);
    prompt_.tell(write.end == ScriptWritten::Yes ? kScriptCreated : kScriptFailed);
}

bool WindowNarrator::askEditScript() { return prompt_.yes(kLaunchEditor, kTitleLaunchScript); }

AfterCompile WindowNarrator::tellCompiled(const AddinProject& project,
                                          const CompileOutcome& compiled, LogViewer& log) {
    using End = CompileOutcome::End;
    const LaunchOutcome& launch = compiled.lastRun.outcome;
    const auto editIf = [](bool yes) {
        return yes ? AfterCompile::EditScript : AfterCompile::Nothing;
    };
    switch (compiled.end) {
    case End::FolderFailed:
        prompt_.tell(fill(kFolderFailed, {{"folder", project.dllFolder}}));
        break;
    case End::NoCompiler: prompt_.tell(kNoNsis); break;
    case End::CompilerEntryBad: prompt_.tell(kNsisEntryNotAFolder); break;
    case End::CompilerNotRun:
        // The window is gone: nothing more is asked or shown.
        if (launch.problem == LaunchProblem::WindowClosed) break;
        if (launch.problem == LaunchProblem::Declined) {
            prompt_.tell(declinedMessage(launch));
            break;
        }
        return editIf(prompt_.yes(withSystemReason(kCompilerNotRun, launch), kTitleLaunchScript));
    case End::CompilerCannotSign:
        prompt_.tell(compiled.versionLine.empty()
                         ? std::string(kNsisVersionUnknown)
                         : fill(kNsisTooOld, {{"version", compiled.versionLine}}));
        break;
    case End::CompileFailed:
        // Shown first and left open: the user reads it while answering.
        if (compiled.logRead)
            log.show(fill(kLogTitle, {{"log", compilerLogName(project.installerName)}}),
                     compiled.log, compiled.error.line);
        return editIf(prompt_.yes(compilerFailureText(kBuildFailed, compiled.error,
                                                      compilerLogPath(project), compiled.logRead),
                                  kTitleLaunchScript));
    case End::NotSigned:
        prompt_.tell(fill(kNotSigned, {{"installer", installerPath(project)},
                                       {"problem", compiled.signatureProblem}}));
        break;
    case End::Built:
        return prompt_.yes(kRunInstaller) ? AfterCompile::RunInstaller : AfterCompile::Nothing;
    }
    return AfterCompile::Nothing;
}

void WindowNarrator::tellInstallerNotStarted(const LaunchOutcome& launch) {
    prompt_.tell(notStartedMessage(kInstallerNotStarted, launch));
}

void WindowNarrator::bind(InstallerBuildContext& c, const AddinProject& project, LogViewer& log) {
    c.tellScript = [this](const ScriptWrite& write) { tellScript(write); };
    c.editScriptInstead = [this] { return askEditScript(); };
    c.tellCompiled = [this, &project, &log](const CompileOutcome& compiled) {
        return tellCompiled(project, compiled, log);
    };
    c.tellInstallerNotStarted = [this](const LaunchOutcome& launch) {
        tellInstallerNotStarted(launch);
    };
}

}  // namespace vantrel
