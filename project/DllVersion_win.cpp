/*
 * Reads a DLL's product version, product name and description from its Windows version resource.
 * readDllVersionFacts loads the resource into one block and has queryString look up the three
 * strings under each translation, those the DLL lists first and the fallbacks after them. If no
 * translation gives any text, the version is built from the numbers in the fixed part.
 */
#include "project/DllVersion.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/Text.h"

namespace vantrel {

namespace {

// Without a translation table, the code pages resource compilers write most.
constexpr const char* kFallbackTranslations[] = {"040904B0", "040904E4", "000004B0"};

std::string queryString(const std::string& block, const std::string& translation,
                        const char* name) {
    // VerQueryValueA points this into the block, so the text is copied out before returning.
    void* value = nullptr;
    UINT length = 0;
    const std::string key = "\\StringFileInfo\\" + translation + "\\" + name;
    if (!VerQueryValueA(block.data(), key.c_str(), &value, &length) || !value || length == 0)
        return std::string();
    // The length counts the closing zero, when there is one.
    std::string text(static_cast<const char*>(value), length);
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    // Compilers write a blank for an attribute that was not given.
    return std::string(trimmed(text, kBlanks));
}

}  // namespace

std::optional<DllVersionFacts> readDllVersionFacts(const std::string& dllPath) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(dllPath.c_str(), 0, size, &block[0])) return std::nullopt;

    std::vector<std::string> translations;
    // Mirrors an entry of the translation table, language before code page; its size also gives
    // the number of entries.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* table = nullptr;
    UINT tableSize = 0;
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &table, &tableSize) && table) {
        const auto* entries = static_cast<const Translation*>(table);
        for (UINT i = 0; i < tableSize / sizeof(Translation); ++i) {
            char name[16];
            // Language 0x0409 with code page 0x04B0 gives "040904b0", the name of the string table
            // to search.
            wsprintfA(name, "%04x%04x", entries[i].language, entries[i].codePage);
            translations.push_back(name);
        }
    }
    for (const char* fallback : kFallbackTranslations) translations.push_back(fallback);

    for (const std::string& translation : translations) {
        DllVersionFacts facts;
        facts.productVersion = queryString(block, translation, "ProductVersion");
        facts.productName = queryString(block, translation, "ProductName");
        facts.fileDescription = queryString(block, translation, "FileDescription");
        // One string is enough to settle on a translation, and strings from different translations
        // are never mixed.
        if (!facts.productVersion.empty() || !facts.productName.empty() ||
            !facts.fileDescription.empty())
            return facts;
    }

    // Only the fixed part: its product version.
    void* fixedValue = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueA(block.data(), "\\", &fixedValue, &fixedSize) || !fixedValue ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedValue);
    DllVersionFacts facts;
    // Each half holds two 16-bit numbers: 0x00020001 and 0x00030004 give "2.1.3", without the
    // fourth. Name and description stay empty, so applyVersionFacts leaves those fields alone.
    facts.productVersion = std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                           std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                           std::to_string(HIWORD(fixed->dwProductVersionLS));
    return facts;
}

}  // namespace vantrel
