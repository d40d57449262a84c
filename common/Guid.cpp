#include "common/Guid.h"

#include "common/Text.h"

namespace vantrel {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHyphenPlace(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

std::optional<std::string> registryGuid(std::string_view text, GuidForms forms) {
    const bool dotNet = forms == GuidForms::DotNet;
    // .NET's Guid skips every blank the C library knows.
    text = trimmed(text, dotNet ? std::string_view(" \t\n\v\f\r") : kBlanksAndLineEnds);
    if (text.size() == 38 && ((text.front() == '{' && text.back() == '}') ||
                              (dotNet && text.front() == '(' && text.back() == ')')))
        text = text.substr(1, 36);
    const bool hyphens = text.size() == 36;
    if (!hyphens && !(dotNet && text.size() == 32)) return std::nullopt;
    std::string out = "{";
    for (std::size_t i = 0, digits = 0; i < text.size(); ++i) {
        if (hyphens && isHyphenPlace(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        if (!isHex(text[i])) return std::nullopt;
        // The hyphens stand where the registry writes them, whichever form came in.
        if (digits == 8 || digits == 12 || digits == 16 || digits == 20) out += '-';
        out += upperAscii(text[i]);
        ++digits;
    }
    return out + "}";
}

bool isBracedGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[i + 1];
        if (isHyphenPlace(i) ? c != '-' : !isHex(c)) return false;
    }
    return true;
}

}  // namespace vantrel
