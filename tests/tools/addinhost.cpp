// A stand-in for Inventor loading a registry-free native add-in: reads the
// .addin file, finds the DLL through Assembly (a full path, or relative to
// the .addin's folder), makes an activation context from the DLL's manifest
// (resource 2), activates it and creates the class by ClassId.
//   addinhost.exe FILE.addin
// Prints "created {CLSID} from DLL" and exits 0, or says what failed:
// 2 the .addin, 3 the activation context, 4 the class.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The text of <name>...</name>; our own .addin files, so plain text search.
std::string element(const std::string& xml, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t begin = xml.find(open);
    if (begin == std::string::npos) return std::string();
    const size_t from = begin + open.size();
    const size_t end = xml.find(close, from);
    return end == std::string::npos ? std::string() : xml.substr(from, end - from);
}

bool fullPath(const std::string& path) {
    return (path.size() > 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: addinhost.exe FILE.addin\n");
        return 1;
    }
    const std::string addin = argv[1];
    std::ifstream in(addin, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string classId = element(text.str(), "ClassId");
    std::string assembly = element(text.str(), "Assembly");
    if (!in || classId.empty() || assembly.empty()) {
        std::printf("cannot read ClassId and Assembly from %s\n", addin.c_str());
        return 2;
    }
    if (!fullPath(assembly)) {
        const size_t cut = addin.find_last_of("\\/");
        assembly = (cut == std::string::npos ? std::string() : addin.substr(0, cut + 1)) + assembly;
    }

    ACTCTXA context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = assembly.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(2);
    HANDLE activation = CreateActCtxA(&context);
    if (activation == INVALID_HANDLE_VALUE) {
        std::printf("CreateActCtx failed for %s: error %lu\n", assembly.c_str(), GetLastError());
        return 3;
    }
    ULONG_PTR cookie = 0;
    if (!ActivateActCtx(activation, &cookie)) {
        std::printf("ActivateActCtx failed: error %lu\n", GetLastError());
        ReleaseActCtx(activation);
        return 3;
    }

    CoInitialize(nullptr);
    wchar_t wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, classId.c_str(), -1, wide, 64);
    CLSID clsid;
    int code = 4;
    HRESULT result = CLSIDFromString(wide, &clsid);
    if (SUCCEEDED(result)) {
        IUnknown* object = nullptr;
        result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object));
        if (SUCCEEDED(result) && object) {
            object->Release();
            std::printf("created %s from %s\n", classId.c_str(), assembly.c_str());
            code = 0;
        }
    }
    if (code)
        std::printf("CoCreateInstance %s failed: 0x%08lX\n", classId.c_str(),
                    static_cast<unsigned long>(result));
    CoUninitialize();
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(activation);
    return code;
}
