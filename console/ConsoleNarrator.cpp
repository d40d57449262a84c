#include "console/ConsoleNarrator.h"

#include "common/Sentence.h"
#include "external/CompilerLog.h"
#include "console/ConsoleOptions.h"
#include "console/ConsoleRun.h"
#include "console/ConsoleWords.h"
#include "project/AddinProject.h"
#include "generators/NsiAddinFiles.h"

namespace vantrel {

using namespace console_words;

void ConsoleNarrator::tellNotices(const TemplateNotices& notices) {
    for (const TemplateNotice& notice : notices)
        err_ << plainLines(fill(notice.problem == TemplateProblem::NotFoundOrEmpty
                                    ? kTemplateNotFoundOrEmpty
                                    : kTemplateUnreadable,
                                {{"path", notice.path}}))
             << "\n";
}

void ConsoleNarrator::tellWrote(const std::string& path) {
    out_ << fill(kWrote, {{"path", path}}) << std::endl;
}

void ConsoleNarrator::tellFailure(const FileWritten& file, const std::string& shownName) {
    const char* sentence = nullptr;
    switch (file.result) {
    case WriteResult::Ok: return;
    case WriteResult::OpenFailed: sentence = kFileNotOpened; break;
    case WriteResult::WriteFailed: sentence = kFileNotWritten; break;
    case WriteResult::PathTooLong: sentence = kFilePathTooLong; break;
    }
    err_ << plainLines(fill(sentence, {{"file", shownName}})) << "\n";
}

void ConsoleNarrator::tellRegFileWritten(const RegFilesOutcome& soFar) {
    tellNotices(soFar.loaded);
    tellWrote(soFar.reg.path);
    regFileTold_ = true;
}

std::optional<FileWritten> ConsoleNarrator::tellRegFiles(const RegFilesOutcome& outcome) {
    const bool told = regFileTold_;
    regFileTold_ = false;
    if (!told) tellNotices(outcome.loaded);
    if (!outcome.reg.ok()) {
        tellFailure(outcome.reg, outcome.reg.path);
        return outcome.reg;
    }
    if (!told) tellWrote(outcome.reg.path);
    if (!outcome.unreg) return std::nullopt;
    tellFailure(*outcome.unreg, outcome.unreg->path);
    tellNotices(outcome.reloaded);
    if (!outcome.unreg->ok()) return outcome.unreg;
    tellWrote(outcome.unreg->path);
    return std::nullopt;
}

std::optional<FileWritten> ConsoleNarrator::tellManifest(const ManifestOutcome& outcome) {
    tellNotices(outcome.notices);
    switch (outcome.end) {
    case ManifestWritten::NotNeeded: break;
    case ManifestWritten::Written: tellWrote(outcome.file.path); break;
    case ManifestWritten::Failed: tellFailure(outcome.file, outcome.file.path); return outcome.file;
    }
    return std::nullopt;
}

void ConsoleNarrator::tellScript(const ScriptWrite& write) {
    tellNotices(write.outcome.notices);
    if (write.outcome.filesNotPlaced)
        err_ << fill(kMsgOnlyDllShips, {{"count", std::to_string(write.outcome.filesNotPlaced)}})
             << "\n";
    tellFailure(write.outcome.file, splitPath(write.outcome.file.path).file);
    err_ << (write.end == ScriptWritten::Yes ? kScriptCreated : kScriptFailed) << "\n";
    if (write.end == ScriptWritten::Yes) tellWrote(write.outcome.file.path);
}

int ConsoleNarrator::cannotWrite(const FileWritten& failed) {
    err_ << fill(kCannotWrite,
                 {{"program", program_}, {"path", failed.path}, {"reason", failed.reason}})
         << "\n";
    return kExitFile;
}

int ConsoleNarrator::cannotWriteScript(const ScriptWrite& write) {
    FileWritten failed = write.outcome.file;
    if (write.end == ScriptWritten::NotThere) failed.reason = kMsgNotThere;
    return cannotWrite(failed);
}

void ConsoleNarrator::box(const std::string& text) { err_ << plainLines(text) << "\n"; }

void ConsoleNarrator::declined(const std::string& question) {
    err_ << plainLines(question) << "\n" << kOutAnswerNo << "\n";
}

void ConsoleNarrator::error(const std::string& sentence) {
    err_ << program_ << ": " << sentence << "\n";
}

std::string ConsoleNarrator::toolEnd(const ProgramRun& run, unsigned long timeoutSeconds) const {
    if (run.outcome.problem == LaunchProblem::TimedOut)
        return fill(kMsgToolTimedOut,
                    {{"program", run.program}, {"seconds", std::to_string(timeoutSeconds)}});
    if (run.outcome.problem == LaunchProblem::WindowClosed)
        return fill(kMsgToolInterrupted, {{"program", run.program}});
    if (run.started)
        return fill(kMsgToolFailed,
                    {{"program", run.program}, {"code", std::to_string(run.exitCode)}});
    if (run.outcome.problem == LaunchProblem::Declined)
        return fill(kMsgToolDeclined, {{"program", run.program}});
    if (run.outcome.systemText.empty()) return fill(kMsgToolNotStarted, {{"program", run.program}});
    return fill(kMsgToolNotStartedBecause,
                {{"program", run.program}, {"reason", run.outcome.systemText}});
}

int ConsoleNarrator::toolFailure(const ProgramRun& run, unsigned long timeoutSeconds) {
    error(toolEnd(run, timeoutSeconds));
    return kExitTool;
}

void ConsoleNarrator::tellNoEditor() { declined(kLaunchEditor); }

int ConsoleNarrator::tellCompiled(const AddinProject& project, const CompileOutcome& compiled,
                                  unsigned long timeoutSeconds) {
    using End = CompileOutcome::End;
    const ProgramRun& run = compiled.lastRun;
    const std::string installer = installerPath(project);
    const std::string logPath = compilerLogPath(project);
    switch (compiled.end) {
    case End::Built:
        declined(kRunInstaller);
        out_ << fill(kOutBuiltWithLog, {{"installer", installer}, {"log", logPath}}) << "\n";
        return kExitOk;
    case End::FolderFailed:
        box(fill(kFolderFailed, {{"folder", project.dllFolder}}));
        error(fill(kMsgFileFailure,
                   {{"what", fill(kMsgCannotMakeCurrent, {{"folder", project.dllFolder}})},
                    {"reason", run.outcome.systemText}}));
        return kExitFile;
    case End::NoCompiler:
        box(kNoNsis);
        error(kMsgNoMakensis);
        return kExitTool;
    case End::CompilerEntryBad:
        box(kNsisEntryNotAFolder);
        error(kNsisEntryNotAFolder);
        return kExitTool;
    case End::CompilerNotRun:
        // Interrupted: nothing is asked.
        if (run.outcome.problem == LaunchProblem::Declined)
            box(declinedMessage(run.outcome));
        else if (run.outcome.problem != LaunchProblem::WindowClosed)
            declined(withSystemReason(kCompilerNotRun, run.outcome));
        return run.program.empty() ? kExitTool : toolFailure(run, timeoutSeconds);
    case End::CompilerCannotSign:
        box(compiled.versionLine.empty() ? std::string(kNsisVersionUnknown)
                                         : fill(kNsisTooOld, {{"version", compiled.versionLine}}));
        return kExitTool;
    case End::CompileFailed: {
        if (compiled.logRead) {
            const std::string log = plainLines(compiled.log);
            err_ << fill(kLogTitle, {{"log", compilerLogName(project.installerName)}}) << "\n"
                 << log;
            if (!log.empty() && log.back() != '\n') err_ << "\n";
        }
        declined(compilerFailureText(kBuildFailed, compiled.error, logPath, compiled.logRead));
        // Ended at its limit or failing, or leaving no installer.
        const std::string failure =
            run.outcome.problem == LaunchProblem::TimedOut ? toolEnd(run, timeoutSeconds)
            : run.exitCode != 0
                ? fill(kMsgToolFailed,
                       {{"program", run.program}, {"code", std::to_string(run.exitCode)}})
                : fill(kMsgToolWroteNo, {{"program", run.program}, {"installer", installer}});
        error(fill(kMsgWithItsLog, {{"failure", failure}, {"log", logPath}}));
        return kExitTool;
    }
    case End::NotSigned:
        box(fill(kNotSigned, {{"installer", installer}, {"problem", compiled.signatureProblem}}));
        return kExitTool;
    }
    return kExitTool;
}

}  // namespace vantrel
