#include "registry/ClassCatalogue.h"

#include "project/ToolChoice.h"

namespace vantrel {

// One match and the registrations it runs. A second pick may run while
// this one waits for events, so nothing of it lives in the catalogue.
struct ClassCatalogue::Pick {
    AddinProject& project;
    const MatchCalls& calls;
    Platform platform;
    // The registry view and registration tool of the DLL being matched.
    ToolChoice tools;
    ClassMatch result;
};

ClassCatalogue::ClassCatalogue(Registry& registry, Launcher& launcher, const CaseRules& rules)
    : registry_(registry), launcher_(launcher), rules_(rules), describer_(registry) {}

void ClassCatalogue::readClassList() { classNames = readClassNames(registry_); }

std::string ClassCatalogue::describeClass(const std::string& className) {
    std::string descr = describer_.describe(className, RegView::Own);
    foundClsid = describer_.clsid();
    if (!foundClsid.empty()) foundServerPath = describer_.server();
    return descr;
}

void ClassCatalogue::usePrefetch(ClassPrefetch* prefetch, TableWait wait) {
    prefetch_ = prefetch;
    wait_ = std::move(wait);
}

ClassMatch ClassCatalogue::findAddinClass(AddinProject& project, const MatchCalls& calls) {
    const Platform platform = launcher_.platform();
    Pick pick{project, calls, platform, chooseTools(platform, project.dllBits), ClassMatch()};
    pick.result.tool = project.dllIsDotNet ? RegistrationTool::RegAsm : RegistrationTool::Regsvr32;
    matchOrRegister(pick);
    return pick.result;
}

bool ClassCatalogue::take(Pick& pick, const std::string& name, const std::string& foldedDll) {
    if (!containsFolded(describer_.describe(name, pick.tools.view), foldedDll, rules_))
        return false;
    foundClsid = describer_.clsid();
    foundServerPath = describer_.server();
    pick.project.className = name;
    pick.project.clsid = foundClsid;
    pick.project.serverPath = foundServerPath;
    return true;
}

namespace {

// Fills the project's class fields from the DLL's own declaration.
void takeDeclared(AddinProject& project) {
    const AddinDeclaration& declared = project.declaration;
    project.className = declared.className;
    project.clsid = declared.clsid;
    project.serverPath = project.dllPath;
    project.registryFree = true;
}

// Puts the DLL's declared class in place of a registered one that differs;
// true when it did.
bool preferDeclared(AddinProject& project) {
    const AddinDeclaration& declared = project.declaration;
    project.registryFree = declared.found() && sameClsid(project.clsid, declared.clsid);
    if (!declared.found() || project.registryFree) return false;
    takeDeclared(project);
    return true;
}

}  // namespace

ClassCatalogue::Lookup ClassCatalogue::scan(Pick& pick, const std::string& foldedDll) {
    for (const std::string& name : classNames)
        if (take(pick, name, foldedDll)) return Lookup::Found;
    return Lookup::None;
}

ClassCatalogue::Lookup ClassCatalogue::fromTable(Pick& pick, const std::string& foldedDll) {
    const RegView view = concreteView(pick.tools.view, pick.platform);
    if (!prefetch_->ready(view)) {
        if (wait_.looking) wait_.looking(true);
        bool open = true;
        while (open && !prefetch_->ready(view)) {
            if (wait_.waitForEvents) {
                open = wait_.waitForEvents();
            } else {
                prefetch_->waitForTable(50);
                open = pick.calls.pendingEvents();
            }
            if (open && pick.calls.wanted && !pick.calls.wanted()) open = false;
        }
        if (wait_.looking) wait_.looking(false);
        if (!open) return Lookup::Closed;
    }
    const auto name = prefetch_->firstMatch(view, foldedDll, rules_);
    if (!name) return Lookup::None;
    if (take(pick, *name, foldedDll)) return Lookup::Found;
    // The registry changed under the table unnoticed: the live scan answers
    // this time, and the table is read again.
    prefetch_->invalidate();
    readClassList();
    return scan(pick, foldedDll);
}

ClassCatalogue::Lookup ClassCatalogue::lookUp(Pick& pick) {
    const std::string dll = foldCase(pick.project.dllPath, rules_);
    return prefetch_ ? fromTable(pick, dll) : scan(pick, dll);
}

void ClassCatalogue::matchOrRegister(Pick& pick) {
    using End = ClassMatch::End;
    AddinProject& project = pick.project;
    ClassMatch& result = pick.result;
    switch (lookUp(pick)) {
    case Lookup::Closed: result.end = End::WindowClosed; return;
    case Lookup::Found: {
        const std::string registered = project.clsid;
        if (preferDeclared(project)) {
            result.end = End::StaleRegistration;
            result.registeredClsid = registered;
        } else {
            result.end = End::Registered;
        }
        return;
    }
    case Lookup::None: break;
    }

    if (project.declaration.found()) {
        // Inventor loads it through its .addin manifest: nothing to register.
        takeDeclared(project);
        result.end = End::Declared;
        return;
    }
    if (project.dllIsDotNet && project.declaration.netCore) {
        result.end = End::NetCoreNoClass;
        return;
    }

    if (!pick.calls.registerDll || !pick.calls.registerDll()) {
        result.end = End::NotRegistered;
        return;
    }

    // The rescan must see what the tool registered, so it waits for the end.
    std::string commandLine;
    if (project.dllIsDotNet) {
        // regsvr32 cannot register an assembly: RegAsm of its bitness can,
        // with its own path as CodeBase so that it is found where it lies.
        const std::string framework = launcher_.folder(regasmFolder(project.dllBits));
        if (framework.empty()) {
            result.end = End::NoDotNetFramework;
            return;
        }
        commandLine = regasmCommandLine(framework, project.dllPath);
    } else {
        commandLine = regsvr32CommandLine(launcher_.folder(pick.tools.regsvr32), project.dllPath);
    }
    // Registering writes the machine's classes: it needs administrator rights.
    const ProgramRun run =
        runAndWait(launcher_, commandLine, kStyleNormalNoFocus, Elevation::Administrator);
    if (run.outcome.problem == LaunchProblem::Declined) {
        // Nothing was registered and nothing else is tried.
        result.end = End::Declined;
        result.declined = run;
        return;
    }
    result.registrations.push_back(run);

    if (!pick.calls.pendingEvents()) {
        result.end = End::WindowClosed;
        return;
    }
    // The table's watch sees the tool's changes too, but this rescan must
    // not depend on when it does.
    if (prefetch_)
        prefetch_->invalidate();
    else
        readClassList();
    matchOrRegister(pick);
}

}  // namespace vantrel
