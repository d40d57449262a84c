// A .NET build's deps and runtimeconfig files: what they name never leaves
// the add-in's folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "addinfiles/DotNetJson.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vantrel::DepsFile deps = vantrel::readDepsFile(text);
    for (const vantrel::DepsAsset& asset : deps.assets) {
        FUZZ_CHECK(!asset.path.empty());
        FUZZ_CHECK(asset.path[0] != '/' && asset.path[0] != '\\');
        FUZZ_CHECK(asset.path.find(':') == std::string::npos);
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = asset.path.find_first_of("/\\", start);
            const std::string part = asset.path.substr(start, end - start);
            FUZZ_CHECK(part != ".." && !part.empty());
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    vantrel::readRuntimeConfig(text);
    return 0;
}
