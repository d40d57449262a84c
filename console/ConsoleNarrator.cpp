#include "console/ConsoleNarrator.h"

#include "common/Sentence.h"
#include "console/ConsoleOptions.h"
#include "console/ConsoleRun.h"
#include "console/ConsoleWords.h"
#include "project/AddinProject.h"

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
    case ManifestWritten::Failed:
        tellFailure(outcome.file, outcome.file.path);
        return outcome.file;
    }
    return std::nullopt;
}

void ConsoleNarrator::tellScript(const ScriptWrite& write) {
    tellNotices(write.outcome.notices);
    tellFailure(write.outcome.file, splitPath(write.outcome.file.path).file);
    err_ << (write.end == ScriptWritten::Yes ? kScriptCreated : kScriptFailed) << "\n";
    if (write.end == ScriptWritten::Yes) tellWrote(write.outcome.file.path);
}

int ConsoleNarrator::cannotWrite(const FileWritten& failed) {
    err_ << fill(kCannotWrite, {{"program", program_}, {"path", failed.path}, {"reason", failed.reason}})
         << "\n";
    return kExitFile;
}

int ConsoleNarrator::cannotWriteScript(const ScriptWrite& write) {
    FileWritten failed = write.outcome.file;
    if (write.end == ScriptWritten::NotThere) failed.reason = kMsgNotThere;
    return cannotWrite(failed);
}

}  // namespace vantrel
