// Stands in for RegAsm, which needs a .NET runtime that Wine lacks here:
// records its command line beside itself (RegAsm.args) and, for
// "/codebase DLL", writes what RegAsm writes for the test's .NET add-in
// class, in this program's own registry view.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kClsid = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
const char* const kProgId = "VantrelTest.DotNetAddin";

void set(const std::string& subKey, const char* name, const std::string& value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

std::string fileUrl(const std::string& path) {
    std::string url = "file:///";
    for (char c : path) {
        if (c == '\\')
            url += '/';
        else if (c == ' ')
            url += "%20";
        else
            url += c;
    }
    return url;
}

}  // namespace

int main(int argc, char** argv) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string record(self);
    record = record.substr(0, record.find_last_of('\\') + 1) + "RegAsm.args";
    if (std::FILE* f = std::fopen(record.c_str(), "wb")) {
        std::fprintf(f, "%s", GetCommandLineA());
        std::fclose(f);
    }
    if (argc != 3 || std::strcmp(argv[1], "/codebase") != 0) return 100;
    const std::string clsidKey = std::string("CLSID\\") + kClsid;
    set(kProgId, nullptr, kProgId);
    set(std::string(kProgId) + "\\CLSID", nullptr, kClsid);
    set(clsidKey, nullptr, kProgId);
    set(clsidKey + "\\ProgId", nullptr, kProgId);
    set(clsidKey + "\\InprocServer32", nullptr, "mscoree.dll");
    set(clsidKey + "\\InprocServer32", "ThreadingModel", "Both");
    set(clsidKey + "\\InprocServer32", "Class", "VantrelTest.DotNetAddin");
    set(clsidKey + "\\InprocServer32", "Assembly",
        "DotNetAddin, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    set(clsidKey + "\\InprocServer32", "RuntimeVersion", "v4.0.30319");
    set(clsidKey + "\\InprocServer32", "CodeBase", fileUrl(argv[2]));
    return 0;
}
