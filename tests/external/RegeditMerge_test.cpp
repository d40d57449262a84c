// The registration files against the real regedit.exe under Wine, and a
// template file locked against reading.
#include "generators/RegFileWriter.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"

#include "external/Launcher_win.h"
#include "external/RegeditMerge.h"
#include "generators/TemplateStore.h"
#include "project/FileSystem.h"
#include "tests/support/FaultyLauncher.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WindowMerge.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::Asked;
using test::joinPath;
using test::okBox;
using test::yesNoBox;

// Used by no other test, so the merge can be checked key by key.
const char* const kClsid = "{5A0C7E21-3B44-4D1E-9C2F-77A1B2C3D4E5}";
const std::string kClsidKey = std::string("CLSID\\") + kClsid;

// The real launcher, except that a started program is also waited for, so
// the merge is finished when the writer returns.
test::FaultyLauncher waitingLauncher() {
    test::FaultyLauncher launcher;
    launcher.unwaited = test::FaultyLauncher::Unwaited::Wait;
    return launcher;
}

class RegeditMergeTest : public ::testing::Test {
protected:
    RegeditMergeTest() {
        test::deleteTree(HKEY_CLASSES_ROOT, kClsidKey);
        project_.clsid = kClsid;
        project_.menuName = "Widget \"Pro\"";
        project_.description = "Adds \"smart\" parts from C:\\Parts\\";
        project_.minInventorVersion = "5";
    }
    ~RegeditMergeTest() override { test::deleteTree(HKEY_CLASSES_ROOT, kClsidKey); }

    // As Build Script writes them: the merge is offered between the files.
    void write() {
        WindowNarrator narrator(prompt_);
        narrator.tellRegFiles(writer_.writeRegFiles(
            project_, regPath_, unregPath_, [&](const RegFilesOutcome& soFar) {
                narrator.tellRegFileWritten(soFar);
                test::offerMergeAsTheWindowDoes(prompt_, launcher_, project_, regPath_);
            }));
    }
    void merge(const std::string& file) {
        ASSERT_TRUE(runAndWait(launcher_,
                               regeditCommandLine(launcher_.folder(ToolFolder::Windows), file),
                               kStyleMinimizedFocus, Elevation::AsManifested)
                        .started);
    }

    std::string dir_ = test::scratchFolder("regedit-merge");
    std::string exeDir_ = test::scratchFolder("regedit-merge-exe");
    std::string regPath_ = joinPath(dir_, "Reg-Widget.reg");
    std::string unregPath_ = joinPath(dir_, "UnReg-Widget.reg");
    AddinProject project_;
    StdFileSystem files_;
    test::ScriptedPrompt prompt_;
    test::FaultyLauncher launcher_ = waitingLauncher();
    RegFileWriter writer_{files_, exeDir_};
};

TEST_F(RegeditMergeTest, MergePutsExactlyTheAddinEntriesAndUnregRemovesThem) {
    struct Case {
        bool r6;
        std::vector<std::string> expected;
    };
    const std::string r6 = kInventorR6Category, pre = kInventorPreR6Category;
    const Case cases[] = {
        {true,
         {"Description", "Description|@=Adds \"smart\" parts from C:\\Parts\\",
          "Implemented Categories", "Implemented Categories\\" + r6, "Required Categories",
          "Required Categories\\" + r6, "Settings", "Settings|LoadOnStartUp=1",
          "Settings|SupportedSoftwareVersionGreaterThan=5", "Settings|Type=Standard",
          "|@=Widget \"Pro\""}},
        {false,
         {"Description", "Description|@=Adds \"smart\" parts from C:\\Parts\\",
          "Implemented Categories", "Implemented Categories\\" + pre, "Required Categories",
          "Required Categories\\" + pre, "Settings", "Settings|LoadOnStartUp=1",
          "Settings|Type=Standard", "|@=Widget \"Pro\""}},
    };
    for (const Case& c : cases) {
        project_.r6Category = c.r6;
        prompt_.answer({Answer::No});
        write();
        merge(regPath_);
        EXPECT_EQ(test::listTree(HKEY_CLASSES_ROOT, kClsidKey), c.expected) << "R6 " << c.r6;

        merge(unregPath_);
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey)) << "R6 " << c.r6;
    }
}

TEST_F(RegeditMergeTest, YesMergesThroughRegeditInTheWindowsFolder) {
    prompt_.answer({Answer::Yes});
    write();
    EXPECT_EQ(launcher_.started,
              std::vector<std::string>{"\"" + launcher_.folder(ToolFolder::Windows) +
                                       "\\regedit.exe\" /s \"" + regPath_ + "\""});
    EXPECT_EQ(test::listTree(HKEY_CLASSES_ROOT, kClsidKey + "\\Settings"),
              (std::vector<std::string>{
                  "|LoadOnStartUp=1", "|SupportedSoftwareVersionGreaterThan=5", "|Type=Standard"}));
}

// Holds a file open with no sharing, as another program might.
class LockedFile {
public:
    explicit LockedFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~LockedFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST_F(RegeditMergeTest, LockedTemplateWarnsAtEveryLoadAndTheDefaultIsUsed) {
    const std::string templatePath = joinPath(exeDir_, "AddInTemplate.Reg");
    test::writeFile(templatePath, "REGEDIT4\r\n; a user template\r\n");
    LockedFile lock(templatePath);
    ASSERT_TRUE(lock.locked());

    prompt_.answer({Answer::No, Answer::No});
    write();
    write();

    const Asked warning = okBox("Failed to open: " + templatePath + "\r\nusing built in defaults",
                                kAppTitle, Icon::Critical);
    const Asked question = yesNoBox("Add to Registry?", "Add to Registry");
    EXPECT_EQ(prompt_.asked,
              (std::vector<Asked>{warning, question, warning, warning, question, warning}));
    EXPECT_EQ(test::readFile(regPath_).rfind("REGEDIT4\r\n[HKEY_CLASSES_ROOT\\CLSID\\", 0), 0u);
}

}  // namespace
}  // namespace vantrel
