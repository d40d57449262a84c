// Create Installer as the window runs it: write the script, then open it
// for editing or compile it with NSIS (InstallerCompile), and offer to run
// the installer. The questions and messages are the window's; a failed
// compile shows makensis's log, kept beside the script as <installer name>.log.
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
#include "seams/LogViewer.h"
#include "seams/Prompt.h"
#include "seams/Registry.h"

namespace vantrel {

inline constexpr const char* kTitleLaunchScript = "Launch NSI Script";
inline constexpr const char* kMsgLaunchEditor = "Do you want to launch the NSI Script Editor?";
inline constexpr const char* kMsgFolderFailed =
    "The add-in's folder could not be made the current folder:\r\n";
inline constexpr const char* kMsgNoNsis = "NSIS does not appear to be installed";
inline constexpr const char* kMsgNsisEntryNotAFolder =
    "NSIS's entry under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS holds no folder (a number or "
    "binary data is stored there): install NSIS again to mend it.";
inline constexpr const char* kMsgCompilerNotRun =
    "makensis.exe failed to run, do you want to edit the Script?";
inline constexpr const char* kMsgBuildFailed =
    "The installer failed to be created, do you want to edit the Script?";
inline constexpr const char* kMsgRunInstaller =
    "Script Created Successfully, do you want to run it?";
inline constexpr const char* kMsgInstallerNotStarted = "The installer could not be started.";
// A sign command makensis cannot be given; each is followed by the command.
inline constexpr const char* kMsgSignNoFileMark =
    "The sign command has no %1, which stands for the file to sign, as in\r\n"
    "signtool sign /fd sha256 /f cert.pfx \"%1\"\r\nNothing was built. The sign command:\r\n";
inline constexpr const char* kMsgSignLineBreak =
    "The sign command must be a single line.\r\nNothing was built. The sign command:\r\n";
inline constexpr const char* kMsgSignNoQuote =
    "The sign command holds all three of NSIS's quote characters (\" ' `), so makensis "
    "cannot be given it: leave one of them out.\r\nNothing was built. The sign command:\r\n";
inline constexpr const char* kMsgSignPercentName =
    "The installer's name holds a percent sign: the command processor that runs the sign "
    "command would read it as the start of a variable and sign another file. Leave it out "
    "of the name.\r\nNothing was built. The installer's name:\r\n";
// Signing needs a makensis that signs the uninstaller as well.
inline constexpr const char* kMsgNsisTooOld =
    "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the "
    "installer. Nothing was built. This makensis.exe says it is ";
inline constexpr const char* kMsgNsisVersionUnknown =
    "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the "
    "installer, and makensis.exe did not say which version it is. Nothing was built.";
// A sign command that exited 0 yet left no whole signed program; the
// installer's path and what is wrong with it follow
// (signedImageProblem), then kMsgNotSignedEnd.
inline constexpr const char* kMsgNotSigned =
    "The sign command did not leave a signed installer: ";
inline constexpr const char* kMsgNotSignedEnd = ". The file was removed; nothing was built.";
// The log window's title: the log's file name, then this.
inline constexpr const char* kTitleLogSuffix = " - makensis log";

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
    LogViewer& logViewer;
    // The front end's words for the script's write, said before anything else is asked.
    std::function<void(const ScriptWrite&)> tellScript;
};

// How Create Installer ended, for a caller with no window to read it from.
enum class InstallerBuildEnd {
    Built,           // the installer lies beside the script
    ScriptFailed,    // the script could not be written
    EditorOpened,    // the script went to the editor instead of the compiler
    FolderFailed,    // makensis could not start in the DLL's folder
    NoCompiler,      // NSIS is not recorded in the registry
    CompilerEntryBad,  // NSIS's registry entry holds no folder
    CompilerNotRun,  // makensis was not started, declined, or the window closed
    CompileFailed,   // makensis failed or left no installer
    SignCommandRefused,  // the sign command cannot be handed to makensis
    CompilerCannotSign,  // makensis is older than 3.08, or did not say its version
    NotSigned,           // the sign command left no whole signed program
};

// How Create Installer ended, and the last program it ran for it: the
// version check's command processor or makensis (program empty: none).
struct InstallerBuildOutcome {
    InstallerBuildEnd end;
    ProgramRun lastRun;
};

InstallerBuildOutcome buildInstaller(const AddinProject& project, InstallerBuildContext& context);

// What the user is told when the project's sign command cannot be handed to
// makensis; nothing when it can (or there is none). Create Installer asks
// first; a caller may ask before any other step.
std::optional<std::string> signCommandRefusal(const AddinProject& project);

// The first half of Create Installer: writes <DLL name>.nsi beside the DLL.
ScriptWrite writeInstallerScript(const AddinProject& project, InstallerBuildContext& context);

// The second half's words: tells the user how the compile step ended and
// asks what follows (edit the script, run the installer).
InstallerBuildEnd tellCompileOutcome(const AddinProject& project, const CompileOutcome& compiled,
                                     InstallerBuildContext& context);

}  // namespace vantrel
