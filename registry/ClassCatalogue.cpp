#include "registry/ClassCatalogue.h"

#include <algorithm>

#include "registry/CaseFold.h"

namespace vantrel {

namespace {

// Keys of HKEY_CLASSES_ROOT that are no class names: file extensions and
// the fixed keys below, compared case-sensitively.
bool isClassName(const std::string& name) {
    if (!name.empty() && name[0] == '.') return false;
    return name != "*" && name != "CLSID" && name != "AppID" && name != "Component Categories";
}

}  // namespace

ClassCatalogue::ClassCatalogue(Registry& registry, Launcher& launcher, Prompt& prompt)
    : registry_(registry), launcher_(launcher), prompt_(prompt) {}

void ClassCatalogue::loadClassNames() {
    asClassNames = registry_.enumSubKeys(RegRoot::ClassesRoot, "");
    asClassNames.erase(std::remove_if(asClassNames.begin(), asClassNames.end(),
                                      [](const std::string& n) { return !isClassName(n); }),
                       asClassNames.end());
}

std::string ClassCatalogue::findDescrForInProcServer(const std::string& sInProcServer) {
    return describe(sInProcServer);
}

const std::string& ClassCatalogue::describe(const std::string& className) {
    // The scan runs over every class: key paths and the description reuse
    // their buffers instead of allocating anew for each class.
    keyPath_.assign(className).append("\\CLSID");
    // Class names are shared by both views; CLSID keys are not.
    sClsId = registry_.queryText(RegRoot::ClassesRoot, keyPath_, "", view_);
    if (sClsId.empty()) return descr_.assign(kDescrNoClsId);

    keyPath_.assign("CLSID\\").append(sClsId);
    const std::size_t clsidKeyLength = keyPath_.size();
    sServerPath =
        registry_.queryText(RegRoot::ClassesRoot, keyPath_.append("\\InProcServer32"), "", view_);
    if (sServerPath.empty()) {
        keyPath_.resize(clsidKeyLength);
        sServerPath =
            registry_.queryText(RegRoot::ClassesRoot, keyPath_.append("\\LocalServer32"), "", view_);
    }

    descr_.assign("CLSID = ").append(sClsId).append("\r\n");
    // A LocalServer32 path carries the same label.
    if (!sServerPath.empty()) descr_.append("InProcServer = ").append(sServerPath).append("\r\n");
    return descr_;
}

void ClassCatalogue::matchAddinDll(AddinProject& project,
                                   const std::function<void()>& enableButtons,
                                   const std::function<bool()>& pendingEvents) {
    const ToolChoice tools = chooseTools(launcher_.platform(), project.dllBits);
    view_ = tools.view;
    matchOrRegister(project, enableButtons, pendingEvents);
    view_ = RegView::Own;
}

bool ClassCatalogue::matchOrRegister(AddinProject& project,
                                     const std::function<void()>& enableButtons,
                                     const std::function<bool()>& pendingEvents) {
    const CaseRules& rules = systemCaseRules();
    const std::string dll = foldCase(project.txtAddinDll, rules);
    for (const std::string& name : asClassNames) {
        if (containsFolded(describe(name), dll, rules)) {
            project.lblClassName = name;
            project.lblClsId = sClsId;
            project.tbxInProcServer = sServerPath;
            enableButtons();
            return true;
        }
    }

    if (!prompt_.yes(kMsgDllNotFound, kTitleAddToRegistry)) return true;

    // The rescan must see what the tool registered, so it waits for the end.
    unsigned long exitCode = 0;
    const ToolFolder regsvr32 = chooseTools(launcher_.platform(), project.dllBits).regsvr32;
    const bool started = launcher_.runAndWait(
        regsvr32CommandLine(launcher_.folder(regsvr32), project.txtAddinDll), kStyleNormalNoFocus,
        exitCode);
    const LaunchOutcome outcome = launcher_.lastOutcome();
    if (outcome.problem == LaunchProblem::Declined) {
        // Nothing was registered and nothing else is tried.
        prompt_.tell(declinedMessage(outcome));
        return true;
    }
    const bool failed = !started || exitCode != 0;

    if (!pendingEvents()) return false;
    loadClassNames();
    if (!matchOrRegister(project, enableButtons, pendingEvents)) return false;
    enableButtons();
    if (failed) prompt_.tell(withSystemReason(kMsgRegsvr32Failed, outcome));
    return true;
}

}  // namespace vantrel
