// Create Installer's question before a project file's sign command runs:
// the command came with a file (a colleague's, a sample, a clone), and
// makensis runs it in the command processor, so the user sees it and
// accepts it once for that file and that exact text.
#pragma once

#include <string>

#include "project/AddinProject.h"
#include "seams/CommandApprovals.h"
#include "seams/Prompt.h"

namespace vantrel {

inline constexpr const char* kTitleSignCommand = "Sign Command";
inline constexpr const char* kMsgAcceptSignCommand =
    "The add-in's project file\r\n{projectFile}\r\nsigns the installer with this command, which "
    "runs in the command processor:\r\n\r\n{command}\r\n\r\nRun it? You are asked again only "
    "for another command or another project file; No builds the installer unsigned.";
inline constexpr const char* kMsgAcceptDllSignCommand =
    "The add-in's project file\r\n{projectFile}\r\nsigns the add-in DLL again, once its class is "
    "embedded, with this command, which runs in the command processor:\r\n\r\n{command}\r\n\r\n"
    "Run it? You are asked again only for another command or another project file; No leaves "
    "the DLL as it is.";
inline constexpr const char* kMsgAcceptPackageSignCommand =
    "The add-in's project file\r\n{projectFile}\r\nsigns the Windows Installer package with "
    "this command, which runs in the command processor:\r\n\r\n{command}\r\n\r\nRun it? You "
    "are asked again only for another command or another project file; No builds the package "
    "unsigned.";
inline constexpr const char* kMsgBuiltUnsigned =
    "The installer is built unsigned: the project file's sign command was not accepted.";
inline constexpr const char* kMsgPackageBuiltUnsigned =
    "The Windows Installer package is built unsigned: the project file's sign command was not "
    "accepted.";

enum class SignApproval {
    NotNeeded,  // no command, or one that makensis is never given (refused later)
    Accepted,   // accepted now or earlier for this file and this command
    Declined,   // the installer is built without it
};

// What the command is about to sign.
enum class SignedFile {
    Installer,  // through makensis, which is never given a command it cannot take
    Dll,        // a signed DLL made registry-free: refused unchanged without the command
    Package,    // the Windows Installer package, which Vantrel signs itself
};

std::string acceptSignCommandQuestion(const std::string& projectFile, const std::string& command,
                                      SignedFile file = SignedFile::Installer);

// Asks when the project's sign command has not been accepted for this
// project file, whatever the command looks like, unless it is makensis's
// to run and makensis cannot take it (refused before anything runs). A Yes
// is remembered (for every use), a No for the installer or the package is
// told once; the DLL's refusal says itself why.
SignApproval approveSignCommand(const AddinProject& project, const std::string& projectFile,
                                CommandApprovals& approvals, Prompt& prompt,
                                SignedFile file = SignedFile::Installer);

}  // namespace vantrel
