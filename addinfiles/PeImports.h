// The DLLs a PE image imports: the names in its import table, which the
// loader resolves when the image loads, and in its delay-import table,
// which it resolves at the first call. Read from the file's bytes, every
// read bounded; nothing here trusts the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct PeImports {
    bool valid = false;                 // the bytes are a PE image
    std::vector<std::string> imported;  // in table order, each name once
    std::vector<std::string> delayed;   // delay-loaded, each name once
    // What in the tables cannot be read, in words ("its import table runs
    // past its section"); empty when they read whole.
    std::string damage;
};

PeImports readPeImports(std::string_view image);

// The longest DLL name read; a longer one is damage.
inline constexpr std::size_t kMaxImportName = 255;
// More descriptors than any linker writes: a table that long is damage.
inline constexpr std::size_t kMaxImportDescriptors = 4096;

}  // namespace vantrel
