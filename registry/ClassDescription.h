// What the class match compares: each class name under HKEY_CLASSES_ROOT,
// and the description of its CLSID and server read from the registry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "seams/Registry.h"

namespace vantrel {

// The description's three forms: no CLSID, or the CLSID line and the
// server line after it when a server is registered.
inline constexpr const char* kDescrNoClsId = "CLSID not found";
inline constexpr const char* kDescrClsId = "CLSID = ";
inline constexpr const char* kDescrServer = "InProcServer = ";

// HKEY_CLASSES_ROOT's sub-keys in enumeration order, without file
// extensions and the fixed keys that are no class names.
std::vector<std::string> readClassNames(Registry& registry);

// The Windows path of a file URL as RegAsm writes it into CodeBase
// ("file:///C:/My%20Addin/A.dll" gives C:\My Addin\A.dll); any other text as it is.
std::string codeBasePath(const std::string& url);

// Reads one class at a time; key paths and texts reuse their buffers,
// because a scan describes every class there is.
class ClassDescriber {
public:
    explicit ClassDescriber(Registry& registry) : registry_(registry) {}
    ~ClassDescriber();
    ClassDescriber(const ClassDescriber&) = delete;
    ClassDescriber& operator=(const ClassDescriber&) = delete;

    // Keeps HKEY_CLASSES_ROOT\CLSID of the view open for the describe calls
    // in that view that follow, until release(): the servers are then opened
    // relative to it. For reading many classes in a row.
    void holdClsidKey(RegView view);
    void release();

    // "CLSID not found", or the CLSID line followed by the server line when
    // a server path is registered (InProcServer32, else LocalServer32; for a
    // .NET class, whose server is mscoree.dll, the assembly that CodeBase
    // names). Valid until the next call.
    const std::string& describe(const std::string& className, RegView view);
    // What the last describe read: empty when it found no CLSID or no server.
    const std::string& clsid() const { return clsid_; }
    const std::string& server() const { return server_; }

private:
    // The server key of the CLSID in the view; null when there is none.
    std::unique_ptr<RegistryKey> openServer(const char* kind, RegView view);

    Registry& registry_;
    std::unique_ptr<RegistryKey> clsidKey_;
    RegView clsidKeyView_ = RegView::Own;
    std::string keyPath_;
    std::string clsid_;
    std::string server_;
    std::string descr_;
};

}  // namespace vantrel
