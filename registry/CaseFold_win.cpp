#include "registry/CaseFold.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

namespace {

// Through UTF-16, where the locale's upper case is defined for every
// character; text the code page cannot convert stays as it is.
std::string upperInCodePage(std::string_view text, unsigned codePage) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (wide <= 0) return std::string(text);
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, &utf16[0], wide);
    CharUpperBuffW(&utf16[0], static_cast<DWORD>(wide));
    const int bytes =
        WideCharToMultiByte(codePage, 0, utf16.c_str(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string(text);
    std::string upper(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, utf16.c_str(), wide, &upper[0], bytes, nullptr, nullptr);
    return upper;
}

}  // namespace

CaseRules codePageCaseRules(unsigned codePage) {
    CaseRules rules{};
    CPINFO info = {};
    const bool doubleByte = GetCPInfo(codePage, &info) && info.MaxCharSize > 1;
    for (int i = 0; doubleByte && i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) rules.lead[b] = true;
    for (int b = 0; b < 256; ++b) {
        rules.upper[b] = static_cast<unsigned char>(b);
        if (b == 0 || rules.lead[b]) continue;
        const std::string one = upperInCodePage(std::string(1, static_cast<char>(b)), codePage);
        if (one.size() == 1) rules.upper[b] = static_cast<unsigned char>(one[0]);
    }
    if (doubleByte)
        rules.foldWhole = [codePage](std::string_view text) {
            return upperInCodePage(text, codePage);
        };
    return rules;
}

const CaseRules& localeCaseRules() {
    static const CaseRules rules = codePageCaseRules(GetACP());
    return rules;
}

}  // namespace vantrel
