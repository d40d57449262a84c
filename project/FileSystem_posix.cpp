#include "project/FileSystem.h"
#include "project/FileSystemPlatform.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

const char kFolderSeparator[] = "/";

namespace platform {

bool regularFile(const std::string& path, std::uint64_t* length) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return false;
    if (length) *length = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool changeFolder(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

}  // namespace platform
}  // namespace vantrel
