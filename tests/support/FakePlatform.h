// Tool folders and bitness for launchers that start nothing real.
#pragma once

#include <string>

#include "seams/Launcher.h"

namespace vantrel::test {

inline std::string fakeToolFolder(ToolFolder which) {
    switch (which) {
    case ToolFolder::System: return "C:\\windows\\system32";
    case ToolFolder::SysWow64: return "C:\\windows\\SysWOW64";
    case ToolFolder::Sysnative: return "C:\\windows\\Sysnative";
    case ToolFolder::Windows: return "C:\\windows";
    case ToolFolder::DotNet32: return "C:\\windows\\Microsoft.NET\\Framework\\v4.0.30319";
    case ToolFolder::DotNet64: return "C:\\windows\\Microsoft.NET\\Framework64\\v4.0.30319";
    }
    return std::string();
}

// A 32-bit program on 32-bit Windows unless a test says otherwise.
inline constexpr Platform kPlatform32on32{Bits::X86, Bits::X86};

}  // namespace vantrel::test
