// The registered COM classes, and finding the one that the add-in DLL serves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "external/Launcher.h"
#include "project/AddinProject.h"
#include "project/Prompt.h"
#include "registry/RegistryAPI.h"

namespace vantrel {

inline constexpr const char* kDescrNoClsId = "CLSID not found";
inline constexpr const char* kMsgDllNotFound = "DLL not found\r\nDo you want to register the Dll?";
inline constexpr const char* kTitleAddToRegistry = "Add to Registry";
inline constexpr const char* kMsgRegsvr32Failed = "regsvr32 failed to execute";
inline constexpr const char* kMsgRegAsmFailed = "RegAsm failed to execute";
inline constexpr const char* kMsgNoDotNetFramework =
    "The .NET Framework 4 was not found, so RegAsm cannot register this .NET add-in.\r\n"
    "Nothing was run.";

// The Windows path of a file URL as RegAsm writes it into CodeBase
// ("file:///C:/My%20Addin/A.dll" gives C:\My Addin\A.dll); any other text as it is.
std::string codeBasePath(const std::string& url);

class ClassCatalogue {
public:
    ClassCatalogue(Registry& registry, Launcher& launcher, Prompt& prompt);

    // Lists HKEY_CLASSES_ROOT's sub-keys, without extensions and the fixed
    // non-class keys, into asClassNames.
    void loadClassNames();
    // The argument is a class name (ProgID). Returns "CLSID not found", or
    // the CLSID line followed by the server line when a server path is
    // registered (InProcServer32, else LocalServer32; for a .NET class,
    // whose server is mscoree.dll, the assembly that CodeBase names). Sets sClsId, and
    // sServerPath when a CLSID was found.
    std::string findDescrForInProcServer(const std::string& sInProcServer);
    // Finds the first class whose description contains txtAddinDll in any
    // letter case (the system locale's rules), reading the CLSIDs and servers
    // in the registry view of the DLL's bitness, and fills lblClassName,
    // lblClsId and tbxInProcServer. With no match it offers to register the
    // DLL: the regsvr32 of the DLL's bitness (RegAsm /codebase for a .NET
    // assembly) runs and is waited for, then the class list is read
    // again and the match repeated (which may ask again); the buttons are
    // enabled after every Yes, and a registration that did not start or
    // ended with a non-zero exit code is reported after its rescan, the
    // innermost attempt first.
    // enableButtons makes Build Script, readme and licence usable.
    // pendingEvents lets the window handle its waiting events, user input
    // included; it returns false when the window has been closed meanwhile,
    // and then the match stops at once: no rescan, no further question or
    // message, no enableButtons, in this attempt or any enclosing one.
    void matchAddinDll(AddinProject& project, const std::function<void()>& enableButtons,
                       const std::function<bool()>& pendingEvents);

    std::vector<std::string> asClassNames;
    std::string sClsId;
    std::string sServerPath;

private:
    // False when the window was closed during a registration attempt.
    bool matchOrRegister(AddinProject& project, const std::function<void()>& enableButtons,
                         const std::function<bool()>& pendingEvents);
    // findDescrForInProcServer into descr_, valid until the next call.
    const std::string& describe(const std::string& className);

    Registry& registry_;
    Launcher& launcher_;
    Prompt& prompt_;
    // The program's own view and tools, for a DLL of unknown bitness.
    static constexpr ToolChoice kOwnTools{RegView::Own, ToolFolder::System, ToolFolder::Windows,
                                          InstallerTarget::Default};
    // The registry view and registration tool of the DLL being matched.
    ToolChoice tools_ = kOwnTools;
    std::string keyPath_;
    std::string descr_;
};

}  // namespace vantrel
