#include "app/WindowNarrator.h"

#include "app/WindowWords.h"
#include "common/Sentence.h"
#include "project/AddinProject.h"

namespace vantrel {

using namespace window_words;

void WindowNarrator::tellNotices(const TemplateNotices& notices) {
    for (const TemplateNotice& notice : notices)
        prompt_.tell(fill(notice.problem == TemplateProblem::NotFoundOrEmpty ? kTemplateNotFoundOrEmpty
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

}  // namespace vantrel
