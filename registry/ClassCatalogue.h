// The registered COM classes, and finding the one that the add-in DLL serves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "project/AddinProject.h"
#include "project/ToolChoice.h"
#include "registry/CaseFold.h"
#include "registry/ClassDescription.h"
#include "registry/ClassPrefetch.h"
#include "seams/Launcher.h"
#include "seams/Prompt.h"
#include "seams/Registry.h"

namespace vantrel {

inline constexpr const char* kMsgDllNotFound = "DLL not found\r\nDo you want to register the Dll?";
inline constexpr const char* kMsgRegsvr32Failed = "regsvr32 failed to execute";
inline constexpr const char* kMsgRegAsmFailed = "RegAsm failed to execute";
inline constexpr const char* kMsgNoDotNetFramework =
    "The .NET Framework 4 was not found, so RegAsm cannot register this .NET add-in.\r\n"
    "Nothing was run.";
// Neither the registry nor the DLL knows the class of a .NET (Core) add-in,
// which RegAsm cannot register.
inline constexpr const char* kMsgNetCoreNoClass =
    "A .NET 8 add-in is not registered: Inventor finds its class through the [Guid] attribute "
    "on the class that implements Inventor.ApplicationAddInServer, and this DLL has no such "
    "class.\r\nGive that class a [Guid] and build the add-in again. Nothing was run.";
// A class registered for the DLL that is not the one the DLL declares: the
// registration of an older build.
inline constexpr const char* kMsgStaleRegistration1 = "The registry has the class ";
inline constexpr const char* kMsgStaleRegistration2 = " for this DLL, but the DLL declares ";
inline constexpr const char* kMsgStaleRegistration3 =
    " itself; the registration is probably left from an older build.\r\n"
    "The DLL's own class is used.";

std::string staleRegistrationMessage(const std::string& registered, const std::string& declared);

// How a match waits for a table that is still being read.
struct TableWait {
    // Waits a moment for events (the table's notice among them), handles
    // them, and returns false once the window has been closed.
    std::function<bool()> waitForEvents;
    // Shows (true) and ends (false) the "looking for the class" state.
    std::function<void(bool)> looking;
};

class ClassCatalogue {
public:
    // rules: the letter case that paths are compared in.
    ClassCatalogue(Registry& registry, Launcher& launcher, Prompt& prompt, const CaseRules& rules);

    // Lists HKEY_CLASSES_ROOT's sub-keys, without extensions and the fixed
    // non-class keys, into classNames.
    void loadClassNames();
    // The argument is a class name (ProgID). Returns its description (see
    // ClassDescriber). Sets foundClsid, and foundServerPath when a CLSID was found.
    std::string findDescrForInProcServer(const std::string& serverPath);
    // Matches from this table, read ahead on its worker, instead of reading
    // every class when the DLL is picked. The answer is the same: the table
    // never answers stale, and a hit is read again before it is shown.
    void usePrefetch(ClassPrefetch* prefetch, TableWait wait);
    // Finds the first class whose description contains dllPath in any
    // letter case, reading the CLSIDs and servers in the registry view of
    // the DLL's bitness, and fills className, clsid and serverPath.
    // With no match the class the DLL declares itself (project.declaration)
    // is taken: the DLL's own path is its server, nothing is asked and
    // nothing registered. A registered class whose CLSID differs from the
    // declared one gives way to it, with one message that names both.
    // project.registryFree says whether the declared class is in use.
    // When neither knows a class, a .NET (Core) assembly gets one message
    // and nothing is run; any other DLL is offered a registration: the regsvr32 of the DLL's
    // bitness (RegAsm /codebase for a .NET assembly) runs and is waited for,
    // then the class list is read again and the match repeated (which may
    // ask again); the buttons are enabled after every Yes, and a
    // registration that did not start or ended with a non-zero exit code is
    // reported after its rescan, the innermost attempt first.
    // enableButtons makes Build Script, readme and licence usable.
    // pendingEvents lets the window handle its waiting events, user input
    // included; it returns false when the window has been closed meanwhile,
    // and then the match stops at once: no rescan, no further question or
    // message, no enableButtons, in this attempt or any enclosing one.
    void matchAddinDll(AddinProject& project, const std::function<void()>& enableButtons,
                       const std::function<bool()>& pendingEvents);

    std::vector<std::string> classNames;
    std::string foundClsid;
    std::string foundServerPath;

private:
    enum class Lookup { Found, None, Closed };

    // False when the window was closed during a registration attempt.
    bool matchOrRegister(AddinProject& project, const std::function<void()>& enableButtons,
                         const std::function<bool()>& pendingEvents);
    Lookup lookUp(AddinProject& project, const std::function<bool()>& pendingEvents);
    Lookup scan(AddinProject& project, const std::string& foldedDll);
    Lookup fromTable(AddinProject& project, const std::string& foldedDll,
                     const std::function<bool()>& pendingEvents);
    // Fills the project's class fields when the class's live description
    // contains the DLL.
    bool take(AddinProject& project, const std::string& name, const std::string& foldedDll);
    // Puts the DLL's declared class in place of a registered one that
    // differs; true when it did.
    bool preferDeclared(AddinProject& project);
    // Fills the project's class fields from the DLL's own declaration.
    void takeDeclared(AddinProject& project);

    Registry& registry_;
    Launcher& launcher_;
    Prompt& prompt_;
    const CaseRules& rules_;
    ClassPrefetch* prefetch_ = nullptr;
    TableWait wait_;
    // The program's own view and tools, for a DLL of unknown bitness.
    static constexpr ToolChoice kOwnTools{RegView::Own, ToolFolder::System, ToolFolder::Windows,
                                          InstallerTarget::Default};
    // The registry view and registration tool of the DLL being matched.
    ToolChoice tools_ = kOwnTools;
    Platform platform_{Bits::X86, Bits::X86};
    ClassDescriber describer_;
};

}  // namespace vantrel
