#include "seams/AnsiText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

namespace {

// Nothing for bytes that are not valid in the code page (with
// MB_ERR_INVALID_CHARS, which UTF-8 honours).
std::optional<std::wstring> toWide(UINT codePage, DWORD flags, const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, &utf16[0], wide);
    return utf16;
}

}  // namespace

std::string systemAnsiToUtf8(const std::string& text) {
    const auto utf16 = toWide(CP_ACP, 0, text);
    if (!utf16 || utf16->empty()) return std::string();
    const int wide = static_cast<int>(utf16->size());
    const int narrow =
        WideCharToMultiByte(CP_UTF8, 0, utf16->data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return std::string();
    std::string out(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16->data(), wide, &out[0], narrow, nullptr, nullptr);
    return out;
}

std::optional<std::string> utf8ToSystemAnsi(const std::string& utf8) {
    const auto utf16 = toWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    if (!utf16) return std::nullopt;
    // A system whose code page is UTF-8 holds every character as it is
    // (and refuses to say whether it used a default character).
    if (GetACP() == CP_UTF8 || utf16->empty()) return utf8;
    const int wide = static_cast<int>(utf16->size());
    BOOL usedDefault = FALSE;
    // No best fit: a character the code page lacks is refused, never turned
    // into a look-alike.
    const int narrow = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, utf16->data(), wide,
                                           nullptr, 0, nullptr, &usedDefault);
    if (narrow <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, utf16->data(), wide, &out[0], narrow, nullptr,
                        &usedDefault);
    if (usedDefault) return std::nullopt;
    return out;
}

AnsiText systemAnsiText() { return {systemAnsiToUtf8, utf8ToSystemAnsi}; }

}  // namespace vantrel
