// The real file system with the faults it cannot show on demand: paths
// that cannot be read (as a locked file) or written (a write that fails
// midway and touches nothing), a disk that refuses every write, a folder
// that cannot be entered.
#pragma once

#include <set>
#include <string>

#include "project/FileSystem.h"

namespace vantrel::test {

class FaultyFileSystem : public StdFileSystem {
public:
    bool readAll(const std::string& path, std::string& data) override {
        if (unreadable.count(path)) return false;
        return StdFileSystem::readAll(path, data);
    }
    WriteResult writeWhole(const std::string& path, const std::string& data) override {
        if (failEveryWrite || unwritable.count(path)) return WriteResult::WriteFailed;
        return StdFileSystem::writeWhole(path, data);
    }
    bool setCurrentFolder(const std::string& folder) override {
        return !refuseFolderChange && StdFileSystem::setCurrentFolder(folder);
    }
    std::set<std::string> unreadable;
    std::set<std::string> unwritable;
    bool failEveryWrite = false;      // as when the disk is full
    bool refuseFolderChange = false;  // no right to the folder, or gone meanwhile
};

}  // namespace vantrel::test
