#include "common/Paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n && n < sizeof buffer ? std::string(buffer, n) : path;
}

}  // namespace vantrel
