// The locale's letter case of real code pages.
#include "registry/CaseFold.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(CodePageCase, ShiftJisFoldsWholeCharactersAndLeavesTrailBytesAlone) {
    const CaseRules rules = codePageCaseRules(932);
    // A katakana whose trail byte is 'a' stays itself; a full-width 'a' and
    // a plain one become their capitals.
    EXPECT_EQ(foldCase("\x83\x61", rules), "\x83\x61");
    EXPECT_EQ(foldCase("a\x82\x81", rules), "A\x82\x60");
    const std::string needle = foldCase("c:\\\x83\x61\\addin.dll", rules);
    EXPECT_TRUE(containsFolded("C:\\\x83\x61\\ADDIN.DLL", needle, rules));
    EXPECT_FALSE(containsFolded("C:\\\x83\x41\\ADDIN.DLL", needle, rules));
}

TEST(CodePageCase, SingleByteCodePagesFoldByteForByte) {
    const CaseRules rules = codePageCaseRules(1252);
    EXPECT_FALSE(rules.foldWhole);
    EXPECT_EQ(foldCase("\xe9t\xe9 a", rules), "\xc9T\xc9 A");
    EXPECT_TRUE(
        containsFolded("C:\\\xc9T\xc9\\x.dll", foldCase("c:\\\xe9t\xe9\\X.DLL", rules), rules));
}

}  // namespace
}  // namespace vantrel
