#include "project/FileSystem.h"
#include "project/FileSystemPlatform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

PathKind pathKind(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Device;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

// POSIX file systems keep no named streams beside a file's data.
bool namedStreams(const std::string&) { return false; }

std::string fileIdentity(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::string();
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    entries.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const bool known = ::stat((folder + "/" + name).c_str(), &st) == 0;
        const bool isFolder = known && S_ISDIR(st.st_mode);
        entries.push_back({name, isFolder, known && !isFolder ? std::uint64_t(st.st_size) : 0});
    }
    ::closedir(dir);
    return true;
}

bool pathFits(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type name =
        slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return path.size() < PATH_MAX && name <= NAME_MAX;
}

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

unsigned long lastError() { return static_cast<unsigned long>(errno); }

std::string errorWords(unsigned long error) { return std::strerror(static_cast<int>(error)); }

}  // namespace platform
}  // namespace vantrel
