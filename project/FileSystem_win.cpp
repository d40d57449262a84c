#include "project/FileSystem.h"
#include "project/FileSystemPlatform.h"

#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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

bool replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool changeFolder(const std::string& folder) {
    // SetCurrentDirectoryA takes the drive with the folder.
    return SetCurrentDirectoryA(folder.c_str()) != 0;
}

}  // namespace platform
}  // namespace vantrel
