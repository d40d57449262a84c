#include "addinfiles/PeImports.h"

#include <algorithm>
#include <cstdint>

#include "common/Text.h"
#include "dllreader/PeImage.h"

namespace vantrel {

namespace {

constexpr std::size_t kImportDirectory = 1;
constexpr std::size_t kDelayImportDirectory = 13;
constexpr std::uint32_t kImportDescriptorSize = 20, kImportNameAt = 12;
constexpr std::uint32_t kDelayDescriptorSize = 32, kDelayNameAt = 4;
constexpr std::uint32_t kDelayRvaBased = 0x1;

// A DLL name as the loader reads it: printable characters up to a NUL.
bool importName(const PeImage& pe, std::uint32_t rva, std::string& name) {
    const std::string_view bytes = pe.fromRva(rva);
    const std::size_t end = bytes.substr(0, kMaxImportName + 1).find('\0');
    if (end == std::string_view::npos || end == 0) return false;
    name.assign(bytes.substr(0, end));
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& known : names)
        if (equalsNoCase(known, name)) return;
    names.push_back(name);
}

// Walks a table of fixed-size descriptors up to the one of zeros.
void readTable(const PeImage& pe, std::size_t directory, std::uint32_t descriptorSize,
               std::uint32_t nameAt, bool delayed, std::vector<std::string>& names,
               std::string& damage) {
    const DataDirectory dir = pe.directory(directory);
    if (!dir.rva) return;
    const char* what = delayed ? "its delay-import table" : "its import table";
    const std::string_view table = pe.fromRva(dir.rva);
    if (table.empty()) {
        if (damage.empty()) damage = std::string(what) + " is not in the file";
        return;
    }
    for (std::size_t i = 0;; ++i) {
        if (i == kMaxImportDescriptors) {
            if (damage.empty()) damage = std::string(what) + " has no end";
            return;
        }
        const std::string_view descriptor = boundedSlice(table, i * descriptorSize, descriptorSize);
        if (descriptor.empty()) {
            if (damage.empty()) damage = std::string(what) + " runs past its section";
            return;
        }
        if (descriptor.find_first_not_of('\0') == std::string_view::npos) return;
        std::uint32_t nameRva = 0, attributes = 0;
        readU32(descriptor, nameAt, nameRva);
        if (delayed) {
            readU32(descriptor, 0, attributes);
            // Descriptors of linkers before VC 7 hold addresses, not RVAs: not read.
            if (!(attributes & kDelayRvaBased)) continue;
        }
        std::string name;
        if (!importName(pe, nameRva, name)) {
            if (damage.empty()) damage = std::string(what) + " names a DLL that cannot be read";
            continue;
        }
        addOnce(names, name);
    }
}

}  // namespace

PeImports readPeImports(std::string_view image) {
    PeImports out;
    const PeImage pe(image);
    out.valid = pe.valid();
    if (!out.valid) return out;
    readTable(pe, kImportDirectory, kImportDescriptorSize, kImportNameAt, false, out.imported,
              out.damage);
    readTable(pe, kDelayImportDirectory, kDelayDescriptorSize, kDelayNameAt, true, out.delayed,
              out.damage);
    return out;
}

}  // namespace vantrel
