// What the program runs on: the bitness of programs and of Windows, and the
// folders that hold the system tools.
#pragma once

namespace vantrel {

// The machine a program or DLL is built for; Unknown when the file is no
// PE image, cannot be read, or is built for another machine.
enum class Bits { Unknown, X86, X64 };

// The bitness of this program and of the Windows it runs on.
struct Platform {
    Bits program;
    Bits windows;
};

// Folders that hold the system tools. On 64-bit Windows the system folder
// of a 32-bit program is the WOW64 one; Sysnative reaches the 64-bit one.
// DotNet32 and DotNet64 are the .NET Framework 4 folders that hold RegAsm.
enum class ToolFolder { System, SysWow64, Sysnative, Windows, DotNet32, DotNet64 };

}  // namespace vantrel
