#include "project/AddinDeclaration.h"

#include "project/NetMetadata.h"
#include "project/PeResources.h"
#include "project/XmlElements.h"

namespace vantrel {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string_view fileNameOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::string_view();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool sameClsid(std::string_view a, std::string_view b) { return sameLetters(a, b); }

std::optional<std::string> registryClsid(std::string_view guid) {
    guid = trimmed(guid);
    if (guid.size() == 38 && guid.front() == '{' && guid.back() == '}')
        guid = guid.substr(1, 36);
    if (guid.size() != 36) return std::nullopt;
    std::string out = "{";
    for (size_t i = 0; i < guid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? guid[i] != '-' : !isHex(guid[i])) return std::nullopt;
        out += upper(guid[i]);
    }
    return out + "}";
}

std::optional<ManifestClass> manifestClass(std::string_view manifest,
                                           std::string_view dllFileName) {
    if (manifest.size() > kMaxManifestBytes) return std::nullopt;
    const auto elements = readXmlElements(manifest);
    if (!elements) return std::nullopt;
    const std::string_view wanted = fileNameOf(dllFileName);
    // The depth of the `file` element that names the DLL, while inside it.
    int fileDepth = -1;
    for (const XmlElement& element : *elements) {
        if (fileDepth >= 0 && element.depth <= fileDepth) fileDepth = -1;
        if (fileDepth < 0) {
            if (element.localName == "file" &&
                sameLetters(fileNameOf(trimmed(element.attribute("name"))), wanted))
                fileDepth = element.depth;
            continue;
        }
        if (element.depth != fileDepth + 1) continue;
        if (element.localName != "comClass" && element.localName != "clrClass") continue;
        const auto clsid = registryClsid(element.attribute("clsid"));
        if (!clsid) continue;
        std::string name(trimmed(element.attribute("progid")));
        if (name.empty()) name = std::string(trimmed(element.attribute("name")));
        if (name.empty()) name = *clsid;
        return ManifestClass{name, *clsid};
    }
    return std::nullopt;
}

AddinDeclaration readDeclaration(std::string_view image, std::string_view dllFileName) {
    AddinDeclaration declaration;
    if (const auto net = readNetMetadata(image)) {
        declaration.netCore = net->netCore;
        if (net->addinClass) {
            if (const auto clsid = registryClsid(net->addinClass->clsid)) {
                declaration.className = net->addinClass->className;
                declaration.clsid = *clsid;
                declaration.source = DeclarationSource::NetMetadata;
                return declaration;
            }
        }
    }
    for (const std::string& manifest : embeddedManifests(image)) {
        if (const auto found = manifestClass(manifest, dllFileName)) {
            declaration.className = found->className;
            declaration.clsid = found->clsid;
            declaration.source = DeclarationSource::EmbeddedManifest;
            return declaration;
        }
    }
    return declaration;
}

}  // namespace vantrel
