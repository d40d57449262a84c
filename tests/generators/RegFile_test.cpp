// The registration and unregistration files: built-in template, written
// bytes, the offer to merge, and failures that must lose nothing.
#include "generators/RegFileWriter.h"

#include "external/RegeditMerge.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"

#include <cstdio>

#include "generators/TemplateStore.h"
#include "tests/generators/GeneratorTestKit.h"
#include "tests/support/FakeLauncher.h"
#include "tests/generators/ShiftJis.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WindowMerge.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::joinPath;
using test::okBox;
using test::yesNoBox;

TEST(DefaultRegTemplate, IsTwelveLinesWithCrLfBetweenAndNoneAfter) {
    const char* const lines[] = {
        "REGEDIT4",
        "[HKEY_CLASSES_ROOT\\CLSID\\#Clsid] ",
        "@=\"#MenuName\"",
        "[HKEY_CLASSES_ROOT\\CLSID\\#Clsid\\Description] ",
        "@=\"#Description\"",
        "[HKEY_CLASSES_ROOT\\CLSID\\#Clsid\\Implemented Categories\\#INVCLSID] ",
        "[HKEY_CLASSES_ROOT\\CLSID\\#Clsid\\Required Categories] ",
        "[HKEY_CLASSES_ROOT\\CLSID\\#Clsid\\Required Categories\\#INVCLSID] ",
        "[HKEY_CLASSES_ROOT\\CLSID\\#Clsid\\Settings] ",
        "\"LoadOnStartUp\"=\"1\"",
        "\"Type\"=\"Standard\"",
        "#SUPTDVER",
    };
    std::string expected;
    for (const char* line : lines) expected += (expected.empty() ? "" : "\r\n") + std::string(line);
    EXPECT_EQ(RegFileWriter::defaultRegTemplate(), expected);
}

const char* const kClsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";

class RegFileTest : public ::testing::Test {
protected:
    RegFileTest() {
        project_.clsid = kClsid;
        project_.menuName = "Widget";
        project_.description = "Widget tools";
        project_.minInventorVersion = "5";
    }
    // As Build Script writes them: the merge is offered between the files.
    void write() {
        WindowNarrator narrator(prompt_);
        narrator.tellRegFiles(writer_.writeRegFiles(
            project_, regPath_, unregPath_, [&](const RegFilesOutcome& soFar) {
                narrator.tellRegFileWritten(soFar);
                test::offerMergeAsTheWindowDoes(prompt_, launcher_, project_, regPath_);
            }));
    }
    void putTemplate(const std::string& text) {
        test::writeFile(joinPath(exeDir_, "AddInTemplate.Reg"), text);
    }
    // The missing-template warning of the first load is not what these
    // tests look at.
    std::vector<Asked> askedAfterWarning() const {
        std::vector<Asked> rest = prompt_.asked;
        if (!rest.empty() && rest.front().text.rfind("Not Found or Empty file: ", 0) == 0)
            rest.erase(rest.begin());
        return rest;
    }

    std::string dir_ = test::scratchFolder("regfile");
    std::string exeDir_ = test::scratchFolder("regfile-exe");
    std::string regPath_ = joinPath(dir_, "Reg-Widget.reg");
    std::string unregPath_ = joinPath(dir_, "UnReg-Widget.reg");
    AddinProject project_;
    test::FaultyFileSystem files_;
    test::ScriptedPrompt prompt_;
    test::FakeLauncher launcher_;
    RegFileWriter writer_{files_, exeDir_};
};

TEST_F(RegFileTest, WritesTheExpectedBytesWithAndWithoutR6) {
    struct Case {
        bool r6;
        const char* reg;
        const char* unreg;
    };
    for (const Case& c : {Case{true, "Reg-R6.reg", "UnReg-R6.reg"},
                          Case{false, "Reg-PreR6.reg", "UnReg-PreR6.reg"}}) {
        project_.r6Category = c.r6;
        prompt_.answer({Answer::No});
        write();
        const std::string fixtures = test::sourcePath("tests/generators/fixtures");
        EXPECT_EQ(test::readFile(regPath_), test::readFile(joinPath(fixtures, c.reg))) << c.reg;
        EXPECT_EQ(test::readFile(unregPath_), test::readFile(joinPath(fixtures, c.unreg)))
            << c.unreg;
    }
    // The template is loaded again at the end, ready for the next call.
    EXPECT_EQ(writer_.templateText(), RegFileWriter::defaultRegTemplate());
}

TEST_F(RegFileTest, AsksOnceWarnsOnceAndWritesBothFilesOnNo) {
    prompt_.answer({Answer::No, Answer::No});
    write();
    write();
    EXPECT_EQ(prompt_.asked, (std::vector<Asked>{okBox("Not Found or Empty file: " +
                                                           joinPath(exeDir_, "AddInTemplate.Reg") +
                                                           "\r\nusing built in default",
                                                       kAppTitle, Icon::Critical),
                                                 yesNoBox("Add to Registry?", "Add to Registry"),
                                                 yesNoBox("Add to Registry?", "Add to Registry")}));
    EXPECT_TRUE(launcher_.runs.empty());
    EXPECT_TRUE(test::fileExists(unregPath_));
}

