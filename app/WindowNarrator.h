// The window's words for what the writers did: each outcome becomes the
// message boxes the user sees, through the Prompt seam. Free of the window
// itself, so that every outcome's boxes are tested on the host.
#pragma once

#include "external/InstallerBuild.h"
#include "generators/AddinManifestWriter.h"
#include "generators/RegFileWriter.h"
#include "generators/TemplateStore.h"
#include "seams/LogViewer.h"
#include "seams/Prompt.h"

namespace vantrel {

class WindowNarrator {
public:
    explicit WindowNarrator(Prompt& prompt) : prompt_(prompt) {}

    void tellNotices(const TemplateNotices& notices);
    // In afterRegFile, before the merge is offered: what was done so far.
    void tellRegFileWritten(const RegFilesOutcome& soFar);
    // What of the registration files' writes was not told yet; true when
    // both were written.
    bool tellRegFiles(const RegFilesOutcome& outcome);
    // True when the manifest was written or was not needed.
    bool tellManifest(const ManifestOutcome& outcome);
    // The script's template notices and its failure, if it failed, naming
    // the script without its folder.
    void tellScriptFile(const ScriptOutcome& outcome);
    // That, then whether the script was made.
    void tellScript(const ScriptWrite& write);
    // Create Installer's question before the compile.
    bool askEditScript();
    // How the compile ended, makensis's log first when it failed, and what
    // the user chooses next: edit the script after a failure, run the
    // installer after a build.
    AfterCompile tellCompiled(const AddinProject& project, const CompileOutcome& compiled,
                              LogViewer& log);
    void tellInstallerNotStarted(const LaunchOutcome& launch);
    // Create Installer's words and questions, handed to its context.
    void bind(InstallerBuildContext& context, const AddinProject& project, LogViewer& log);

private:
    void tellFailure(const FileWritten& file, const std::string& shownName);

    Prompt& prompt_;
    bool regFileTold_ = false;  // by tellRegFileWritten, for the tellRegFiles that follows
};

}  // namespace vantrel
