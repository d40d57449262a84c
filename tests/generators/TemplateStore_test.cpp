// Template loading with its warnings, and the substitution and quoting rules.
#include "generators/TemplateStore.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"

#include "tests/generators/GeneratorTestKit.h"
#include "tests/generators/ShiftJis.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::joinPath;
using test::okBox;

TEST(Substitute, ReplacesEveryOccurrenceOnceLeftToRight) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"#A and #A", "#A", "x", "x and x"},
        {"#A#A", "#A", "y", "yy"},
        {"aaa", "aa", "b", "ba"},      // occurrences never overlap
        {"#A", "#A", "#A#A", "#A#A"},  // inserted text is not scanned again
        {"x#Ay", "#A", "", "xy"},      // an empty replacement deletes
        {"no placeholder", "#A", "z", "no placeholder"},
        {"#name #NAME", "#NAME", "W", "#name W"},  // case-sensitive
        {"", "#A", "z", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        substitute(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected) << "in \"" << c.text << "\"";
    }
}

TEST(Substitute, KeepsNulAndEightBitBytes) {
    std::string text = test::bytes("\0\xE9#A\xFF\0");
    substitute(text, "#A", test::bytes("\x80\0"));
    EXPECT_EQ(text, test::bytes("\0\xE9\x80\0\xFF\0"));
}

TEST(Quoting, EscapesOnlyWhatEachFormatNeeds) {
    struct Case {
        const char* value;
        const char* regedit4;
        const char* nsis;
    };
    const Case cases[] = {
        {"Widget tools", "Widget tools", "Widget tools"},
        {"Adds \"smart\" parts", "Adds \\\"smart\\\" parts", "Adds $\\\"smart$\\\" parts"},
        {"C:\\Parts\\", "C:\\\\Parts\\\\", "C:\\Parts\\"},
        {"$PROGRAMFILES\\Widget", "$PROGRAMFILES\\\\Widget", "$$PROGRAMFILES\\Widget"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(regedit4Quoted(c.value), c.regedit4) << c.value;
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Escaped), c.nsis) << c.value;
    }
}

TEST(Quoting, Regedit4NeverSplitsADoubleByteCharacter) {
    // 0x95 0x5C is one Shift-JIS character whose trail byte is a backslash;
    // 0xB1 is a single-byte katakana, no lead byte.
    struct Case {
        const char* what;
        const char* value;
        const char* singleByte;
        const char* shiftJis;
    };
    const Case cases[] = {
        {"character with a backslash trail byte", "\x95\x5C", "\x95\x5C\x5C", "\x95\x5C"},
        {"lone backslash and quote around it", "\\\x95\x5C\"", "\\\\\x95\x5C\x5C\\\"",
         "\\\\\x95\x5C\\\""},
        {"two in a row, then a backslash", "\x95\x5C\x95\x5C\\", "\x95\\\\\x95\\\\\\\\",
         "\x95\x5C\x95\x5C\\\\"},
        {"trail byte that is a lead byte too", "\x81\x81\\", "\x81\x81\\\\", "\x81\x81\\\\"},
        {"single-byte katakana before a backslash", "\xB1\\", "\xB1\\\\", "\xB1\\\\"},
        {"lead byte that ends the value", "C:\\\x95", "C:\\\\\x95", "C:\\\\\x95"},
        {"lead byte alone", "\x95", "\x95", "\x95"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(regedit4Quoted(c.value), c.singleByte);
        EXPECT_EQ(regedit4Quoted(c.value, CodePage()), c.singleByte);
        EXPECT_EQ(regedit4Quoted(c.value, test::shiftJis()), c.shiftJis);
    }
}

TEST(Quoting, NsisDollarIsDoubledUnlessKeptForVariables) {
    struct Case {
        const char* value;
        const char* escaped;
        const char* kept;
    };
    const Case cases[] = {
        {"Costs $5", "Costs $$5", "Costs $5"},
        {"$PROGRAMFILES\\Widget", "$$PROGRAMFILES\\Widget", "$PROGRAMFILES\\Widget"},
        {"a$\"b", "a$$$\\\"b", "a$$\\\"b"},
        {"a\"$b", "a$\\\"$$b", "a$\\\"$b"},
        {"\"$\"", "$\\\"$$$\\\"", "$\\\"$$\\\""},
        {"$$", "$$$$", "$$"},
        // The backslash after a dollar goes in as a code: $\r would not stay.
        {"$\\\"", "$$${U+5C}$\\\"", "$\\$\\\""},
        {"no dollar", "no dollar", "no dollar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Escaped), c.escaped) << c.value;
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Kept), c.kept) << c.value;
    }
}

class LoadTemplateTest : public ::testing::Test {
protected:
    void load() {
        TemplateNotices notices;
        text_ = loadTemplate(files_, folder_, "AddInTemplate.Reg", kDefault, warned_, notices);
        WindowNarrator(prompt_).tellNotices(notices);
    }
    std::string path() const { return joinPath(folder_, "AddInTemplate.Reg"); }
    Asked notFound() const {
        return okBox("Not Found or Empty file: " + path() + "\r\nusing built in default", kAppTitle,
                     Icon::Critical);
    }
    Asked failedToOpen() const {
        return okBox("Failed to open: " + path() + "\r\nusing built in defaults", kAppTitle,
                     Icon::Critical);
    }

    const std::string kDefault = "built-in #Clsid";
    std::string folder_ = test::scratchFolder("template-store");
    test::FaultyFileSystem files_;
    test::ScriptedPrompt prompt_;
    std::string text_ = "left over";
    bool warned_ = false;
};

TEST_F(LoadTemplateTest, MissingFileWarnsOnceAndUsesTheDefault) {
    load();
    load();
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{notFound()});
    EXPECT_EQ(text_, kDefault);
    EXPECT_TRUE(warned_);
}

TEST_F(LoadTemplateTest, EmptyFileCountsAsMissing) {
    test::writeFile(path(), "");
    load();
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{notFound()});
    EXPECT_EQ(text_, kDefault);
}

TEST_F(LoadTemplateTest, FileIsTakenByteForByte) {
    const std::string bytes = test::bytes("REGEDIT4\r\n\0\x80\xE9\xFF #Clsid\n\r");
    test::writeFile(path(), bytes);
    load();
    EXPECT_TRUE(prompt_.asked.empty());
    EXPECT_EQ(text_, bytes);
    EXPECT_FALSE(warned_);
}

TEST_F(LoadTemplateTest, UnreadableFileWarnsAtEveryLoadUntilAMissingOneWasReported) {
    test::writeFile(path(), "unreadable");
    files_.unreadable.insert(path());
    load();
    load();
    EXPECT_EQ(prompt_.asked, (std::vector<Asked>{failedToOpen(), failedToOpen()}));
    EXPECT_EQ(text_, kDefault);  // never a text of blanks
    EXPECT_FALSE(warned_);

    // Once the missing-file warning has been given, the kind stays quiet.
    prompt_.asked.clear();
    warned_ = true;
    load();
    EXPECT_TRUE(prompt_.asked.empty());
    EXPECT_EQ(text_, kDefault);
}

TEST_F(LoadTemplateTest, FolderInPlaceOfTheFileCountsAsMissing) {
    test::scratchFolder("template-store/AddInTemplate.Reg");
    load();
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{notFound()});
    EXPECT_EQ(text_, kDefault);
}

}  // namespace
}  // namespace vantrel
