// A .NET assembly's metadata: the add-in class and the target framework.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dllreader/NetMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vantrel::readNetMetadata(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
