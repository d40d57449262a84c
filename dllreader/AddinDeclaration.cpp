#include "dllreader/AddinDeclaration.h"

#include "common/Guid.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "dllreader/NetMetadata.h"
#include "dllreader/PeResources.h"
#include "dllreader/XmlElements.h"

namespace vantrel {

bool sameClsid(std::string_view a, std::string_view b) { return equalsNoCase(a, b); }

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
                equalsNoCase(fileNameOf(trimmed(element.attribute("name"))), wanted))
                fileDepth = element.depth;
            continue;
        }
        if (element.depth != fileDepth + 1) continue;
        if (element.localName != "comClass" && element.localName != "clrClass") continue;
        const auto clsid = registryGuid(element.attribute("clsid"));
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
        // The metadata's CLSID is written as the registry writes it already.
        if (net->addinClass) {
            declaration.className = net->addinClass->className;
            declaration.clsid = net->addinClass->clsid;
            declaration.source = DeclarationSource::NetMetadata;
            return declaration;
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
