// Whether the add-in DLL is 32-bit or 64-bit code, read from its PE header.
#pragma once

#include <string>
#include <string_view>

#include "project/FileSystem.h"

namespace vantrel {

// The machine a program or DLL is built for; Unknown when the file is no
// PE image, cannot be read, or is built for another machine.
enum class Bits { Unknown, X86, X64 };

// The machine of a PE image from its first bytes (the DOS header's pointer
// to the PE signature, then the COFF header's Machine field).
Bits peMachine(std::string_view image);

// The machine of the file at path, or Unknown.
Bits dllBits(FileSystem& files, const std::string& path);

}  // namespace vantrel
