/*
 * Reads registry keys and values through the ANSI Win32 calls. A value query opens its key in the
 * requested view, reads into a fixed buffer and drops the key again, while a key object keeps its
 * handle and view for further reads. Failures surface as the caller's fallback, a null key, an
 * empty text or a shorter list, not as Win32 error codes. Opened handles are held by OwnedKey; the
 * predefined roots are passed on raw.
 */
#include "registry/RegistryAPI.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "common/Handles_win.h"

namespace vantrel {

namespace {

// The program's own bitness is its default view: asking for it by name
// reads the same keys, but Wine then takes a much slower path.
constexpr RegView kNativeView = sizeof(void*) == 8 ? RegView::Bits64 : RegView::Bits32;

REGSAM viewFlag(RegView view) {
    // A 64-bit build thus adds no flag for Bits64 and KEY_WOW64_32KEY for Bits32; a 32-bit build
    // does the reverse.
    if (view == kNativeView) return 0;
    switch (view) {
    case RegView::Own: return 0;
    case RegView::Bits32: return KEY_WOW64_32KEY;
    case RegView::Bits64: return KEY_WOW64_64KEY;
    }
    return 0;
}

// Opens for reading; holds nothing when the key cannot be opened.
OwnedKey openKey(HKEY root, const std::string& subKey, RegView view = RegView::Own) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | viewFlag(view), &key) != ERROR_SUCCESS)
        return OwnedKey();
    return OwnedKey(key);
}

HKEY rootKey(RegRoot root) {
    switch (root) {
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    }
    return HKEY_CLASSES_ROOT;
}

bool readText(HKEY key, const std::string& name, std::string& text) {
    char buffer[kStringBufferSize];
    // Goes in as the buffer's capacity and comes back as the bytes read. A value larger than the
    // buffer makes the query fail, and text is then left untouched.
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating zero.
    text.assign(buffer, size == 0 ? 0 : size - 1);
    return true;
}

class WinKey : public RegistryKey {
public:
    WinKey(OwnedKey key, RegView view) : key_(std::move(key)), view_(view) {}
    std::string text(const std::string& name) override {
        // Stays empty when the read fails, so callers cannot tell a missing value from an empty
        // one.
        std::string text;
        readText(key_.get(), name, text);
        return text;
    }
    std::unique_ptr<RegistryKey> open(const std::string& subKey) override {
        // The view is passed on, so a sub-key is opened in the same view as its parent.
        OwnedKey key = openKey(key_.get(), subKey, view_);
        if (!key) return nullptr;
        return std::make_unique<WinKey>(std::move(key), view_);
    }

private:
    OwnedKey key_;
    const RegView view_;
};

}  // namespace

RegValue regQueryValue(RegRoot root, const std::string& subKey, const std::string& name, int type,
                       const RegValue& fallback, RegView view) {
    const OwnedKey key = openKey(rootKey(root), subKey, view);
    if (!key) return fallback;
    // The type the registry reports is ignored: the requested one decides.
    switch (type) {
    case kRegSz: {
        std::string text;
        return readText(key.get(), name, text) ? RegValue::ofText(std::move(text)) : fallback;
    }
    case kRegBinary: {
        unsigned char buffer[kBinaryBufferSize];
        DWORD size = sizeof buffer;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, buffer, &size) !=
            ERROR_SUCCESS)
            return fallback;
        // size now holds the number of bytes read, so the rest of the buffer is left out.
        return RegValue::ofBytes(std::vector<unsigned char>(buffer, buffer + size));
    }
    case kRegDword: {
        // Four bytes are the limit: a longer value fails and gives the fallback. Starting from 0
        // keeps the upper bytes defined when the value is shorter.
        std::int32_t number = 0;
        DWORD size = sizeof number;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS)
            return fallback;
        return RegValue::ofInt(number);
    }
    // Reached only once the key is open: for a key that cannot be opened, an unsupported type
    // gives the fallback and no exception.
    default: throw RegistryError(kErrUnsupportedType, kMsgUnsupportedType);
    }
}

std::vector<std::string> regEnumSubKeys(RegRoot root, const std::string& subKey) {
    std::vector<std::string> names;
    // The empty path lists the root handle itself, which is never closed.
    OwnedKey key;
    HKEY parent = rootKey(root);
    if (!subKey.empty()) {
        key = openKey(parent, subKey);
        if (!key) return names;
        // parent only borrows the handle; key, declared outside this block, keeps it open during
        // the enumeration.
        parent = key.get();
    }
    names.reserve(101);
    char buffer[kNameBufferSize];
    for (DWORD i = 0; i < kMaxSubKeys; ++i) {
        // The end of the list and a real error both stop here, and the names read so far are
        // returned.
        if (RegEnumKeyA(parent, i, buffer, kNameBufferSize) != ERROR_SUCCESS) break;
        // The search is bounded by the buffer; without a zero in it, all 260 bytes become the
        // name.
        const void* end = std::memchr(buffer, '\0', kNameBufferSize);
        names.emplace_back(buffer, end ? static_cast<const char*>(end) - buffer : kNameBufferSize);
    }
    return names;
}

RegValue WinRegistry::queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                 int type, const RegValue& fallback, RegView view) {
    return regQueryValue(root, subKey, name, type, fallback, view);
}

std::vector<std::string> WinRegistry::enumSubKeys(RegRoot root, const std::string& subKey) {
    return regEnumSubKeys(root, subKey);
}

std::unique_ptr<RegistryKey> WinRegistry::openKey(RegRoot root, const std::string& subKey,
                                                  RegView view) {
    // Needs the qualifier: inside this method plain openKey would find the member itself, not the
    // helper above.
    OwnedKey key = vantrel::openKey(rootKey(root), subKey, view);
    if (!key) return nullptr;
    return std::make_unique<WinKey>(std::move(key), view);
}

}  // namespace vantrel
