#include "project/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::joinPath;

// The temporary files left in a folder.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
        const std::string name = entry.path().filename().u8string();
        if (name.find(kTemporarySuffix) != std::string::npos) names.push_back(name);
    }
    return names;
}

class FileSystemTest : public ::testing::Test {
protected:
    std::string folder_ = test::scratchFolder("filesystem");
    StdFileSystem fs_;
};

TEST_F(FileSystemTest, WritesWholeFilesAndReplacesOlderOnes) {
    const std::string path = joinPath(folder_, "out.reg");
    test::writeFile(path, std::string(5000, 'x'));
    const std::string data("REGEDIT4\r\n\0\x80\xff", 13);
    ASSERT_EQ(fs_.writeWhole(path, data).result, WriteResult::Ok);
    EXPECT_EQ(test::readFile(path), data);  // replaced, not overwritten in place
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>());

    std::string back;
    ASSERT_TRUE(fs_.readAll(path, back));
    EXPECT_EQ(back, data);
    std::uint64_t length = 0;
    ASSERT_TRUE(fs_.fileLength(path, length));
    EXPECT_EQ(length, data.size());
}

TEST_F(FileSystemTest, AnUnwritableTargetLeavesTheOldFileAlone) {
    const std::string inMissingFolder = joinPath(joinPath(folder_, "missing"), "out.reg");
    EXPECT_EQ(fs_.writeWhole(inMissingFolder, "data").result, WriteResult::OpenFailed);

    // A folder standing where the file should go cannot be replaced: the
    // target cannot be opened, whatever was written beside it.
    const std::string folderTarget = joinPath(folder_, "taken");
    test::scratchFolder("filesystem/taken");
    EXPECT_EQ(fs_.writeWhole(folderTarget, "data").result, WriteResult::OpenFailed);
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>());
}

TEST_F(FileSystemTest, EachWriteHasATemporaryNameOfItsOwn) {
    const std::string path = joinPath(folder_, "Gizmo.nsi");
    const std::string first = temporaryName(path), second = temporaryName(path);
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(name.rfind(path + ".", 0), 0u) << name;  // beside the target
        EXPECT_EQ(name.substr(name.size() - std::string(kTemporarySuffix).size()),
                  kTemporarySuffix);
    }
}

TEST_F(FileSystemTest, APathTooLongIsRefusedBeforeAnythingIsMade) {
    const std::string path = joinPath(folder_, "Reg-Gizmo.reg");
    test::writeFile(path, "old");
    // A name the file system takes, whose temporary name it would not.
    const std::string longName = joinPath(folder_, std::string(250, 'n') + ".reg");
    const std::string longPath = joinPath(folder_, std::string(5000, 'p'));
    for (const std::string& target : {longName, longPath})
        EXPECT_EQ(fs_.writeWhole(target, "data").result, WriteResult::PathTooLong) << target.size();
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>());
    EXPECT_EQ(test::readFile(path), "old");
}

// Each failed read or write returns the system's words for it.
TEST_F(FileSystemTest, AFailureReturnsTheSystemsWordsForIt) {
    const std::string inMissingFolder = joinPath(joinPath(folder_, "missing"), "out.reg");
    const WriteOutcome missingFolder = fs_.writeWhole(inMissingFolder, "data");
    ASSERT_EQ(missingFolder.result, WriteResult::OpenFailed);
    EXPECT_NE(missingFolder.reason, "");
    EXPECT_NE(missingFolder.reason, kMsgPathTooLongReason);

    const WriteOutcome written = fs_.writeWhole(joinPath(folder_, "ok.reg"), "data");
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.reason, "");

    const WriteOutcome tooLong = fs_.writeWhole(joinPath(folder_, std::string(5000, 'p')), "data");
    ASSERT_EQ(tooLong.result, WriteResult::PathTooLong);
    EXPECT_EQ(tooLong.reason, kMsgPathTooLongReason);

    std::string data;
    const ReadOutcome missing = fs_.readAll(joinPath(folder_, "none.txt"), data);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.reason, "");
    EXPECT_TRUE(fs_.readAll(joinPath(folder_, "ok.reg"), data));
    EXPECT_EQ(data, "data");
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
}

// One file under two names has one identity; another file, or none, not.
TEST_F(FileSystemTest, AHardLinkIsTheSameFileAndACopyIsNot) {
    const std::string file = joinPath(folder_, "one.txt"), link = joinPath(folder_, "link.txt"),
                      copy = joinPath(folder_, "copy.txt");
    ASSERT_TRUE(fs_.writeWhole(file, "one").ok());
    ASSERT_TRUE(fs_.writeWhole(copy, "one").ok());
    std::filesystem::remove(std::filesystem::u8path(link));
    std::filesystem::create_hard_link(std::filesystem::u8path(file), std::filesystem::u8path(link));
    const std::string identity = fs_.fileIdentity(file);
    EXPECT_FALSE(identity.empty());
    EXPECT_EQ(fs_.fileIdentity(link), identity);
    EXPECT_NE(fs_.fileIdentity(copy), identity);
    EXPECT_EQ(fs_.fileIdentity(joinPath(folder_, "none.txt")), "");
}

TEST(DeviceNames, AreKnownByTheirTextAlone) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"CON", true},
        {"nul", true},
        {"C:\\Build\\COM1.dll", true},
        {"C:\\Build\\lpt9.txt.bak", true},
        {"AUX .txt", true},  // the blanks before the dot do not count
        {"prn:", true},
        {"C:\\CON\\Readme.txt", true},
        {"conout$", true},
        {"COM\xB9", true},  // a superscript 1
        {"\\\\.\\pipe\\vantrel", true},
        {"//./COM1", true},
        {"\\\\?\\C:\\Build\\Gizmo.dll", true},
        {"\\??\\C:\\Build\\Gizmo.dll", true},
        {"C:\\Build\\Gizmo.dll", false},
        {"C:\\Build\\CONSOLE.txt", false},
        {"C:\\Build\\COM10.dll", false},
        {"C:\\Build\\my con.txt", false},
        {"\\\\server\\share\\Readme.txt", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(deviceName(c.path), c.device) << c.path;
}

// Nothing is opened: reading NUL would give nothing, and a console or a
// port would wait for ever.
TEST_F(FileSystemTest, DevicesAndFoldersAreRefusedWithTheirReason) {
    std::string data = "kept";
    std::uint64_t length = 7;
    for (const std::string& device : {std::string("NUL"), joinPath(folder_, "COM1.dll")}) {
        EXPECT_EQ(fs_.pathKind(device), PathKind::Device) << device;
        EXPECT_FALSE(fs_.fileExists(device));
        EXPECT_FALSE(fs_.fileLength(device, length));
        EXPECT_EQ(fs_.readAll(device, data).reason, kMsgIsADevice);
    }
    const WriteOutcome device = fs_.writeWhole(joinPath(folder_, "nul.reg"), "data");
    EXPECT_EQ(device.result, WriteResult::OpenFailed);
    EXPECT_EQ(device.reason, kMsgIsADevice);
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>());
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(length, 7u);

    EXPECT_EQ(fs_.pathKind(folder_), PathKind::Folder);
    EXPECT_EQ(fs_.readAll(folder_, data).reason, kMsgIsAFolder);
    EXPECT_EQ(fs_.pathKind(joinPath(folder_, "none.txt")), PathKind::Missing);
    test::writeFile(joinPath(folder_, "some.txt"), "x");
    EXPECT_EQ(fs_.pathKind(joinPath(folder_, "some.txt")), PathKind::File);
}

}  // namespace
}  // namespace vantrel
