// The class added to an arbitrary manifest: a refusal, or a document that
// reads back whole and declares exactly that class for the DLL.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "generators/ComManifest.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/XmlElements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The DLL's file name, the ProgID, the description, then the manifest.
    const auto parts = vantrel::fuzz::fields(data, size, 4);
    vantrel::ComClassFacts facts;
    facts.dllFileName = parts[0].empty() ? "Gadget.dll" : parts[0];
    facts.assemblyName = vantrel::comAssemblyName(facts.dllFileName);
    facts.version = "1.2.3.4";
    facts.clsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
    facts.progid = parts[1];
    facts.description = parts[2];
    const vantrel::ManifestMerge merge =
        vantrel::mergeComClass(parts[3], facts, vantrel::windows1252ToUtf8);
    if (merge.end != vantrel::ManifestMergeEnd::Merged) {
        FUZZ_CHECK(merge.manifest.empty());
        return 0;
    }
    FUZZ_CHECK(vantrel::readXmlElements(merge.manifest).has_value());
    const auto declared = vantrel::manifestClass(merge.manifest, facts.dllFileName);
    FUZZ_CHECK(declared && vantrel::sameClsid(declared->clsid, facts.clsid));
    return 0;
}
