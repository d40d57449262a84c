// What the console says about the files it writes, as whole sentences with
// named places for fill(). Lines that the window shows in a box are printed
// to standard error as the box reads, one line for each of its lines.
#pragma once

namespace vantrel::console_words {

// A template beside the program that was not used.
inline constexpr const char* kTemplateNotFoundOrEmpty =
    "Not Found or Empty file: {path}\nusing built in default";
inline constexpr const char* kTemplateUnreadable =
    "Failed to open: {path}\nusing built in defaults";

// A generated file that was not written; {file} is its path, or the
// script's bare name, as in the window.
inline constexpr const char* kFileNotOpened = "Failed to open: {file}";
inline constexpr const char* kFileNotWritten = "Failed to write: {file}";
inline constexpr const char* kFilePathTooLong = "The path is too long to write: {file}";

inline constexpr const char* kScriptFailed = "Script Creation Failed";
inline constexpr const char* kScriptCreated = "Script Created Successfully";

// Standard output, as each file is written.
inline constexpr const char* kWrote = "Wrote {path}";
// The run's last line on standard error when a file was not written.
inline constexpr const char* kCannotWrite = "{program}: cannot write {path}: {reason}";

// Create Installer's words, printed as the window's boxes read, each of its
// questions answered No.
inline constexpr const char* kLaunchEditor = "Do you want to launch the NSI Script Editor?";
inline constexpr const char* kFolderFailed =
    "The add-in's folder could not be made the current folder:\n{folder}";
inline constexpr const char* kNoNsis = "NSIS does not appear to be installed";
inline constexpr const char* kNsisEntryNotAFolder =
    "NSIS's entry under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS holds no folder (a number or "
    "binary data is stored there): install NSIS again to mend it.";
inline constexpr const char* kCompilerNotRun =
    "makensis.exe failed to run, do you want to edit the Script?";
inline constexpr const char* kBuildFailed =
    "The installer failed to be created, do you want to edit the Script?";
inline constexpr const char* kRunInstaller = "Script Created Successfully, do you want to run it?";
inline constexpr const char* kNsisTooOld =
    "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the installer. "
    "Nothing was built. This makensis.exe says it is {version}.";
inline constexpr const char* kNsisVersionUnknown =
    "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the "
    "installer, and makensis.exe did not say which version it is. Nothing was built.";
inline constexpr const char* kNotSigned =
    "The sign command did not leave a signed installer: {installer} {problem}. The file was "
    "removed; nothing was built.";
// makensis's log, printed after its title.
inline constexpr const char* kLogTitle = "{log} - makensis log:";

}  // namespace vantrel::console_words

namespace vantrel {

// What the console prints, whole lines with their values named: progress
// on standard output (kOut), messages on standard error (kMsg, after the
// program's name).
inline constexpr const char* kOutAnswerYes = "-> Yes";
inline constexpr const char* kOutAnswerNo = "-> No";
inline constexpr const char* kOutRead = "Read {path}";
inline constexpr const char* kOutFromVersion = "From the DLL's version resource:{keys}";
inline constexpr const char* kOutRegistered = "Registered {dll} with {program}";
inline constexpr const char* kOutClass = "Class {name} {clsid} served by {server}";
inline constexpr const char* kOutMerged = "Merged {file} with {program}";
// The source is "--sign" or the project file's path.
inline constexpr const char* kOutSigning = "Signing with the command from {source}: {command}";
inline constexpr const char* kOutBuilt = "Built {path}";
inline constexpr const char* kOutBuiltWithLog = "Built {installer} (makensis's log: {log})";

// A file that could not be read or written: what, then why.
inline constexpr const char* kMsgFileFailure = "{what}: {reason}";
inline constexpr const char* kMsgCannotRead = "cannot read {path}";
inline constexpr const char* kMsgCannotWrite = "cannot write {path}";
inline constexpr const char* kMsgCannotMakeCurrent = "cannot make {folder} the current folder";
inline constexpr const char* kMsgNotThere = "it is not there";
// How a tool the run waited for ended.
inline constexpr const char* kMsgToolTimedOut =
    "{program} ran longer than {seconds} seconds and was ended (--timeout sets the limit)";
inline constexpr const char* kMsgToolInterrupted =
    "{program} was ended: the console program was interrupted";
inline constexpr const char* kMsgToolFailed = "{program} failed with exit code {code}";
inline constexpr const char* kMsgToolDeclined =
    "{program} was not started: administrator permission was declined";
inline constexpr const char* kMsgToolNotStarted = "{program} was not started";
inline constexpr const char* kMsgToolNotStartedBecause = "{program} was not started: {reason}";
inline constexpr const char* kMsgToolWroteNo = "{program} wrote no {installer}";
// After a compiler's failure.
inline constexpr const char* kMsgWithItsLog = "{failure}; its log is {log}";
inline constexpr const char* kMsgNoClass =
    "neither the registry nor the DLL's own declaration knows a class of {dll}";
inline constexpr const char* kMsgNoClassRegisterHint =
    "neither the registry nor the DLL's own declaration knows a class of {dll} (--register "
    "registers it)";
inline constexpr const char* kMsgNoMakensis =
    "makensis.exe was not found: NSIS is not recorded under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS";
inline constexpr const char* kMsgMergeRegistryFree =
    "--merge: nothing merged: the add-in's class comes from the DLL itself, and Inventor loads "
    "it through its .addin manifest (the registration files are written all the same)";

}  // namespace vantrel
