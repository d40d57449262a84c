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
    ReadOutcome readAll(const std::string& path, std::string& data) override {
        if (unreadable.count(path)) return ReadOutcome{};
        return StdFileSystem::readAll(path, data);
    }
    WriteOutcome writeWhole(const std::string& path, const std::string& data) override {
        if (failEveryWrite || unwritable.count(path))
            return WriteOutcome{WriteResult::WriteFailed, {}};
        return StdFileSystem::writeWhole(path, data);
    }
    std::set<std::string> unreadable;
    std::set<std::string> unwritable;
    bool failEveryWrite = false;  // as when the disk is full
};

}  // namespace vantrel::test