TEST_F(RegFileTest, YesStartsRegeditFromTheWindowsFolderMinimized) {
    prompt_.answer({Answer::Yes});
    write();
    EXPECT_EQ(launcher_.runs, (std::vector<test::FakeLauncher::Run>{
                                  {"\"C:\\windows\\regedit.exe\" /s \"" + regPath_ + "\"",
                                   kStyleMinimizedFocus, Elevation::AsManifested, false, ""}}));
    EXPECT_EQ(askedAfterWarning(),
              std::vector<Asked>{yesNoBox("Add to Registry?", "Add to Registry")});
    EXPECT_TRUE(test::fileExists(unregPath_));
}

// On 64-bit Windows the regedit in the Windows folder is the 64-bit one;
// a 32-bit add-in's keys must land where its class is read, in the 32-bit view.
TEST_F(RegFileTest, TheRegeditOfTheDllsBitnessMerges) {
    const struct {
        Platform platform;
        Bits dll;
        const char* folder;
    } cases[] = {
        {{Bits::X64, Bits::X64}, Bits::X86, "C:\\windows\\SysWOW64"},
        {{Bits::X86, Bits::X64}, Bits::X86, "C:\\windows\\SysWOW64"},
        {{Bits::X86, Bits::X64}, Bits::X64, "C:\\windows"},
        {{Bits::X64, Bits::X64}, Bits::Unknown, "C:\\windows"},
    };
    for (const auto& c : cases) {
        launcher_.runs.clear();
        launcher_.platformSeen = c.platform;
        project_.dllBits = c.dll;
        prompt_.answer({Answer::Yes});
        write();
        ASSERT_EQ(launcher_.runs.size(), 1u);
        EXPECT_EQ(launcher_.runs[0].commandLine,
                  "\"" + std::string(c.folder) + "\\regedit.exe\" /s \"" + regPath_ + "\"");
    }
}

TEST_F(RegFileTest, RegeditThatFailsToStartIsReportedAndUnregFileStillWritten) {
    const struct {
        LaunchOutcome outcome;
        const char* told;
    } cases[] = {
        {{}, "regedit failed to execute"},
        {{LaunchProblem::NotStarted, "regedit.exe", "File not found."},
         "regedit failed to execute\r\n\r\nregedit.exe could not be started: File not found."},
        {{LaunchProblem::Declined, "regedit.exe", "The operation was canceled by the user."},
         "regedit.exe was not started: administrator permission was declined.\r\n"
         "Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        launcher_.runs.clear();
        launcher_.ends.push_back({false, 0, nullptr, c.outcome});
        prompt_.asked.clear();
        std::remove(unregPath_.c_str());
        prompt_.answer({Answer::Yes});
        write();
        EXPECT_EQ(
            askedAfterWarning(),
            (std::vector<Asked>{yesNoBox("Add to Registry?", "Add to Registry"), okBox(c.told)}));
        EXPECT_EQ(launcher_.runs.size(), 1u);
        EXPECT_TRUE(test::fileExists(unregPath_));
    }
}

TEST_F(RegFileTest, QuotedValuesAreEscapedAndBracketsAlsoTurnIntoDeletions) {
    project_.menuName = "Widget \"Pro\"";
    project_.description = "Adds \"smart\" parts from C:\\Parts [beta]";
    project_.minInventorVersion = "5\\6";
    prompt_.answer({Answer::No});
    write();
    const std::string reg = test::readFile(regPath_);
    EXPECT_NE(reg.find("\r\n@=\"Widget \\\"Pro\\\"\"\r\n"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\r\n@=\"Adds \\\"smart\\\" parts from C:\\\\Parts [beta]\"\r\n"),
              std::string::npos)
        << reg;
    EXPECT_NE(reg.find("\r\n\"SupportedSoftwareVersionGreaterThan\" = \"5\\\\6\""),
              std::string::npos)
        << reg;
    const std::string unreg = test::readFile(unregPath_);
    EXPECT_NE(unreg.find("C:\\\\Parts [-beta]"), std::string::npos) << unreg;
}

TEST_F(RegFileTest, DoubleByteCharactersOfTheGivenCodePageStayWholeInEveryQuotedValue) {
    // 0x95 0x5C is one Shift-JIS character, its trail byte a backslash.
    RegFileWriter shiftJisWriter{files_, exeDir_, test::shiftJis()};
    project_.menuName = "\x95\x5C";
    project_.description = "\x95\x5C\\";
    project_.minInventorVersion = "\"\x95\x5C";
    shiftJisWriter.writeRegFiles(project_, regPath_, unregPath_);
    const std::string reg = test::readFile(regPath_);
    EXPECT_NE(reg.find("\r\n@=\"\x95\x5C\"\r\n"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\r\n@=\"\x95\x5C\\\\\"\r\n"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\r\n\"SupportedSoftwareVersionGreaterThan\" = \"\\\"\x95\x5C\""),
              std::string::npos)
        << reg;
}

TEST_F(RegFileTest, UserTemplateBytesAreKeptAndPlaceholdersMatchCaseSensitively) {
    // NUL and cp1252 bytes pass through; "#menuname" is not a placeholder;
    // without R6 a #SUPTDVER that does not follow a line break stays.
    putTemplate(test::bytes("REGEDIT4\r\n\0\x80\xE9 @=\"#MenuName\" #menuname #SUPTDVER\xFF"));
    project_.r6Category = false;
    prompt_.answer({Answer::No});
    write();
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{yesNoBox("Add to Registry?", "Add to Registry")});
    EXPECT_EQ(test::readFile(regPath_),
              test::bytes("REGEDIT4\r\n\0\x80\xE9 @=\"Widget\" #menuname #SUPTDVER\xFF"));
}

