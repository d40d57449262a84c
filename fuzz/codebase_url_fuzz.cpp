// CodeBase values as RegAsm writes them, or anything else found there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "registry/ClassDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string path = vantrel::codeBasePath(url);
    // Decoding never makes text longer.
    if (path.size() > url.size()) __builtin_trap();
    return 0;
}
