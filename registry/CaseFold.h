// Letter case of the system code page, for comparing paths the way the
// system's locale does: at least A to Z equal a to z.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

struct CaseRules {
    // upper[b] is the upper-case form of byte b: the whole rule where every
    // character is one byte.
    unsigned char upper[256];
    // Bytes that lead a double-byte character; none in single-byte code pages.
    bool lead[256] = {};
    // Set where the code page has lead bytes: folds a whole string, so a
    // trail byte is only ever changed as part of its character.
    std::function<std::string(std::string_view)> foldWhole;
};

// A to Z equal a to z, nothing else.
const CaseRules& asciiCaseRules();
// The rules of the Windows locale's code page; Windows builds only.
const CaseRules& localeCaseRules();
// The same for any code page; Windows builds only.
CaseRules codePageCaseRules(unsigned codePage);

std::string foldCase(std::string_view text, const CaseRules& rules);
// Whether text contains the needle in any letter case; the needle must
// already be folded with the same rules, so it is folded once per search
// and not once per text. In a double-byte code page the needle only counts
// where it starts on a character of the text.
bool containsFolded(std::string_view text, std::string_view foldedNeedle, const CaseRules& rules);

}  // namespace vantrel
