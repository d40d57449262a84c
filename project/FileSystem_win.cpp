#include "project/FileSystem.h"
#include "project/FileSystemPlatform.h"

#include <sys/stat.h>

#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/Handles_win.h"

namespace vantrel {

const char kFolderSeparator[] = "\\";

namespace platform {

bool regularFile(const std::string& path, std::uint64_t* length) {
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return false;
    if (length) *length = static_cast<std::uint64_t>(st.st_size);
    return true;
}

PathKind pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    // Opened for its attributes only, which neither reads nor waits; a file
    // that cannot be opened so is a file held by someone else.
    HANDLE raw = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return PathKind::File;
    const OwnedKernelHandle file(raw);
    return GetFileType(file.get()) == FILE_TYPE_DISK ? PathKind::File : PathKind::Device;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Another run replacing the same target at this moment, or a reader
    // holding it without delete sharing, refuses the move for a moment.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        const DWORD error = GetLastError();
        if (attempt == 50 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
            return false;
        const DWORD attributes = GetFileAttributesA(to.c_str());
        // A folder or a read-only file stays in the way however long we wait.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
            SetLastError(error);
            return false;
        }
        Sleep(20);
    }
}

bool removeFile(const std::string& path) {
    // The error of the call that failed before is what the user is told.
    const DWORD error = GetLastError();
    const bool removed = DeleteFileA(path.c_str()) != 0;
    SetLastError(error);
    return removed;
}

bool namedStreams(const std::string& path) {
    char volume[MAX_PATH] = "";
    DWORD flags = 0;
    // When the volume cannot be told, streams are looked for as on NTFS.
    if (!GetVolumePathNameA(path.c_str(), volume, MAX_PATH) ||
        !GetVolumeInformationA(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return true;
    return (flags & FILE_NAMED_STREAMS) != 0;
}

std::string fileIdentity(const std::string& path) {
    // Opened for no access at all: nothing is read, and no sharing is denied.
    const HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    BY_HANDLE_FILE_INFORMATION info = {};
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%08lx:%08lx%08lx", info.dwVolumeSerialNumber,
                  info.nFileIndexHigh, info.nFileIndexLow);
    return text;
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    entries.clear();
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

bool pathFits(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("\\/");
    const std::string::size_type name =
        slash == std::string::npos ? path.size() : path.size() - slash - 1;
    // The ANSI calls take MAX_PATH characters with the terminating zero.
    return path.size() < MAX_PATH && name <= 255;
}

unsigned long processId() { return GetCurrentProcessId(); }

unsigned long lastError() { return GetLastError(); }

std::string errorWords(unsigned long error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    const OwnedLocalText owned(text);
    return n && text ? std::string(text, n) : std::string();
}

}  // namespace platform
}  // namespace vantrel
