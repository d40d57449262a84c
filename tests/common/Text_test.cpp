// The shared text helpers where their edges matter: letter case is ASCII
// only, GUIDs come in several forms and leave in one.
#include "common/Guid.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel {
namespace {

const char kGuid[] = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";

TEST(Text, LetterCaseIsAsciiOnly) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Gadget.DLL", "gadget.dll", true},
        {"", "", true},
        {"gadget", "gadgets", false},
        // Code-page letters are left alone: \xC4 and \xE4 are A and a with umlaut in 1252.
        {"\xC4.dll", "\xE4.dll", false},
        {"\xC4.dll", "\xC4.DLL", true},
        // '@' and '`' sit one below 'A' and 'a', '[' and '{' one above 'Z' and 'z'.
        {"@[", "`{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(equalsNoCase(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(lowerAscii("MiXeD \xC4Z"), "mixed \xC4z");
    EXPECT_EQ(upperAscii("mixed \xE4z"), "MIXED \xE4Z");
    EXPECT_TRUE(endsWithNoCase("C:\\Add-in.DLL", ".dll"));
    EXPECT_FALSE(endsWithNoCase("dll", ".dll"));
    EXPECT_TRUE(startsWithNoCase(".NETCoreApp,Version=v8.0", ".netcoreapp"));
    EXPECT_FALSE(startsWithNoCase(".NET", ".NETCoreApp"));
}

TEST(Text, TrimmedKeepsWhatIsInside) {
    const struct {
        const char* text;
        std::string_view blanks;
        const char* expected;
    } cases[] = {
        {"  a b \t", kBlanksAndLineEnds, "a b"},
        {"\r\n a\r\n", kBlanksAndLineEnds, "a"},
        {" \t\r\n", kBlanksAndLineEnds, ""},
        {"", kBlanksAndLineEnds, ""},
        // A line end is kept where only blanks are trimmed.
        {" a\r\n ", kBlanks, "a\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmed(c.text, c.blanks), c.expected) << c.text;
}

TEST(Paths, FileNameTakesEitherSlash) {
    EXPECT_EQ(fileNameOf("C:\\Add-ins\\Gadget.dll"), "Gadget.dll");
    EXPECT_EQ(fileNameOf("build/x64\\Gadget.dll"), "Gadget.dll");
    EXPECT_EQ(fileNameOf("Gadget.dll"), "Gadget.dll");
    EXPECT_EQ(fileNameOf("C:\\Add-ins\\"), "");
}

TEST(Guid, ReadInItsFormsWrittenAsTheRegistryDoes) {
    const struct {
        const char* text;
        GuidForms forms;
        std::optional<std::string> expected;
    } cases[] = {
        {"{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}", GuidForms::Registry, std::string(kGuid)},
        {"7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9", GuidForms::Registry, std::string(kGuid)},
        {"  {7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9} ", GuidForms::Registry, std::string(kGuid)},
        {"{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F}", GuidForms::Registry, std::nullopt},
        {"{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8FG}", GuidForms::Registry, std::nullopt},
        {"{7C2D3E4F+5061-4A72-8B93-A4B5C6D7E8F9}", GuidForms::Registry, std::nullopt},
        {"{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9", GuidForms::Registry, std::nullopt},
        {"", GuidForms::Registry, std::nullopt},
        // Forms only .NET reads.
        {"(7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9)", GuidForms::Registry, std::nullopt},
        {"(7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9)", GuidForms::DotNet, std::string(kGuid)},
        {"7c2d3e4f50614a728b93a4b5c6d7e8f9", GuidForms::Registry, std::nullopt},
        {"\v7c2d3e4f50614a728b93a4b5c6d7e8f9\f", GuidForms::DotNet, std::string(kGuid)},
        {"{7c2d3e4f50614a728b93a4b5c6d7e8f9}", GuidForms::DotNet, std::nullopt},
        {"{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9)", GuidForms::DotNet, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(registryGuid(c.text, c.forms), c.expected) << c.text;
}

TEST(Guid, BracedMeansNothingAroundAndEveryHyphen) {
    EXPECT_TRUE(isBracedGuid("{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}"));
    EXPECT_FALSE(isBracedGuid("{7C2D3E4F50614A728B93A4B5C6D7E8F9}"));
    EXPECT_FALSE(isBracedGuid("(7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9)"));
    EXPECT_FALSE(isBracedGuid("{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9"));
    EXPECT_FALSE(isBracedGuid(" {7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}"));
}

}  // namespace
}  // namespace vantrel
