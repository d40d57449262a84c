#include "dllreader/Bitness.h"

#include <cstdint>

#include "dllreader/PeImage.h"

namespace vantrel {

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint32_t kComImageIlOnly = 0x1;
constexpr std::uint32_t kComImage32BitRequired = 0x2;
constexpr std::size_t kClrFlagsOffset = 16;

}  // namespace

PeInfo readPe(std::string_view image) {
    PeInfo info;
    const PeImage pe(image);
    if (!pe.valid()) return info;
    info.damage = pe.damage();
    if (pe.machine() == kMachineI386)
        info.machine = Bits::X86;
    else if (pe.machine() == kMachineAmd64)
        info.machine = Bits::X64;
    else
        return info;

    const DataDirectory clr = pe.directory(kClrDirectory);
    if (!clr.rva || !clr.size) return info;
    info.dotNet = true;
    std::uint32_t flags = 0;
    if (readU32(pe.fromRva(clr.rva), kClrFlagsOffset, flags)) {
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
    const bool anyCpu =
        info.dotNet && info.machine == Bits::X86 && info.ilOnly && !info.requires32Bit;
    if (anyCpu) return windows == Bits::X64 ? Bits::X64 : Bits::X86;
    return info.machine;
}

Bits dllBits(FileSystem& files, const std::string& path) { return dllInfo(files, path).machine; }

}  // namespace vantrel
