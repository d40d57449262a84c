// The console program's road: the same class matching, build check,
// generators and installer build as the window, with the window's
// questions answered from the command line and its messages printed.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "addinfiles/ProjectFileLists.h"
#include "console/ConsoleOptions.h"
#include "console/ConsoleWords.h"
#include "external/MsiBuild.h"
#include "external/RegistryFree.h"
#include "generators/CodePage.h"
#include "seams/AnsiText.h"
#include "registry/CaseFold.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/Prompt.h"
#include "seams/Registry.h"

namespace vantrel {

// Prints every message box's text to the error stream, line ends made
// plain. The window's questions are printed with the console's answer
// (answered); one asked through the seam is answered No, as every
// question the console has no option for.
class ConsolePrompt : public Prompt {
public:
    explicit ConsolePrompt(std::ostream& err) : err_(err) {}
    Answer ask(const std::string& text, const std::string& title, Buttons buttons,
               Icon icon) override;
    // Prints the question and the answer an option gave; returns it.
    bool answered(const std::string& question, bool yes);

private:
    std::ostream& err_;
};

struct ConsoleServices {
    FileSystem& files;
    Registry& registry;
    Launcher& launcher;
    std::ostream& out;      // progress
    std::ostream& err;      // the window's messages and the reasons of a failure
    std::string program;    // the name the error lines start with
    std::string exeFolder;  // where template files may lie
    CodePage codePage;
    std::function<std::string()> defaultNsiTemplate;
    // The system's words for the file call that failed last.
    std::function<std::string()> systemError;
    std::function<std::string()> defaultNetNsiTemplate;  // the registry-free one
    // The code page's text as Unicode: the .NET add-in's manifest, project files.
    AnsiText ansi;
    const CaseRules& caseRules;  // how the DLL's path is compared with the servers
    unsigned long timeoutSeconds = kDefaultTimeoutSeconds;  // named when a tool is ended
    // Embeds the registry's class in the DLL (--make-registry-free).
    std::function<RegistryFreeOutcome(const RegistryFreeRequest&)> makeRegistryFree = nullptr;
    // Writes the Windows Installer package (--msi).
    MsiWriter* msiWriter = nullptr;
    // Where this machine's own DLLs lie, for the add-in's file list.
    MachineFiles machineFiles{};
};

// Runs the steps the options ask for and returns the exit code.
int runConsole(const ConsoleOptions& options, ConsoleServices& services);

// Message text as a console shows it: CR LF and lone CR become LF.
std::string plainLines(const std::string& text);

}  // namespace vantrel