TEST_F(RegFileTest, TemplateWithoutPlaceholdersIsWrittenUnchanged) {
    const std::string plain = "REGEDIT4\r\n; nothing to fill in\r\n";
    putTemplate(plain);
    prompt_.answer({Answer::No});
    write();
    EXPECT_EQ(test::readFile(regPath_), plain);
    EXPECT_EQ(test::readFile(unregPath_), plain);
}

TEST_F(RegFileTest, AnExistingLongerFileIsReplacedWhole) {
    test::writeFile(regPath_, std::string(10000, 'x'));
    prompt_.answer({Answer::No});
    write();
    EXPECT_EQ(test::readFile(regPath_),
              test::readFile(test::sourcePath("tests/generators/fixtures/Reg-R6.reg")));
}

TEST_F(RegFileTest, UnreadableTemplateWarnsAtBothLoadsOfOneCall) {
    putTemplate("REGEDIT4\r\n");
    files_.unreadable.insert(joinPath(exeDir_, "AddInTemplate.Reg"));
    prompt_.answer({Answer::No});
    write();
    const Asked warning = okBox(
        "Failed to open: " + joinPath(exeDir_, "AddInTemplate.Reg") + "\r\nusing built in defaults",
        kAppTitle, Icon::Critical);
    EXPECT_EQ(
        prompt_.asked,
        (std::vector<Asked>{warning, yesNoBox("Add to Registry?", "Add to Registry"), warning}));
    EXPECT_EQ(test::readFile(regPath_),
              test::readFile(test::sourcePath("tests/generators/fixtures/Reg-R6.reg")));
}

TEST_F(RegFileTest, FolderThatDoesNotExistStopsBeforeTheQuestion) {
    regPath_ = joinPath(joinPath(dir_, "missing"), "Reg-Widget.reg");
    write();
    EXPECT_EQ(askedAfterWarning(), std::vector<Asked>{okBox("Failed to open: " + regPath_)});
    EXPECT_FALSE(test::fileExists(unregPath_));
}

TEST_F(RegFileTest, UnregFolderThatDoesNotExistIsReportedAfterTheQuestion) {
    unregPath_ = joinPath(joinPath(dir_, "missing"), "UnReg-Widget.reg");
    prompt_.answer({Answer::No});
    write();
    EXPECT_EQ(askedAfterWarning(),
              (std::vector<Asked>{yesNoBox("Add to Registry?", "Add to Registry"),
                                  okBox("Failed to open: " + unregPath_)}));
    EXPECT_TRUE(test::fileExists(regPath_));
}

TEST_F(RegFileTest, FailedWriteKeepsTheExistingFileAndStops) {
    test::writeFile(regPath_, "an older registration file");
    files_.unwritable.insert(regPath_);
    write();
    EXPECT_EQ(askedAfterWarning(), std::vector<Asked>{okBox("Failed to write: " + regPath_)});
    EXPECT_EQ(test::readFile(regPath_), "an older registration file");
    EXPECT_FALSE(test::fileExists(unregPath_));

    // The same for the unregistration file, after the question.
    test::writeFile(unregPath_, "an older unregistration file");
    files_.unwritable = {unregPath_};
    prompt_.asked.clear();
    prompt_.answer({Answer::No});
    write();
    EXPECT_EQ(prompt_.asked, (std::vector<Asked>{yesNoBox("Add to Registry?", "Add to Registry"),
                                                 okBox("Failed to write: " + unregPath_)}));
    EXPECT_EQ(test::readFile(unregPath_), "an older unregistration file");
}

}  // namespace
}  // namespace vantrel
