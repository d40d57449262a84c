// A file system in memory: path to bytes. For the logic's tests and fuzz
// targets that need files without a disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
    bool readAll(const std::string& path, std::string& data) override {
        const auto f = files.find(path);
        if (f == files.end()) return false;
        data = f->second;
        return true;
    }
    bool fileExists(const std::string& path) override { return files.count(path) != 0; }
    WriteResult writeWhole(const std::string& path, const std::string& data) override {
        files[path] = data;
        return WriteResult::Ok;
    }
    bool setCurrentFolder(const std::string&) override { return true; }
    bool removeFile(const std::string& path) override { return files.erase(path) != 0; }
    std::map<std::string, std::string> files;
};

}  // namespace vantrel::test
