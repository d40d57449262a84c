// The folders of this machine that Inventor's add-in folders are made from.
#include "loadcheck/Releases.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

namespace vantrel {

namespace {

std::string folderOfCsidl(int csidl) {
    char path[MAX_PATH] = "";
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path
                                                                                          : "";
}

std::string environment(const char* name) {
    char value[MAX_PATH * 2] = "";
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n && n < sizeof value ? std::string(value, n) : std::string();
}

}  // namespace

MachineFolders thisMachineFolders() {
    MachineFolders folders;
    folders.allUsersProfile = environment("ALLUSERSPROFILE");
    folders.programData = environment("PROGRAMDATA");
    folders.appData = folderOfCsidl(CSIDL_APPDATA);
    // Inventor is a 64-bit program: its Program Files, whatever this program's bitness.
    folders.programFiles = environment("ProgramW6432");
    if (folders.programFiles.empty()) folders.programFiles = folderOfCsidl(CSIDL_PROGRAM_FILES);
    if (folders.programData.empty()) folders.programData = folders.allUsersProfile;
    return folders;
}

}  // namespace vantrel
