// The console's words for what the writers did: each outcome becomes the
// lines the window's boxes would show, on standard error, and the files
// written, on standard output.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "external/InstallerBuild.h"
#include "generators/AddinManifestWriter.h"
#include "generators/RegFileWriter.h"
#include "generators/TemplateStore.h"

namespace vantrel {

class ConsoleNarrator {
public:
    ConsoleNarrator(std::ostream& out, std::ostream& err, std::string program)
        : out_(out), err_(err), program_(std::move(program)) {}

    void tellNotices(const TemplateNotices& notices);
    // Said at once, before any wait that follows.
    void tellWrote(const std::string& path);
    // In afterRegFile, before the merge is offered: what was done so far.
    void tellRegFileWritten(const RegFilesOutcome& soFar);
    // What of the registration files' writes was not told yet; the file
    // that failed, if one did.
    std::optional<FileWritten> tellRegFiles(const RegFilesOutcome& outcome);
    // The manifest that failed, if it did.
    std::optional<FileWritten> tellManifest(const ManifestOutcome& outcome);
    void tellScript(const ScriptWrite& write);
    // The run's last words when a file was not written; its exit code.
    int cannotWrite(const FileWritten& failed);
    int cannotWriteScript(const ScriptWrite& write);
    // What ended a tool's run, in words, and the run's last line for it.
    std::string toolEnd(const ProgramRun& run, unsigned long timeoutSeconds) const;
    int toolFailure(const ProgramRun& run, unsigned long timeoutSeconds);
    // Create Installer's question before the compile, answered No.
    void tellNoEditor();
    // How the compile ended, as the window's boxes read with every question
    // answered No, then the console's own line; the run's exit code.
    int tellCompiled(const AddinProject& project, const CompileOutcome& compiled,
                     unsigned long timeoutSeconds);
    // A line on the error stream that starts with the program's name.
    void error(const std::string& sentence);

private:
    void tellFailure(const FileWritten& file, const std::string& shownName);
    // A box's text, and a question's with its answer.
    void box(const std::string& text);
    void declined(const std::string& question);

    std::ostream& out_;
    std::ostream& err_;
    std::string program_;
    bool regFileTold_ = false;  // by tellRegFileWritten, for the tellRegFiles that follows
};

}  // namespace vantrel
