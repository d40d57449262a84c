// What the real file system asks of the platform: one source file each for
// Windows and POSIX, chosen by the build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seams/FileSystem.h"

#include "seams/FileSystem.h"

namespace vantrel::platform {

// True when a regular file (not a folder) is at the path; sets its length.
bool regularFile(const std::string& path, std::uint64_t* length);
// What an existing path names; a device name's text is refused before this.
PathKind pathKind(const std::string& path);
// Moves from over to, replacing an existing file in one step.
bool replaceFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries);
bool namedStreams(const std::string& path);
// The volume and file number of an existing file or folder; empty otherwise.
std::string fileIdentity(const std::string& path);
// Whether the platform's file calls take a path this long, with a last
// component this long.
bool pathFits(const std::string& path);
unsigned long processId();
// The error of the platform's file call that failed last (GetLastError, errno).
unsigned long lastError();
// The system's words for an error, as they come.
std::string errorWords(unsigned long error);

}  // namespace vantrel::platform
