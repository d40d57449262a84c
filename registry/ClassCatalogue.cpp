#include "registry/ClassCatalogue.h"

#include <algorithm>

#include "registry/CaseFold.h"

namespace vantrel {

namespace {

// Keys of HKEY_CLASSES_ROOT that are no class names: file extensions and
// the fixed keys below, compared case-sensitively.
// The .NET runtime's loader: the server of every class that RegAsm registers.
bool isDotNetLoader(const std::string& server) {
    static const char kLoader[] = "mscoree.dll";
    const std::size_t n = sizeof kLoader - 1;
    if (server.size() < n) return false;
    if (server.size() > n && server[server.size() - n - 1] != '\\') return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = server[server.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != kLoader[i]) return false;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isClassName(const std::string& name) {
    if (!name.empty() && name[0] == '.') return false;
    return name != "*" && name != "CLSID" && name != "AppID" && name != "Component Categories";
}

}  // namespace

std::string codeBasePath(const std::string& url) {
    static const char kScheme[] = "file:";
    const std::size_t n = sizeof kScheme - 1;
    if (url.size() < n) return url;
    for (std::size_t i = 0; i < n; ++i)
        if ((url[i] | 0x20) != kScheme[i]) return url;
    std::string rest = url.substr(n);
    // file:///C:/x is a local path; file://server/share/x a network one.
    if (rest.rfind("///", 0) == 0) rest.erase(0, 3);
    else if (rest.rfind("//", 0) == 0) rest.replace(0, 2, "\\\\");
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 &&
            hexDigit(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            path += c == '/' ? '\\' : c;
        }
    }
    return path;
}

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
    sClsId = registry_.queryText(RegRoot::ClassesRoot, keyPath_, "", tools_.view);
    if (sClsId.empty()) return descr_.assign(kDescrNoClsId);

    keyPath_.assign("CLSID\\").append(sClsId);
    const std::size_t clsidKeyLength = keyPath_.size();
    sServerPath =
        registry_.queryText(RegRoot::ClassesRoot, keyPath_.append("\\InProcServer32"), "", tools_.view);
    if (isDotNetLoader(sServerPath)) {
        // RegAsm /codebase names the assembly itself beside the runtime's loader.
        const std::string codeBase =
            registry_.queryText(RegRoot::ClassesRoot, keyPath_, "CodeBase", tools_.view);
        if (!codeBase.empty()) sServerPath = codeBasePath(codeBase);
    } else if (sServerPath.empty()) {
        keyPath_.resize(clsidKeyLength);
        sServerPath =
            registry_.queryText(RegRoot::ClassesRoot, keyPath_.append("\\LocalServer32"), "", tools_.view);
    }

    descr_.assign("CLSID = ").append(sClsId).append("\r\n");
    // A LocalServer32 path carries the same label.
    if (!sServerPath.empty()) descr_.append("InProcServer = ").append(sServerPath).append("\r\n");
    return descr_;
}

void ClassCatalogue::matchAddinDll(AddinProject& project,
                                   const std::function<void()>& enableButtons,
                                   const std::function<bool()>& pendingEvents) {
    tools_ = chooseTools(launcher_.platform(), project.dllBits);
    matchOrRegister(project, enableButtons, pendingEvents);
    tools_ = kOwnTools;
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
    std::string commandLine;
    if (project.dllIsDotNet) {
        // regsvr32 cannot register an assembly: RegAsm of its bitness can,
        // with its own path as CodeBase so that it is found where it lies.
        const std::string framework = launcher_.folder(regasmFolder(project.dllBits));
        if (framework.empty()) {
            prompt_.tell(kMsgNoDotNetFramework);
            return true;
        }
        commandLine = regasmCommandLine(framework, project.txtAddinDll);
    } else {
        commandLine = regsvr32CommandLine(launcher_.folder(tools_.regsvr32), project.txtAddinDll);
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
    loadClassNames();
    if (!matchOrRegister(project, enableButtons, pendingEvents)) return false;
    enableButtons();
    if (failed)
        prompt_.tell(withSystemReason(project.dllIsDotNet ? kMsgRegAsmFailed : kMsgRegsvr32Failed,
                                      outcome));
    return true;
}

}  // namespace vantrel
