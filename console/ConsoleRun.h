// The console program's road: the same class matching, build check,
// generators and installer build as the window, with the window's
// questions answered from the command line and its messages printed.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/ConsoleOptions.h"
#include "external/MsiBuild.h"
#include "external/RegistryFree.h"
#include "generators/CodePage.h"
#include "seams/AnsiText.h"
#include "registry/CaseFold.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/LogViewer.h"
#include "seams/Prompt.h"
#include "seams/Registry.h"

namespace vantrel {

// What the console prints: progress on standard output (kOut), messages on
// standard error (kMsg), mostly around names and paths.
inline constexpr const char* kOutAnswerYes = "-> Yes";
inline constexpr const char* kOutAnswerNo = "-> No";
inline constexpr const char* kOutRegistered = "Registered ";
inline constexpr const char* kOutWith = " with ";
inline constexpr const char* kOutClass = "Class ";
inline constexpr const char* kOutServedBy = " served by ";
inline constexpr const char* kOutWrote = "Wrote ";
inline constexpr const char* kOutMerged = "Merged ";
inline constexpr const char* kOutBuilt = "Built ";
// Followed by "--sign" or the project file's path, ": " and the command.
inline constexpr const char* kOutSigningWith = "Signing with the command from ";
inline constexpr const char* kOutCompilerLog = " (makensis's log: ";
inline constexpr const char* kMsgCannotWrite = "cannot write ";
inline constexpr const char* kMsgCannotRead = "cannot read ";
inline constexpr const char* kOutRead = "Read ";
inline constexpr const char* kOutFromVersion = "From the DLL's version resource:";
inline constexpr const char* kMsgCannotMake = "cannot make ";
inline constexpr const char* kMsgTheCurrentFolder = " the current folder";
inline constexpr const char* kMsgNotThere = "it is not there";
inline constexpr const char* kMsgFailedWithExitCode = " failed with exit code ";
inline constexpr const char* kMsgNotStarted = " was not started";
inline constexpr const char* kMsgPermissionDeclined = ": administrator permission was declined";
inline constexpr const char* kMsgNoClassServes =
    "neither the registry nor the DLL's own declaration knows a class of ";
inline constexpr const char* kMsgRegisterHint = " (--register registers it)";
inline constexpr const char* kMsgNoMakensis =
    "makensis.exe was not found: NSIS is not recorded under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS";
inline constexpr const char* kMsgWroteNo = " wrote no ";
inline constexpr const char* kMsgTookLonger = " ran longer than ";
inline constexpr const char* kMsgSecondsAndWasEnded = " seconds and was ended (--timeout sets the limit)";
inline constexpr const char* kMsgInterrupted = " was ended: the console program was interrupted";
inline constexpr const char* kMsgItsLogIs = "; its log is ";
inline constexpr const char* kMsgMergeRegistryFree =
    "--merge: nothing merged: the add-in's class comes from the DLL itself, and Inventor loads "
    "it through its .addin manifest (the registration files are written all the same)";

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

// Prints makensis's log to the error stream.
class PrintedLog : public LogViewer {
public:
    explicit PrintedLog(std::ostream& err) : err_(err) {}
    void show(const std::string& title, const std::string& log, std::size_t firstErrorLine) override;

private:
    std::ostream& err_;
};

struct ConsoleServices {
    FileSystem& files;
    Registry& registry;
    Launcher& launcher;
    std::ostream& out;  // progress
    std::ostream& err;  // the window's messages and the reasons of a failure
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
};

// Runs the steps the options ask for and returns the exit code.
int runConsole(const ConsoleOptions& options, ConsoleServices& services);

// Message text as a console shows it: CR LF and lone CR become LF.
std::string plainLines(const std::string& text);

}  // namespace vantrel
