#include "seams/Launcher.h"

namespace vantrel {

std::string regsvr32CommandLine(const std::string& systemFolder, const std::string& dllPath) {
    return "\"" + systemFolder + "\\regsvr32.exe\" /s \"" + dllPath + "\"";
}

std::string regeditCommandLine(const std::string& windowsFolder, const std::string& regFile) {
    return "\"" + windowsFolder + "\\regedit.exe\" /s \"" + regFile + "\"";
}

std::string regasmCommandLine(const std::string& frameworkFolder, const std::string& dllPath) {
    return "\"" + frameworkFolder + "\\RegAsm.exe\" /codebase \"" + dllPath + "\"";
}

std::string declinedMessage(const LaunchOutcome& outcome) {
    if (outcome.problem != LaunchProblem::Declined) return std::string();
    return outcome.program + kMsgElevationDeclined;
}

std::string withSystemReason(const std::string& message, const LaunchOutcome& outcome) {
    if (outcome.problem != LaunchProblem::NotStarted || outcome.systemText.empty()) return message;
    return message + "\r\n\r\n" + outcome.program + kMsgCouldNotStart + outcome.systemText;
}

}  // namespace vantrel
