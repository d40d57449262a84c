// The DLL's PE header: machine, CLR header and its flags.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dllreader/Bitness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const vantrel::PeInfo info = vantrel::readPe(image);
    // The machine alone is read by the same rules.
    if (vantrel::peMachine(image) != info.machine) __builtin_trap();
    vantrel::addinBits(info, vantrel::Bits::X64);
    vantrel::addinBits(info, vantrel::Bits::X86);
    return 0;
}
