// The Win32 registry reader and the watch on HKEY_CLASSES_ROOT.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "seams/Registry.h"

namespace vantrel {

// Buffer sizes of the reader.
inline constexpr unsigned kStringBufferSize = 1024;
inline constexpr unsigned kBinaryBufferSize = 4096;
inline constexpr unsigned kNameBufferSize = 260;
inline constexpr unsigned kMaxSubKeys = 1000000;

// Watches the keys behind HKEY_CLASSES_ROOT (the machine's and the user's
// Software\Classes, both views) with RegNotifyChangeKeyValue, leaving out
// the user's Local Settings, where the shell writes often and no class is.
std::unique_ptr<RegistryWatch> makeClassesWatch();

// The Win32 reader (RegOpenKeyExA, RegQueryValueExA, RegEnumKeyA, RegCloseKey).
RegValue regQueryValue(RegRoot root, const std::string& subKey, const std::string& name, int type,
                       const RegValue& fallback, RegView view = RegView::Own);
std::vector<std::string> regEnumSubKeys(RegRoot root, const std::string& subKey);

// Defined with the Win32 reader, never inline: the portable code that
// reads through a Registry must not pull the Win32 functions in.
class WinRegistry : public Registry {
public:
    RegValue queryValue(RegRoot root, const std::string& subKey, const std::string& name, int type,
                        const RegValue& fallback, RegView view) override;
    std::vector<std::string> enumSubKeys(RegRoot root, const std::string& subKey) override;
    // Sub-keys are opened relative to the key, and its values read on one handle.
    std::unique_ptr<RegistryKey> openKey(RegRoot root, const std::string& subKey,
                                         RegView view) override;
};

}  // namespace vantrel
