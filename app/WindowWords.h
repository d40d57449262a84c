// What the window says, as whole sentences with named places for fill():
// the boxes it shares with the console, and its own.
#pragma once

#include "workflow/BoxWords.h"

namespace vantrel::window_words {

using namespace box_words;

// A DLL handed over on the command line or dropped on the window.
inline constexpr const char* kOneDllAtATime = "Vantrel takes one add-in DLL at a time.";
inline constexpr const char* kNotADll = "This is not a DLL:\r\n{path}";
inline constexpr const char* kNoSuchFile = "There is no such file:\r\n{path}";

// The add-in's project file.
inline constexpr const char* kProjectFileUnreadable =
    "The add-in's project file could not be read:\r\n{path}\r\n{problem}\r\n\r\n"
    "The usual values are used; the file is left as it is until the next build.";
inline constexpr const char* kProjectFileLaterValues =
    "The add-in's project file was written by a later version of Vantrel:\r\n{path}\r\n{notices}";
inline constexpr const char* kProjectFileNotWritten =
    "The add-in's project file could not be written:\r\n{path}";
inline constexpr const char* kProjectFileNotWrittenBecause =
    "The add-in's project file could not be written:\r\n{path}\r\n{reason}";

// The editor question's title, and the installer that did not start.
inline constexpr const char* kTitleLaunchScript = "Launch NSI Script";
inline constexpr const char* kInstallerNotStarted = "The installer could not be started.";
// The log window's title.
inline constexpr const char* kLogTitle = "{log} - makensis log";

}  // namespace vantrel::window_words
