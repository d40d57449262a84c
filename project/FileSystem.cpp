#include "project/FileSystem.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace vantrel {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};

bool statFile(const std::string& path, std::uint64_t* length) {
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return false;
#endif
    if (length) *length = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

bool StdFileSystem::fileLength(const std::string& path, std::uint64_t& length) {
    return statFile(path, &length);
}

bool StdFileSystem::readAll(const std::string& path, std::string& data) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::string bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(f.get())) return false;
    data.swap(bytes);
    return true;
}

bool StdFileSystem::fileExists(const std::string& path) { return statFile(path, nullptr); }

WriteResult StdFileSystem::writeWhole(const std::string& path, const std::string& data) {
    const std::string temp = path + ".vantrel-tmp";
    std::FILE* raw = std::fopen(temp.c_str(), "wb");
    if (!raw) return WriteResult::OpenFailed;
    std::unique_ptr<std::FILE, FileCloser> f(raw);
    bool ok = std::fwrite(data.data(), 1, data.size(), raw) == data.size();
    ok = (std::fflush(raw) == 0) && ok;
    ok = (std::fclose(f.release()) == 0) && ok;
    if (ok) ok = replaceFile(temp, path);
    if (!ok) {
        std::remove(temp.c_str());
        return WriteResult::WriteFailed;
    }
    return WriteResult::Ok;
}

bool StdFileSystem::setCurrentFolder(const std::string& folder) {
#ifdef _WIN32
    // SetCurrentDirectoryA takes the drive with the folder.
    return SetCurrentDirectoryA(folder.c_str()) != 0;
#else
    return ::chdir(folder.c_str()) == 0;
#endif
}

}  // namespace vantrel
