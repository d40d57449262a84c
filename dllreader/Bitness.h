// Whether the add-in DLL is 32-bit or 64-bit code, and whether it is a .NET
// assembly, read from its PE header.
#pragma once

#include <string>
#include <string_view>

#include "seams/FileSystem.h"
#include "seams/Platform.h"

namespace vantrel {

// What the PE header says about an image.
struct PeInfo {
    Bits machine = Bits::Unknown;
    bool dotNet = false;         // has a CLR runtime header
    bool ilOnly = false;         // .NET: no native code, runs as either bitness
    bool requires32Bit = false;  // .NET: marked to run as 32-bit only
    // A PE image the file does not hold whole, in words; empty when sound.
    std::string damage;
};

// The PE facts of an image from its bytes (the DOS header's pointer to the
// PE signature, the COFF header's Machine, and for .NET the CLR header's flags).
PeInfo readPe(std::string_view image);

// The machine of a PE image from its bytes.
Bits peMachine(std::string_view image);

// The PE facts of the file at path; a default PeInfo when it cannot be read.
PeInfo dllInfo(FileSystem& files, const std::string& path);

// The bitness the add-in runs as: a .NET assembly built for any CPU runs
// as 64-bit code on 64-bit Windows (as 64-bit Inventor loads it) and as
// 32-bit code elsewhere; one marked 32-bit-only as 32-bit.
Bits addinBits(const PeInfo& info, Bits windows);

// The machine of the file at path, or Unknown.
Bits dllBits(FileSystem& files, const std::string& path);

}  // namespace vantrel
