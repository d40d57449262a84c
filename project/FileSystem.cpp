#include "project/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "common/UniqueHandle.h"
#include "project/FileSystemPlatform.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

struct FileCloser {
    using Handle = std::FILE*;
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using OwnedFile = UniqueHandle<FileCloser>;

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A component's name before any extension or stream, as Windows matches it
// against its device names: blanks before the dot do not count.
bool reservedForDevice(const std::string& component) {
    std::string name = component.substr(0, component.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = upperAscii(c);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (name == device) return true;
    if (name.size() != 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0))
        return false;
    // The digits, and the superscript 1, 2 and 3 of the Windows code page.
    const char last = name[3];
    return (last >= '0' && last <= '9') || last == '\xB9' || last == '\xB2' || last == '\xB3';
}

}  // namespace

bool deviceName(const std::string& path) {
    std::string text = path;
    for (char& c : text)
        if (c == '/') c = '\\';
    for (const char* space : {"\\\\.\\", "\\\\?\\", "\\??\\"})
        if (text.rfind(space, 0) == 0) return true;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const std::string::size_type end = std::min(text.find('\\', start), text.size());
        if (reservedForDevice(text.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

bool StdFileSystem::fileLength(const std::string& path, std::uint64_t& length) {
    return !deviceName(path) && platform::regularFile(path, &length);
}

ReadOutcome StdFileSystem::readAll(const std::string& path, std::string& data) {
    ReadOutcome read;
    // Neither a console's input nor a port is read: either could wait for ever.
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Device || kind == PathKind::Folder) {
        read.reason = kind == PathKind::Device ? kMsgIsADevice : kMsgIsAFolder;
        return read;
    }
    // Nothing there: the look just taken says why, without trying to open it.
    if (kind == PathKind::Missing) {
        read.reason = systemErrorText(platform::lastError());
        return read;
    }
    const OwnedFile f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        read.reason = systemErrorText(platform::lastError());
        return read;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(f.get())) {
        read.reason = systemErrorText(platform::lastError());
        return read;
    }
    data.swap(bytes);
    read.ok = true;
    return read;
}

bool StdFileSystem::fileExists(const std::string& path) {
    return !deviceName(path) && platform::regularFile(path, nullptr);
}

PathKind StdFileSystem::pathKind(const std::string& path) {
    return deviceName(path) ? PathKind::Device : platform::pathKind(path);
}

bool StdFileSystem::namedStreams(const std::string& path) { return platform::namedStreams(path); }

std::string StdFileSystem::fileIdentity(const std::string& path) {
    return platform::fileIdentity(path);
}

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
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? fill(kMsgErrorNumber, {{"number", std::to_string(error)}}) : message;
}

WriteOutcome StdFileSystem::writeWhole(const std::string& path, const std::string& data) {
    if (deviceName(path)) return WriteOutcome{WriteResult::OpenFailed, kMsgIsADevice};
    WriteOutcome written;
    written.result = write(path, data);
    if (written.result != WriteResult::Ok)
        written.reason = written.result == WriteResult::PathTooLong
                             ? std::string(kMsgPathTooLongReason)
                             : systemErrorText(platform::lastError());
    return written;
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

bool StdFileSystem::removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

}  // namespace vantrel
