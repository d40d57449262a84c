// The file system as the generators and the installer build see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

enum class WriteResult {
    Ok,
    OpenFailed,
    WriteFailed,
    PathTooLong,  // the file or its temporary would not fit the platform's path limit
};

// How a read or a write ended, with the system's reason when it failed
// (empty when the file system cannot say).
struct ReadOutcome {
    bool ok = false;
    std::string reason;
    explicit operator bool() const { return ok; }
};

struct WriteOutcome {
    WriteResult result = WriteResult::Ok;
    std::string reason;
    bool ok() const { return result == WriteResult::Ok; }
};

// What a path names, for telling the user why it cannot be read or written.
enum class PathKind {
    Missing,
    File,
    Folder,
    Device,  // a console, port, pipe or anything else that is no file on a disk
};

// One name in a folder: a file or a sub-folder.
struct FolderEntry {
    std::string name;
    bool folder = false;
    std::uint64_t length = 0;  // a file's, as the listing gives it
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // False when the file is missing or its length cannot be taken.
    virtual bool fileLength(const std::string& path, std::uint64_t& length) = 0;
    // Reads the whole file byte for byte; fails when it cannot be opened or read.
    virtual ReadOutcome readAll(const std::string& path, std::string& data) = 0;
    // True when a file (not a folder) is found at the path.
    virtual bool fileExists(const std::string& path) = 0;
    // Writes the data beside the target under a temporary name of its own and
    // moves it into place only once it is complete: an existing file survives a
    // failed write, concurrent writers never mix their bytes, and a failed
    // write leaves no temporary file behind.
    virtual WriteOutcome writeWhole(const std::string& path, const std::string& data) = 0;
    // Removes the file; false when nothing was removed. A file system that
    // never removes anything keeps this default.
    virtual bool removeFile(const std::string& /*path*/) { return false; }
    // The files and sub-folders directly in a folder, without "." and "..";
    // false when it cannot be listed. A file system without folders keeps this.
    virtual bool listFolder(const std::string& /*folder*/, std::vector<FolderEntry>& /*entries*/) {
        return false;
    }
    // Whether the volume the path lies on keeps named streams beside a file's
    // data (the mark of the web is one); where it does not, no file there
    // can carry one. A file system that keeps everything keeps this default.
    virtual bool namedStreams(const std::string& /*path*/) { return true; }
    // What makes an existing file the one it is, whatever path reaches it
    // (a short 8.3 name, a hard link, another letter case): equal for two
    // paths to one file. Empty when the file is not there or the system
    // cannot tell; a file system where each path is its own file keeps this.
    virtual std::string fileIdentity(const std::string& /*path*/) { return std::string(); }
    // What the path names. A file system that knows only files keeps this default.
    virtual PathKind pathKind(const std::string& path) {
        return fileExists(path) ? PathKind::File : PathKind::Missing;
    }
};

}  // namespace vantrel
