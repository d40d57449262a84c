// An application manifest's XML: the class declared for a DLL of that name.
#include <cstddef>
#include <cstdint>

#include "common/Guid.h"
#include "fuzz/FuzzInput.h"
#include "dllreader/AddinDeclaration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The DLL's file name, then the manifest.
    const auto parts = vantrel::fuzz::fields(data, size, 2);
    if (const auto declared = vantrel::manifestClass(parts[1], parts[0]))
        FUZZ_CHECK(vantrel::registryGuid(declared->clsid).has_value());
    return 0;
}
