/*
 * Works out from the bytes of a PE image which machine it is built for and, for a .NET assembly,
 * what its CLR flags allow. readPe does the parsing and the functions that take a path or an image
 * pass through it; addinBits then turns its result into the bits the add-in runs as on a given
 * Windows. A parse that cannot go on returns what it has found so far, so a machine can be known
 * without the .NET facts.
 */
#include "project/Bitness.h"

#include <cstdint>

namespace vantrel {

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kComDescriptorDirectory = 14;
constexpr std::uint32_t kComImageIlOnly = 0x1;
constexpr std::uint32_t kComImage32BitRequired = 0x2;

// A little-endian number at `at`; false when the image is too short.
bool little(std::string_view bytes, std::size_t at, std::size_t width, std::uint32_t& value) {
    // Testing the start first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow.
    if (at > bytes.size() || bytes.size() - at < width) return false;
    value = 0;
    // Goes from the last byte to the first: 64 86 gives 0x86, then 0x8664.
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return true;
}

// The file offset of a relative virtual address, through the section table.
bool fileOffset(std::string_view image, std::size_t sections, std::uint32_t count,
                std::uint32_t rva, std::uint32_t& offset) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // Section headers are 40 bytes each and follow one another.
        const std::size_t at = sections + 40u * i;
        std::uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
        if (!little(image, at + 8, 4, virtualSize) || !little(image, at + 12, 4, virtualAddress) ||
            !little(image, at + 16, 4, rawSize) || !little(image, at + 20, 4, rawPointer))
            return false;
        // A section with no virtual size is measured by its raw size.
        const std::uint32_t size = virtualSize ? virtualSize : rawSize;
        // The first test keeps the unsigned subtraction from wrapping. With a section at 0x2000
        // and raw data at 0x200, address 0x2008 becomes offset 0x208.
        if (rva >= virtualAddress && rva - virtualAddress < size) {
            offset = rawPointer + (rva - virtualAddress);
            return true;
        }
    }
    return false;
}

}  // namespace

PeInfo readPe(std::string_view image) {
    PeInfo info;
    // "MZ", and at 0x3C the offset of "PE\0\0", which the COFF header follows.
    std::uint32_t pe = 0, machine = 0;
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return info;
    if (!little(image, 0x3C, 4, pe) || !little(image, std::size_t(pe) + 4, 2, machine)) return info;
    // The read of the machine succeeded beyond this point, so substr cannot throw. The explicit
    // length keeps the two zeros in the comparison.
    if (image.substr(pe, 4) != std::string_view("PE\0\0", 4)) return info;
    if (machine == kMachineI386) info.machine = Bits::X86;
    else if (machine == kMachineAmd64) info.machine = Bits::X64;
    else return info;

    // The optional header's data directories: the CLR header is number 14.
    std::uint32_t sectionCount = 0, optionalSize = 0, magic = 0;
    const std::size_t coff = std::size_t(pe) + 4, optional = coff + 20;
    if (!little(image, coff + 2, 2, sectionCount) || !little(image, coff + 16, 2, optionalSize) ||
        !little(image, optional, 2, magic))
        return info;
    std::size_t directories;
    // A directory entry takes 8 bytes, so number 14 starts 112 bytes further on: at 208 in a PE32
    // optional header, at 224 in a PE32+ one.
    if (magic == kMagicPe32) directories = optional + 96;
    else if (magic == kMagicPe32Plus) directories = optional + 112;
    else return info;
    std::uint32_t clrRva = 0, clrSize = 0;
    if (!little(image, directories + 8 * kComDescriptorDirectory, 4, clrRva) ||
        !little(image, directories + 8 * kComDescriptorDirectory + 4, 4, clrSize) || !clrRva ||
        !clrSize)
        return info;
    // Set before the flags are looked up, so it holds even when the CLR header cannot be found.
    info.dotNet = true;
    std::uint32_t at = 0, flags = 0;
    if (fileOffset(image, optional + optionalSize, sectionCount, clrRva, at) &&
        little(image, std::size_t(at) + 16, 4, flags)) {
        info.ilOnly = (flags & kComImageIlOnly) != 0;
        info.requires32Bit = (flags & kComImage32BitRequired) != 0;
    }
    return info;
}

Bits peMachine(std::string_view image) { return readPe(image).machine; }

PeInfo dllInfo(FileSystem& files, const std::string& path) {
    std::string image;
    if (path.empty() || !files.readAll(path, image)) return PeInfo();
    return readPe(image);
}

Bits addinBits(const PeInfo& info, Bits windows) {
    const bool anyCpu = info.dotNet && info.machine == Bits::X86 && info.ilOnly &&
                        !info.requires32Bit;
    // Such an assembly carries the x86 machine but runs at the bits of its host system; an Unknown
    // Windows counts as X86.
    if (anyCpu) return windows == Bits::X64 ? Bits::X64 : Bits::X86;
    return info.machine;
}

Bits dllBits(FileSystem& files, const std::string& path) { return dllInfo(files, path).machine; }

}  // namespace vantrel
