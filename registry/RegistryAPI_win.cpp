#include "registry/RegistryAPI.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "common/Handles_win.h"

namespace vantrel {

namespace {

REGSAM viewFlag(RegView view) {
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

}  // namespace

RegValue regQueryValue(RegRoot root, const std::string& subKey, const std::string& name, int type,
                       const RegValue& fallback, RegView view) {
    const OwnedKey key = openKey(rootKey(root), subKey, view);
    if (!key) return fallback;
    // The type the registry reports is ignored: the requested one decides.
    switch (type) {
    case kRegSz: {
        char buffer[kStringBufferSize];
        DWORD size = sizeof buffer;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return fallback;
        // The size counts the terminating zero.
        return RegValue::ofText(std::string(buffer, size == 0 ? 0 : size - 1));
    }
    case kRegBinary: {
        unsigned char buffer[kBinaryBufferSize];
        DWORD size = sizeof buffer;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, buffer, &size) !=
            ERROR_SUCCESS)
            return fallback;
        return RegValue::ofBytes(std::vector<unsigned char>(buffer, buffer + size));
    }
    case kRegDword: {
        std::int32_t number = 0;
        DWORD size = sizeof number;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS)
            return fallback;
        return RegValue::ofInt(number);
    }
    default:
        throw RegistryError(kErrUnsupportedType, kMsgUnsupportedType);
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
        parent = key.get();
    }
    names.reserve(101);
    char buffer[kNameBufferSize];
    for (DWORD i = 0; i < kMaxSubKeys; ++i) {
        if (RegEnumKeyA(parent, i, buffer, kNameBufferSize) != ERROR_SUCCESS) break;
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

}  // namespace vantrel
