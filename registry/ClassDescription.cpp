/*
 * Turns registry entries into the texts that a class match searches. Class names come from listing
 * the root's sub-keys; a describer then goes from a name to its CLSID, from there to the server
 * key, and joins both into one text. CLSID, server, key path and text sit in members that the next
 * describe overwrites, so results must be used or copied before it. Holding the CLSID key
 * beforehand is optional and only changes how server keys are opened.
 */
#include "registry/ClassDescription.h"

#include <algorithm>

namespace vantrel {

namespace {

// The .NET runtime's loader: the server of every class that RegAsm registers.
bool isDotNetLoader(const std::string& server) {
    static const char kLoader[] = "mscoree.dll";
    const std::size_t n = sizeof kLoader - 1;
    if (server.size() < n) return false;
    // The loader must be the whole last path part: "C:\Windows\System32\mscoree.dll" passes,
    // "notmscoree.dll" does not.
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

// File extensions and these fixed keys are no class names, compared
// case-sensitively.
bool isClassName(const std::string& name) {
    if (!name.empty() && name[0] == '.') return false;
    return name != "*" && name != "CLSID" && name != "AppID" && name != "Component Categories";
}

}  // namespace

std::vector<std::string> readClassNames(Registry& registry) {
    std::vector<std::string> names = registry.enumSubKeys(RegRoot::ClassesRoot, "");
    // Removal keeps the remaining names in enumeration order, on which "first match" depends.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return !isClassName(n); }),
                names.end());
    return names;
}

std::string codeBasePath(const std::string& url) {
    static const char kScheme[] = "file:";
    const std::size_t n = sizeof kScheme - 1;
    if (url.size() < n) return url;
    // Setting bit 0x20 lowers ASCII letters and leaves ':' as it is, so "FILE:" matches too.
    for (std::size_t i = 0; i < n; ++i)
        if ((url[i] | 0x20) != kScheme[i]) return url;
    std::string rest = url.substr(n);
    // file:///C:/x is a local path; file://server/share/x a network one.
    if (rest.rfind("///", 0) == 0)
        rest.erase(0, 3);
    else if (rest.rfind("//", 0) == 0)
        rest.replace(0, 2, "\\\\");
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // "%20" becomes 2 * 16 + 0 = 32, a space. A '%' without two hex digits after it stays as
        // text.
        if (c == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 &&
            hexDigit(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            // Only literal slashes turn into backslashes; one decoded from "%2F" stays a slash.
            path += c == '/' ? '\\' : c;
        }
    }
    return path;
}

ClassDescriber::~ClassDescriber() = default;

void ClassDescriber::holdClsidKey(RegView view) {
    // If this gives null, openServer uses the full path from the root instead.
    clsidKey_ = registry_.openKey(RegRoot::ClassesRoot, "CLSID", view);
    clsidKeyView_ = view;
}

void ClassDescriber::release() { clsidKey_.reset(); }

std::unique_ptr<RegistryKey> ClassDescriber::openServer(const char* kind, RegView view) {
    // The held key serves its own view only, because the other view has different CLSID keys.
    if (clsidKey_ && clsidKeyView_ == view) {
        keyPath_.assign(clsid_).append("\\").append(kind);
        return clsidKey_->open(keyPath_);
    }
    keyPath_.assign("CLSID\\").append(clsid_).append("\\").append(kind);
    return registry_.openKey(RegRoot::ClassesRoot, keyPath_, view);
}

const std::string& ClassDescriber::describe(const std::string& className, RegView view) {
    keyPath_.assign(className).append("\\CLSID");
    // Class names are shared by both views; CLSID keys are not.
    clsid_ = registry_.queryText(RegRoot::ClassesRoot, keyPath_, "", view);
    if (clsid_.empty()) {
        // Otherwise server() would still return the previous class's server.
        server_.clear();
        return descr_.assign(kDescrNoClsId);
    }

    // One open of the server key serves both of its values.
    server_.clear();
    if (const auto inProc = openServer("InProcServer32", view)) {
        server_ = inProc->text("");
        if (isDotNetLoader(server_)) {
            // RegAsm /codebase names the assembly itself beside the runtime's loader.
            const std::string codeBase = inProc->text("CodeBase");
            // Without a CodeBase the loader's own path remains the server.
            if (!codeBase.empty()) server_ = codeBasePath(codeBase);
        }
    }
    // Also reached when InProcServer32 exists but its default value is empty.
    if (server_.empty())
        if (const auto local = openServer("LocalServer32", view)) server_ = local->text("");

    descr_.assign(kDescrClsId).append(clsid_).append("\r\n");
    // A LocalServer32 path carries the same label.
    if (!server_.empty()) descr_.append(kDescrServer).append(server_).append("\r\n");
    return descr_;
}

}  // namespace vantrel
