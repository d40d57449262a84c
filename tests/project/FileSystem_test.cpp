#include "project/FileSystem.h"

#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::joinPath;

class FileSystemTest : public ::testing::Test {
protected:
    std::string folder_ = test::scratchFolder("filesystem");
    StdFileSystem fs_;
};

TEST_F(FileSystemTest, WritesWholeFilesAndReplacesOlderOnes) {
    const std::string path = joinPath(folder_, "out.reg");
    test::writeFile(path, std::string(5000, 'x'));
    const std::string data("REGEDIT4\r\n\0\x80\xff", 13);
    ASSERT_EQ(fs_.writeWhole(path, data), WriteResult::Ok);
    EXPECT_EQ(test::readFile(path), data);  // replaced, not overwritten in place
    EXPECT_FALSE(test::fileExists(path + ".vantrel-tmp"));

    std::string back;
    ASSERT_TRUE(fs_.readAll(path, back));
    EXPECT_EQ(back, data);
    std::uint64_t length = 0;
    ASSERT_TRUE(fs_.fileLength(path, length));
    EXPECT_EQ(length, data.size());
}

TEST_F(FileSystemTest, AnUnwritableTargetLeavesTheOldFileAlone) {
    const std::string inMissingFolder = joinPath(joinPath(folder_, "missing"), "out.reg");
    EXPECT_EQ(fs_.writeWhole(inMissingFolder, "data"), WriteResult::OpenFailed);

    // A folder standing where the file should go cannot be replaced.
    const std::string folderTarget = joinPath(folder_, "taken");
    test::scratchFolder("filesystem/taken");
    EXPECT_EQ(fs_.writeWhole(folderTarget, "data"), WriteResult::WriteFailed);
    EXPECT_FALSE(test::fileExists(folderTarget + ".vantrel-tmp"));
}

TEST_F(FileSystemTest, FoldersAndMissingFilesAreNotFiles) {
    std::uint64_t length = 7;
    std::string data = "kept";
    EXPECT_FALSE(fs_.fileExists(folder_));
    EXPECT_FALSE(fs_.fileLength(folder_, length));
    EXPECT_FALSE(fs_.fileExists(joinPath(folder_, "none.txt")));
    EXPECT_FALSE(fs_.fileLength(joinPath(folder_, "none.txt"), length));
    EXPECT_FALSE(fs_.readAll(joinPath(folder_, "none.txt"), data));
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(data, "kept");
    EXPECT_TRUE(fs_.setCurrentFolder(folder_));
    EXPECT_FALSE(fs_.setCurrentFolder(joinPath(folder_, "missing")));
}

}  // namespace
}  // namespace vantrel
