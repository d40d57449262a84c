// Create Installer as the window runs it: write the script, then open it
// for editing or compile it with NSIS (InstallerCompile), and run the
// installer if the user chooses to. What is said and asked is the front
// end's, handed in through the context; makensis's log is kept beside the
// script as <installer name>.log.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "external/InstallerCompile.h"
#include "external/SignCommand.h"
#include "generators/NsiScriptWriter.h"
#include "project/AddinProject.h"
#include "project/ToolChoice.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/Prompt.h"
#include "seams/Registry.h"

namespace vantrel {

// A sign command makensis cannot be given, shown with the command.
inline constexpr const char* kMsgSignNoFileMark =
    "The sign command has no %1, which stands for the file to sign, as in\r\n"
    "signtool sign /fd sha256 /f cert.pfx \"%1\"\r\nNothing was built. The sign command:\r\n"
    "{command}";
inline constexpr const char* kMsgSignLineBreak =
    "The sign command must be a single line.\r\nNothing was built. The sign command:\r\n{command}";
inline constexpr const char* kMsgSignNoQuote =
    "The sign command holds all three of NSIS's quote characters (\" ' `), so makensis "
    "cannot be given it: leave one of them out.\r\nNothing was built. The sign command:\r\n"
    "{command}";
inline constexpr const char* kMsgSignPercentName =
    "The installer's name holds a percent sign: the command processor that runs the sign "
    "command would read it as the start of a variable and sign another file. Leave it out "
    "of the name.\r\nNothing was built. The installer's name:\r\n{name}";
// What follows a compile, as the user chose it when told how it ended.
enum class AfterCompile { Nothing, EditScript, RunInstaller };

// How the script's write ended: this run's script lies there, or it could
// not be written, or it was written and is not there.
enum class ScriptWritten { Yes, WriteFailed, NotThere };
struct ScriptWrite {
    ScriptWritten end;
    ScriptOutcome outcome;  // the template's notices and the file
};

struct InstallerBuildContext {
    NsiScriptWriter& scriptWriter;
    FileSystem& files;
    Registry& registry;
    Launcher& launcher;
    Shell& shell;
    Prompt& prompt;
    // false: the script alone, neither compiled nor opened.
    bool compile = true;
    // The front end's words for the script's write, said before anything else is asked.
    std::function<void(const ScriptWrite&)> tellScript = nullptr;
    // The front end's choice to edit the script instead of compiling it.
    std::function<bool()> editScriptInstead = nullptr;
    // The front end's words for how the compile ended, and what the user
    // chose to do next.
    std::function<AfterCompile(const CompileOutcome&)> tellCompiled = nullptr;
    // Said when the installer the user chose to run could not be started.
    std::function<void(const LaunchOutcome&)> tellInstallerNotStarted = nullptr;
};

// How Create Installer ended: before the compile (a refused sign command,
// no script, or the editor opened instead), or as the compile did.
struct InstallerBuildOutcome {
    std::optional<ScriptWrite> script;  // none: refused before it was written
    bool editorOpened = false;
    std::optional<CompileOutcome> compiled;
    bool built() const { return compiled && compiled->end == CompileOutcome::End::Built; }
};

InstallerBuildOutcome buildInstaller(const AddinProject& project, InstallerBuildContext& context);

// What the user is told when the project's sign command cannot be handed to
// makensis; nothing when it can (or there is none). Create Installer asks
// first; a caller may ask before any other step.
std::optional<std::string> signCommandRefusal(const AddinProject& project);

// The first half of Create Installer: writes <DLL name>.nsi beside the DLL.
ScriptWrite writeInstallerScript(const AddinProject& project, InstallerBuildContext& context);

}  // namespace vantrel
