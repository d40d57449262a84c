#include "external/ProgramInfo.h"

#include "project/AddinProject.h"  // splitPath

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

std::string programPath() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

std::string programFolder() {
    std::string folder = splitPath(programPath()).folder;
    if (!folder.empty()) folder.pop_back();
    return folder;
}

std::string programVersion() {
    const std::string path = programPath();
    if (path.empty()) return std::string();
    DWORD handle = 0;
    const DWORD n = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (!n) return std::string();
    std::string block(n, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, n, &block[0]) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed ||
        length < sizeof *fixed)
        return std::string();
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS));
}

}  // namespace vantrel
