// The boxes the steps' outcomes are told in, as whole sentences with named
// places for fill(): the window shows them, and the console prints each as
// the box reads (its CR LF as LF). One list, so the two never drift apart.
#pragma once

namespace vantrel::box_words {

// A template beside the program that was not used.
inline constexpr const char* kTemplateNotFoundOrEmpty =
    "Not Found or Empty file: {path}\r\nusing built in default";
inline constexpr const char* kTemplateUnreadable =
    "Failed to open: {path}\r\nusing built in defaults";

// A generated file that was not written; {file} is its path, or the
// script's bare name.
inline constexpr const char* kFileNotOpened = "Failed to open: {file}";
inline constexpr const char* kFileNotWritten = "Failed to write: {file}";
inline constexpr const char* kFilePathTooLong = "The path is too long to write: {file}";

inline constexpr const char* kScriptFailed = "Script Creation Failed";
inline constexpr const char* kScriptCreated = "Script Created Successfully";

// Create Installer's questions and what it says of the compile.
inline constexpr const char* kLaunchEditor = "Do you want to launch the NSI Script Editor?";
inline constexpr const char* kFolderFailed =
    "The add-in's folder could not be made the current folder:\r\n{folder}";
inline constexpr const char* kNoNsis = "NSIS does not appear to be installed";
inline constexpr const char* kNsisEntryNotAFolder =
    "NSIS's entry under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS holds no folder (a number or "
    "binary data is stored there): install NSIS again to mend it.";
inline constexpr const char* kCompilerNotRun =
    "makensis.exe failed to run, do you want to edit the Script?";
inline constexpr const char* kBuildFailed =
    "The installer failed to be created, do you want to edit the Script?";
inline constexpr const char* kRunInstaller = "Script Created Successfully, do you want to run it?";
// Signing needs a makensis that signs the uninstaller as well.
inline constexpr const char* kNsisTooOld =
    "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the installer. "
    "Nothing was built. This makensis.exe says it is {version}.";
inline constexpr const char* kNsisVersionUnknown =
    "Signing needs NSIS 3.08 or later, which signs the uninstaller as well as the "
    "installer, and makensis.exe did not say which version it is. Nothing was built.";
// A sign command that exited 0 yet left no whole signed program.
inline constexpr const char* kNotSigned =
    "The sign command did not leave a signed installer: {installer} {problem}. The file was "
    "removed; nothing was built.";

}  // namespace vantrel::box_words
