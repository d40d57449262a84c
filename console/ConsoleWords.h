// What the console says about the files it writes, as whole sentences with
// named places for fill(). Lines that the window shows in a box are printed
// to standard error as the box reads, one line for each of its lines.
#pragma once

namespace vantrel::console_words {

// A template beside the program that was not used.
inline constexpr const char* kTemplateNotFoundOrEmpty =
    "Not Found or Empty file: {path}\nusing built in default";
inline constexpr const char* kTemplateUnreadable = "Failed to open: {path}\nusing built in defaults";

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

}  // namespace vantrel::console_words
