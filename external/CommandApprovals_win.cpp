#include "external/CommandApprovals_win.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

bool RegistryCommandApprovals::accepted(const std::string& file, const std::string& command) {
    // Value names ignore letter case, as the file system does.
    DWORD size = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, key_.c_str(), file.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS ||
        size == 0)
        return false;
    std::string stored(size, '\0');
    if (RegGetValueA(HKEY_CURRENT_USER, key_.c_str(), file.c_str(), RRF_RT_REG_SZ, nullptr,
                     &stored[0], &size) != ERROR_SUCCESS)
        return false;
    stored.resize(size ? size - 1 : 0);  // the size counts the closing NUL
    return stored == command;
}

void RegistryCommandApprovals::accept(const std::string& file, const std::string& command) {
    // An acceptance that cannot be stored is asked for again next time.
    RegSetKeyValueA(HKEY_CURRENT_USER, key_.c_str(), file.c_str(), REG_SZ, command.c_str(),
                    static_cast<DWORD>(command.size() + 1));
}

}  // namespace vantrel
