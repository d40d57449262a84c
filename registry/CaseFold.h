// Letter case of the system code page, for comparing paths the way the
// system's locale does: at least A to Z equal a to z.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// upper[b] is the upper-case form of byte b. Byte-wise, which suits the
// single-byte code pages.
struct CaseRules {
    unsigned char upper[256];
};

// A to Z equal a to z, nothing else.
const CaseRules& asciiCaseRules();
// The rules of the Windows locale (CharUpperBuffA); Windows builds only.
const CaseRules& localeCaseRules();

std::string foldCase(std::string_view text, const CaseRules& rules);
// Whether text contains the needle in any letter case; the needle must
// already be folded with the same rules, so it is folded once per search
// and not once per text.
bool containsFolded(std::string_view text, std::string_view foldedNeedle, const CaseRules& rules);

}  // namespace vantrel
