#include "external/Launcher.h"

namespace vantrel {

std::string regsvr32CommandLine(const std::string& systemFolder, const std::string& dllPath) {
    return "\"" + systemFolder + "\\regsvr32.exe\" /s \"" + dllPath + "\"";
}

std::string regeditCommandLine(const std::string& windowsFolder, const std::string& regFile) {
    return "\"" + windowsFolder + "\\regedit.exe\" /s \"" + regFile + "\"";
}

}  // namespace vantrel
