#include "registry/CaseFold.h"

namespace vantrel {

namespace {

CaseRules makeAsciiRules() {
    CaseRules rules{};
    for (int b = 0; b < 256; ++b)
        rules.upper[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    return rules;
}

}  // namespace

const CaseRules& asciiCaseRules() {
    static const CaseRules rules = makeAsciiRules();
    return rules;
}

std::string foldCase(std::string_view text, const CaseRules& rules) {
    if (rules.foldWhole) return rules.foldWhole(text);
    std::string folded(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        folded[i] = static_cast<char>(rules.upper[static_cast<unsigned char>(text[i])]);
    return folded;
}

bool containsFolded(std::string_view text, std::string_view foldedNeedle, const CaseRules& rules) {
    const std::size_t m = foldedNeedle.size();
    if (m == 0) return true;
    if (m > text.size()) return false;
    if (rules.foldWhole) {
        const std::string folded = rules.foldWhole(text);
        // Character by character, so a match never begins on a trail byte.
        for (std::size_t i = 0; i + m <= folded.size();) {
            if (folded.compare(i, m, foldedNeedle) == 0) return true;
            i += rules.lead[static_cast<unsigned char>(folded[i])] ? 2 : 1;
        }
        return false;
    }
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* n = reinterpret_cast<const unsigned char*>(foldedNeedle.data());
    const unsigned char first = n[0];
    const std::size_t last = text.size() - m;
    for (std::size_t i = 0; i <= last; ++i) {
        if (rules.upper[t[i]] != first) continue;
        std::size_t j = 1;
        while (j < m && rules.upper[t[i + j]] == n[j]) ++j;
        if (j == m) return true;
    }
    return false;
}

}  // namespace vantrel
