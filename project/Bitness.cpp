#include "project/Bitness.h"

#include <cstdint>

namespace vantrel {

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;

std::uint32_t little(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

Bits peMachine(std::string_view image) {
    // "MZ", and at 0x3C the offset of "PE\0\0", which the Machine field follows.
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return Bits::Unknown;
    const std::uint32_t pe = little(image, 0x3C, 4);
    if (pe > image.size() || image.size() - pe < 6) return Bits::Unknown;
    if (image.substr(pe, 4) != std::string_view("PE\0\0", 4)) return Bits::Unknown;
    switch (little(image, pe + 4, 2)) {
    case kMachineI386: return Bits::X86;
    case kMachineAmd64: return Bits::X64;
    default: return Bits::Unknown;
    }
}

Bits dllBits(FileSystem& files, const std::string& path) {
    std::string image;
    if (path.empty() || !files.readAll(path, image)) return Bits::Unknown;
    return peMachine(image);
}

}  // namespace vantrel
