#include "project/FileSystem.h"

#include <atomic>
#include <cstdio>

#include "common/UniqueHandle.h"
#include "project/FileSystemPlatform.h"

namespace vantrel {

namespace {

struct FileCloser {
    using Handle = std::FILE*;
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using OwnedFile = UniqueHandle<FileCloser>;

}  // namespace

bool StdFileSystem::fileLength(const std::string& path, std::uint64_t& length) {
    return platform::regularFile(path, &length);
}

bool StdFileSystem::readAll(const std::string& path, std::string& data) {
    const OwnedFile f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::string bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(f.get())) return false;
    data.swap(bytes);
    return true;
}

bool StdFileSystem::fileExists(const std::string& path) { return platform::regularFile(path, nullptr); }

bool StdFileSystem::listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    return platform::listFolder(folder, entries);
}

std::string temporaryName(const std::string& path) {
    // Unique per process and attempt: two runs writing the same target at
    // once each fill a file of their own, and the last move wins whole.
    static std::atomic<unsigned long> attempts{0};
    return path + "." + std::to_string(platform::processId()) + "-" + std::to_string(++attempts) +
           kTemporarySuffix;
}

std::string systemErrorText(unsigned long error) {
    std::string message = platform::errorWords(error);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' '))
        message.pop_back();
    return message.empty() ? kMsgErrorNumber + std::to_string(error) : message;
}

WriteResult StdFileSystem::writeWhole(const std::string& path, const std::string& data) {
    const WriteResult result = write(path, data);
    if (result != WriteResult::Ok)
        lastFailure_ = result == WriteResult::PathTooLong ? std::string(kMsgPathTooLongReason)
                                                          : systemErrorText(platform::lastError());
    return result;
}

WriteResult StdFileSystem::write(const std::string& path, const std::string& data) {
    const std::string temp = temporaryName(path);
    // Refused before anything is made, so nothing is left to clear away.
    if (!platform::pathFits(path) || !platform::pathFits(temp)) return WriteResult::PathTooLong;
    std::FILE* raw = std::fopen(temp.c_str(), "wb");
    if (!raw) return WriteResult::OpenFailed;
    OwnedFile f(raw);
    bool ok = std::fwrite(data.data(), 1, data.size(), raw) == data.size();
    ok = (std::fflush(raw) == 0) && ok;
    ok = (std::fclose(f.release()) == 0) && ok;
    if (!ok) {
        platform::removeFile(temp);
        return WriteResult::WriteFailed;
    }
    // The data is complete; a target that exists but cannot be replaced is
    // one that could not be opened for writing.
    if (!platform::replaceFile(temp, path)) {
        platform::removeFile(temp);
        return WriteResult::OpenFailed;
    }
    return WriteResult::Ok;
}

bool StdFileSystem::setCurrentFolder(const std::string& folder) {
    if (platform::changeFolder(folder)) return true;
    lastFailure_ = systemErrorText(platform::lastError());
    return false;
}

bool StdFileSystem::removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

}  // namespace vantrel
