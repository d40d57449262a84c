// A file system in memory: path to bytes. For the logic's tests and fuzz
// targets that need files without a disk.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "seams/FileSystem.h"

namespace vantrel::test {

class MemoryFiles : public FileSystem {
public:
    bool fileLength(const std::string& path, std::uint64_t& length) override {
        const auto f = files.find(path);
        if (f == files.end()) return false;
        length = f->second.size();
        return true;
    }
    ReadOutcome readAll(const std::string& path, std::string& data) override {
        const auto f = files.find(path);
        if (f == files.end()) return ReadOutcome{};
        data = f->second;
        return ReadOutcome{true, {}};
    }
    bool fileExists(const std::string& path) override { return files.count(path) != 0; }
    bool namedStreams(const std::string&) override { return streams; }
    WriteOutcome writeWhole(const std::string& path, const std::string& data) override {
        files[path] = data;
        return WriteOutcome{};
    }
    bool removeFile(const std::string& path) override { return files.erase(path) != 0; }
    // Folders are what the paths of the files imply, with either separator.
    bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
        std::map<std::pair<std::string, bool>, std::uint64_t> names;
        for (const auto& [path, data] : files) {
            if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
                (path[folder.size()] != '\\' && path[folder.size()] != '/'))
                continue;
            const std::string rest = path.substr(folder.size() + 1);
            const auto end = rest.find_first_of("\\/");
            names[{rest.substr(0, end), end != std::string::npos}] =
                end == std::string::npos ? data.size() : 0;
        }
        if (names.empty()) return false;
        entries.clear();
        for (const auto& [name, length] : names)
            entries.push_back({name.first, name.second, length});
        return true;
    }
    std::map<std::string, std::string> files;
    bool streams = true;  // false: a volume without named streams (FAT, Wine)
};

}  // namespace vantrel::test
