// The real file system, and the folder separator of the platform the
// program is built for.
#pragma once

#include <cstdint>
#include <string>

#include "seams/FileSystem.h"

namespace vantrel {

// The separator between a folder and a name: a backslash on Windows, where
// the program runs; the host build of the tests keeps its own so that it can
// read real files too.
extern const char kFolderSeparator[];

// Ends the name of every temporary file a write makes beside its target:
// "<target>.<process>-<attempt>.vantrel-tmp".
inline constexpr const char* kTemporarySuffix = ".vantrel-tmp";

// The temporary name of the next write to path, unique to this process and attempt.
std::string temporaryName(const std::string& path);

// Why a write failed with WriteResult::PathTooLong: the system has no words for it.
inline constexpr const char* kMsgPathTooLongReason =
    "the path, with the temporary name written beside it, is too long";
// The system's words for an error that has none of its own.
inline constexpr const char* kMsgErrorNumber = "error {number}";

// Why a path that is no file on a disk cannot be read or written.
inline constexpr const char* kMsgIsADevice = "it is a device, not a file";
inline constexpr const char* kMsgIsAFolder = "it is a folder";

// Whether the path names a device by its text alone: a name Windows keeps
// for a device (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$,
// CONOUT$) as any of its components, with or without an extension, or a
// path in the system's device namespaces (\\.\, \\?\, \??\). Opening one
// would read a console or wait on a port, so it is refused unopened.
bool deviceName(const std::string& path);

// The system's own words for an error code, without the line break at
// their end; kMsgErrorNumber with the number when the system has none.
std::string systemErrorText(unsigned long error);

// The real file system through the C library (and MoveFileEx on Windows).
class StdFileSystem : public FileSystem {
public:
    bool fileLength(const std::string& path, std::uint64_t& length) override;
    ReadOutcome readAll(const std::string& path, std::string& data) override;
    bool fileExists(const std::string& path) override;
    PathKind pathKind(const std::string& path) override;
    WriteOutcome writeWhole(const std::string& path, const std::string& data) override;
    bool removeFile(const std::string& path) override;
    bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
    bool namedStreams(const std::string& path) override;
    std::string fileIdentity(const std::string& path) override;

private:
    WriteResult write(const std::string& path, const std::string& data);
};

}  // namespace vantrel
