// What the console says, as whole sentences with named places for fill().
// Lines that the window shows in a box (box_words) are printed to standard
// error as the box reads, one line for each of its lines.
#pragma once

#include "workflow/BoxWords.h"

namespace vantrel::console_words {

using namespace box_words;

// Standard output, as each file is written.
inline constexpr const char* kWrote = "Wrote {path}";
// The run's last line on standard error when a file was not written.
inline constexpr const char* kCannotWrite = "{program}: cannot write {path}: {reason}";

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
// A sign command for the DLL made registry-free, ended at the limit.
inline constexpr const char* kMsgDllSignTimedOut =
    "{dll} was not changed: the sign command ran longer than {seconds} seconds and was ended "
    "(--timeout sets the limit).";
// --releases with a dash and no first year.
inline constexpr const char* kMsgReleasesNoFirst =
    "--releases \"{value}\": the first release is missing before the dash; give the releases "
    "as 2022-2024, 2025- (2025 and later) or 2025.";
// --compile without --write-reg, for an add-in Inventor loads through its .addin.
inline constexpr const char* kMsgInstallerNeedsAddin =
    "the registry-free installer installs {file}, which is not there: add --write-reg, which "
    "writes it before the installer is compiled";
inline constexpr const char* kMsgMergeRegistryFree =
    "--merge: nothing merged: the add-in's class comes from the DLL itself, and Inventor loads "
    "it through its .addin manifest (the registration files are written all the same)";

}  // namespace vantrel
