#include "registry/ClassCatalogue.h"

#include "project/ToolChoice.h"

namespace vantrel {

std::string staleRegistrationMessage(const std::string& registered, const std::string& declared) {
    return kMsgStaleRegistration1 + registered + kMsgStaleRegistration2 + declared +
           kMsgStaleRegistration3;
}

ClassCatalogue::ClassCatalogue(Registry& registry, Launcher& launcher, Prompt& prompt,
                               const CaseRules& rules)
    : registry_(registry), launcher_(launcher), prompt_(prompt), rules_(rules),
      describer_(registry) {}

void ClassCatalogue::loadClassNames() { classNames = readClassNames(registry_); }

std::string ClassCatalogue::findDescrForInProcServer(const std::string& serverPath) {
    std::string descr = describer_.describe(serverPath, RegView::Own);
    foundClsid = describer_.clsid();
    if (!foundClsid.empty()) foundServerPath = describer_.server();
    return descr;
}

void ClassCatalogue::usePrefetch(ClassPrefetch* prefetch, TableWait wait) {
    prefetch_ = prefetch;
    wait_ = std::move(wait);
}

void ClassCatalogue::matchAddinDll(AddinProject& project,
                                   const std::function<void()>& enableButtons,
                                   const std::function<bool()>& pendingEvents) {
    platform_ = launcher_.platform();
    tools_ = chooseTools(platform_, project.dllBits);
    matchOrRegister(project, enableButtons, pendingEvents);
    tools_ = kOwnTools;
}

bool ClassCatalogue::take(AddinProject& project, const std::string& name,
                          const std::string& foldedDll) {
    if (!containsFolded(describer_.describe(name, tools_.view), foldedDll, rules_)) return false;
    foundClsid = describer_.clsid();
    foundServerPath = describer_.server();
    project.className = name;
    project.clsid = foundClsid;
    project.serverPath = foundServerPath;
    return true;
}

void ClassCatalogue::takeDeclared(AddinProject& project) {
    const AddinDeclaration& declared = project.declaration;
    foundClsid = declared.clsid;
    foundServerPath = project.dllPath;
    project.className = declared.className;
    project.clsid = declared.clsid;
    project.serverPath = project.dllPath;
    project.registryFree = true;
}

bool ClassCatalogue::preferDeclared(AddinProject& project) {
    const AddinDeclaration& declared = project.declaration;
    project.registryFree = declared.found() && sameClsid(project.clsid, declared.clsid);
    if (!declared.found() || project.registryFree) return false;
    takeDeclared(project);
    return true;
}

ClassCatalogue::Lookup ClassCatalogue::scan(AddinProject& project, const std::string& foldedDll) {
    for (const std::string& name : classNames)
        if (take(project, name, foldedDll)) return Lookup::Found;
    return Lookup::None;
}

ClassCatalogue::Lookup ClassCatalogue::fromTable(AddinProject& project,
                                                 const std::string& foldedDll,
                                                 const std::function<bool()>& pendingEvents) {
    const RegView view = concreteView(tools_.view, platform_);
    if (!prefetch_->ready(view)) {
        if (wait_.looking) wait_.looking(true);
        bool open = true;
        while (open && !prefetch_->ready(view)) {
            if (wait_.waitForEvents) {
                open = wait_.waitForEvents();
            } else {
                prefetch_->waitForTable(50);
                open = pendingEvents();
            }
        }
        if (wait_.looking) wait_.looking(false);
        if (!open) return Lookup::Closed;
    }
    const auto name = prefetch_->firstMatch(view, foldedDll, rules_);
    if (!name) return Lookup::None;
    if (take(project, *name, foldedDll)) return Lookup::Found;
    // The registry changed under the table unnoticed: the live scan answers
    // this time, and the table is read again.
    prefetch_->invalidate();
    loadClassNames();
    return scan(project, foldedDll);
}

ClassCatalogue::Lookup ClassCatalogue::lookUp(AddinProject& project,
                                              const std::function<bool()>& pendingEvents) {
    const std::string dll = foldCase(project.dllPath, rules_);
    return prefetch_ ? fromTable(project, dll, pendingEvents) : scan(project, dll);
}

bool ClassCatalogue::matchOrRegister(AddinProject& project,
                                     const std::function<void()>& enableButtons,
                                     const std::function<bool()>& pendingEvents) {
    switch (lookUp(project, pendingEvents)) {
    case Lookup::Closed: return false;
    case Lookup::Found: {
        const std::string registered = project.clsid;
        const bool stale = preferDeclared(project);
        enableButtons();
        if (stale) prompt_.tell(staleRegistrationMessage(registered, project.clsid));
        return true;
    }
    case Lookup::None: break;
    }

    if (project.declaration.found()) {
        // Inventor loads it through its .addin manifest: nothing to register.
        takeDeclared(project);
        enableButtons();
        return true;
    }
    if (project.dllIsDotNet && project.declaration.netCore) {
        prompt_.tell(kMsgNetCoreNoClass);
        return true;
    }

    if (!prompt_.yes(kMsgDllNotFound, kTitleAddToRegistry)) return true;

    // The rescan must see what the tool registered, so it waits for the end.
    unsigned long exitCode = 0;
    std::string commandLine;
    if (project.dllIsDotNet) {
        // regsvr32 cannot register an assembly: RegAsm of its bitness can,
        // with its own path as CodeBase so that it is found where it lies.
        const std::string framework = launcher_.folder(regasmFolder(project.dllBits));
        if (framework.empty()) {
            prompt_.tell(kMsgNoDotNetFramework);
            return true;
        }
        commandLine = regasmCommandLine(framework, project.dllPath);
    } else {
        commandLine = regsvr32CommandLine(launcher_.folder(tools_.regsvr32), project.dllPath);
    }
    const bool started = launcher_.runAndWait(commandLine, kStyleNormalNoFocus, exitCode);
    const LaunchOutcome outcome = launcher_.lastOutcome();
    if (outcome.problem == LaunchProblem::Declined) {
        // Nothing was registered and nothing else is tried.
        prompt_.tell(declinedMessage(outcome));
        return true;
    }
    const bool failed = !started || exitCode != 0;

    if (!pendingEvents()) return false;
    // The table's watch sees the tool's changes too, but this rescan must
    // not depend on when it does.
    if (prefetch_) prefetch_->invalidate();
    else loadClassNames();
    if (!matchOrRegister(project, enableButtons, pendingEvents)) return false;
    enableButtons();
    if (failed)
        prompt_.tell(withSystemReason(project.dllIsDotNet ? kMsgRegAsmFailed : kMsgRegsvr32Failed,
                                      outcome));
    return true;
}

}  // namespace vantrel
