/*
 * Builds command lines for the system tools, runs them through a Launcher and words the messages
 * for starts that failed. A LaunchOutcome from the run selects the message, so these functions
 * keep no state.
 */
#include "seams/Launcher.h"

#include "common/Paths.h"
#include "common/Sentence.h"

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

// In a quoted line the closing quote's index less one is the length of the path. Without a closing
// quote, substr stops at the end of the text. An unquoted program ends at its first space, so a
// path with spaces must be quoted.
std::string programFileName(const std::string& commandLine) {
    std::string program;
    if (!commandLine.empty() && commandLine[0] == '"')
        program = commandLine.substr(1, commandLine.find('"', 1) - 1);
    else
        program = commandLine.substr(0, commandLine.find(' '));
    return std::string(fileNameOf(program));
}

ProgramRun runAndWait(Launcher& launcher, const std::string& commandLine, int windowStyle,
                      Elevation elevation) {
    // The wait comes from ProgramStart's default, as do the empty working folder and output file.
    ProgramStart start;
    start.commandLine = commandLine;
    start.windowStyle = windowStyle;
    start.elevation = elevation;
    return launcher.run(start);
}

std::string declinedMessage(const LaunchOutcome& outcome) {
    if (outcome.problem != LaunchProblem::Declined) return std::string();
    return fill(kMsgElevationDeclined, {{"program", outcome.program}});
}

std::string withSystemReason(const std::string& message, const LaunchOutcome& outcome) {
    // Only NotStarted with a system text adds a reason; any other outcome returns the message
    // unchanged.
    if (outcome.problem != LaunchProblem::NotStarted || outcome.systemText.empty()) return message;
    return message + "\r\n\r\n" +
           fill(kMsgCouldNotStart, {{"program", outcome.program}, {"reason", outcome.systemText}});
}

std::string notStartedMessage(const std::string& failed, const LaunchOutcome& outcome) {
    return outcome.problem == LaunchProblem::Declined ? declinedMessage(outcome)
                                                      : withSystemReason(failed, outcome);
}

}  // namespace vantrel
