// A DLL's resource directory and the manifests in it, read as a whole DLL
// declaration (.NET metadata first, then each RT_MANIFEST through the XML
// parser).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dllreader/AddinDeclaration.h"
#include "dllreader/PeResources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    for (const auto& manifest : vantrel::embeddedManifests(image)) (void)manifest.size();
    vantrel::readDeclaration(image, "Addin.dll");
    return 0;
}
