// Letter case in a double-byte code page: characters fold whole, and a
// match never starts on a trail byte.
#include "registry/CaseFold.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Shift-JIS lead bytes, with A to Z folded outside double-byte characters:
// what the locale does to a path, without the machine's own code page.
CaseRules shiftJisRules() {
    CaseRules rules = asciiCaseRules();
    for (int b = 0x81; b <= 0x9F; ++b) rules.lead[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b) rules.lead[b] = true;
    rules.foldWhole = [lead = rules](std::string_view text) {
        std::string folded(text);
        for (std::size_t i = 0; i < folded.size(); ++i) {
            if (lead.lead[static_cast<unsigned char>(folded[i])]) {
                ++i;
                continue;
            }
            folded[i] = static_cast<char>(lead.upper[static_cast<unsigned char>(folded[i])]);
        }
        return folded;
    };
    return rules;
}

TEST(CaseFold, DoubleByteCharactersAreFoldedWholeAndMatchedOnlyFromTheirLeadByte) {
    const CaseRules rules = shiftJisRules();
    // 0x83 0x61 and 0x83 0x41 are two different characters.
    EXPECT_EQ(foldCase("c:\\\x83\x61\\a.dll", rules), "C:\\\x83\x61\\A.DLL");
    struct Case {
        const char* text;
        const char* needle;
        bool found;
    };
    const Case cases[] = {
        {"C:\\\x83\x61\\Addin.dll", "c:\\\x83\x61\\ADDIN.DLL", true},
        {"C:\\\x83\x41\\Addin.dll", "c:\\\x83\x61\\addin.dll", false},
        // The trail byte 0x41 is no 'A' of its own.
        {"\x83\x41"
         "B",
         "AB", false},
        {"x\x83\x41"
         "AB",
         "ab", true},
        {"", "a", false},
        {"anything", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsFolded(c.text, foldCase(c.needle, rules), rules), c.found)
            << c.text << " / " << c.needle;
}

}  // namespace
}  // namespace vantrel
