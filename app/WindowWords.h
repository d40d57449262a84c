// What the window says about the files it writes, as whole sentences with
// named places for fill().
#pragma once

namespace vantrel::window_words {

// A template beside the program that was not used.
inline constexpr const char* kTemplateNotFoundOrEmpty =
    "Not Found or Empty file: {path}\r\nusing built in default";
inline constexpr const char* kTemplateUnreadable = "Failed to open: {path}\r\nusing built in defaults";

// A generated file that was not written; {file} is its path, or the
// script's bare name.
inline constexpr const char* kFileNotOpened = "Failed to open: {file}";
inline constexpr const char* kFileNotWritten = "Failed to write: {file}";
inline constexpr const char* kFilePathTooLong = "The path is too long to write: {file}";

inline constexpr const char* kScriptFailed = "Script Creation Failed";
inline constexpr const char* kScriptCreated = "Script Created Successfully";

}  // namespace vantrel::window_words
