// The registered COM classes, and finding the one that the add-in DLL serves.
// The catalogue says what it found and what it ran; what the user is told
// about it is ClassMatchMessages' part.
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
#include "seams/Registry.h"

namespace vantrel {

// How a match waits for a table that is still being read.
struct TableWait {
    // Waits a moment for events (the table's notice among them), handles
    // them, and returns false once the window has been closed.
    std::function<bool()> waitForEvents;
    // Shows (true) and ends (false) the "looking for the class" state.
    std::function<void(bool)> looking;
};

// What a match asks its caller on the way.
struct MatchCalls {
    // Whether to register a DLL whose class neither the registry nor the
    // DLL knows: the window asks the user, the console answers from its
    // options. Asked again after each registration that still finds none.
    std::function<bool()> registerDll;
    // Lets the window handle its waiting events, user input included; false
    // once the window has been closed, and the match then stops at once.
    std::function<bool()> pendingEvents;
    // False once a newer pick has replaced this one while it waited for the
    // class table; the match then stops as for a closed window. None: wanted.
    std::function<bool()> wanted;
};

// The tool that registers a DLL: regsvr32, or RegAsm for a .NET assembly.
enum class RegistrationTool { Regsvr32, RegAsm };

// How a match ended, innermost registration attempt first.
struct ClassMatch {
    enum class End {
        Registered,         // a registered class serves the DLL
        Declared,           // no registered class: the DLL's own declaration is used
        StaleRegistration,  // a registered class of another CLSID gave way to the declared one
        NotRegistered,      // neither knows a class, and no registration was wanted
        NetCoreNoClass,     // a .NET 8 DLL that declares no class: nothing can register it
        NoDotNetFramework,  // a registration was wanted, but RegAsm is not there
        Declined,           // the registration tool's elevation prompt was declined
        WindowClosed,       // the window was closed, or a newer pick came: say nothing
    };
    End end = End::NotRegistered;
    std::string registeredClsid;  // StaleRegistration: the registry's CLSID
    ProgramRun declined;          // Declined: the registration that did not start
    RegistrationTool tool = RegistrationTool::Regsvr32;
    // The registrations that ran, in order; the class was looked up again
    // after each.
    std::vector<ProgramRun> registrations;

    // Whether the project's class fields hold a class now.
    bool found() const {
        return end == End::Registered || end == End::Declared || end == End::StaleRegistration;
    }
};

class ClassCatalogue {
public:
    // rules: the letter case that paths are compared in.
    ClassCatalogue(Registry& registry, Launcher& launcher, const CaseRules& rules);

    // Lists HKEY_CLASSES_ROOT's sub-keys, without extensions and the fixed
    // non-class keys, into classNames.
    void readClassList();
    // The description of a class name (ProgID), see ClassDescriber. Sets
    // foundClsid, and foundServerPath when a CLSID was found.
    std::string describeClass(const std::string& className);
    // Matches from this table, read ahead on its worker, instead of reading
    // every class when the DLL is picked. The answer is the same: the table
    // never answers stale, and a hit is read again before it is shown.
    void usePrefetch(ClassPrefetch* prefetch, TableWait wait);
    // Finds the first class whose description contains dllPath in any
    // letter case, reading the CLSIDs and servers in the registry view of
    // the DLL's bitness, and fills className, clsid and serverPath.
    // With no match the class the DLL declares itself (project.declaration)
    // is taken: the DLL's own path is its server, nothing is registered. A
    // registered class whose CLSID differs from the declared one gives way
    // to it. project.registryFree says whether the declared class is in use.
    // When neither knows a class, a .NET (Core) assembly ends there; any
    // other DLL is registered if calls.registerDll says so: the regsvr32 of
    // the DLL's bitness (RegAsm /codebase for a .NET assembly) runs and is
    // waited for, then the class list is read again and the match repeated.
    // Each match keeps its own registry view and tools, also when another
    // pick runs while it waits.
    ClassMatch findAddinClass(AddinProject& project, const MatchCalls& calls);

    std::vector<std::string> classNames;
    std::string foundClsid;
    std::string foundServerPath;

private:
    struct Pick;
    enum class Lookup { Found, None, Closed };

    // Ends pick.result (WindowClosed when the window was closed meanwhile).
    void matchOrRegister(Pick& pick);
    Lookup lookUp(Pick& pick);
    Lookup scan(Pick& pick, const std::string& foldedDll);
    Lookup fromTable(Pick& pick, const std::string& foldedDll);
    // Fills the project's class fields when the class's live description
    // contains the DLL.
    bool take(Pick& pick, const std::string& name, const std::string& foldedDll);

    Registry& registry_;
    Launcher& launcher_;
    const CaseRules& rules_;
    ClassPrefetch* prefetch_ = nullptr;
    TableWait wait_;
    ClassDescriber describer_;
};

}  // namespace vantrel
