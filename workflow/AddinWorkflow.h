// The steps from a picked DLL to its installer, taken the same way by the
// window and the console. Each step returns what happened and shows
// nothing; where a step has a question, the front end's answer is handed
// in as a choice (the window asks the user, the console answers from its
// options), and what it wants said between two writes is handed in too.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "external/InstallerBuild.h"
#include "external/MsiBuild.h"
#include "external/RegistryFree.h"
#include "generators/AddinManifestWriter.h"
#include "generators/CodePage.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "project/AddinProject.h"
#include "project/BuildFiles.h"
#include "registry/CaseFold.h"
#include "seams/AnsiText.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/Registry.h"

namespace vantrel {

// What the steps work with, whichever front end drives them.
struct WorkflowTools {
    FileSystem& files;
    Registry& registry;
    Launcher& launcher;
    const CaseRules& caseRules;                   // how paths are compared
    std::string exeFolder;                        // where the template files may lie
    CodePage codePage;                            // the registration file's text
    AnsiToUtf8 toUtf8;                            // the manifest's text
    std::function<std::string()> nsiTemplate;     // the built-in installer script
    std::function<std::string()> netNsiTemplate;  // the registry-free one
    // Embeds the registry's class in the DLL; none: the DLL is never changed.
    std::function<RegistryFreeOutcome(const RegistryFreeRequest&)> makeRegistryFree = nullptr;
    // Writes the Windows Installer package; createMsi needs it.
    MsiWriter* msiWriter = nullptr;
};

// Where a value of the record came from, as a refusal of its file names it.
using ValueSource = std::function<BuildFileSource(std::string AddinProject::*)>;

// What a build is checked for before anything is written, in the front
// end's words for the values.
struct BuildCheckRequest {
    enum class Values {
        Whole,         // every value, the class's included
        ClassPending,  // the class is still to be looked up: its fields may be empty
        AsTyped,       // only whether the files can hold what was typed
        None,
    };
    explicit BuildCheckRequest(const FieldNames& words, Values rule = Values::Whole)
        : names(words), values(rule) {}

    const FieldNames& names;
    Values values = Values::Whole;
    std::optional<std::string> lostText;  // a character the code page lost, as the front end saw it
    bool builds = true;                   // each further build's class and runtime
    bool files = true;                    // no output on an input or on another output
    // The Windows Installer package's values too (its version, UpgradeCode
    // and the files it installs), and, once the class is known, whether the
    // add-in is registry-free; madeRegistryFree: the run makes it so first.
    bool msi = false;
    bool madeRegistryFree = false;
    std::string projectFile;              // read, and written back when projectFileWritten
    bool projectFileWritten = true;
    ValueSource sourceOf = nullptr;
};

// Why a build does not start. Values and Builds carry the check's sentence,
// Files what cannot be done and why.
struct BuildRefusal {
    enum class Kind { Values, Builds, Files };
    Kind kind;
    std::string message;
    BuildFileProblem files;
};

// Build Script's question and what is said between its two registration files.
struct BuildScriptChoices {
    // Once the registration file is written, before the merge is offered.
    std::function<void(const RegFilesOutcome& soFar)> afterRegFile = nullptr;
    // Whether the registration file goes into the registry; never asked for
    // an add-in Inventor loads from its manifest, whose keys would have no server.
    std::function<bool()> merge = nullptr;
    // Whether the step waits for regedit to end (the console needs its exit code).
    bool waitForMerge = false;
    // Said when regedit could not be started, before anything else is written.
    std::function<void(const ProgramRun&)> mergeNotStarted = nullptr;
};

// How Build Script ended, file by file.
struct BuildScriptOutcome {
    RegFilesOutcome regFiles;
    bool mergeOffered = false;            // false for a registry-free add-in
    std::optional<ProgramRun> merge;      // regedit, when the merge was chosen
    ManifestOutcome manifest;             // not needed for a registered add-in
    std::vector<ManifestOutcome> builds;  // each further build's, once the first is written

    bool regFilesWritten() const;
    bool manifestsFine() const;  // written or not needed, each of them
};

class AddinWorkflow {
public:
    explicit AddinWorkflow(WorkflowTools tools);

    // The DLL is picked: its path, the names made from it and what the DLL
    // says of itself. Nothing of the last DLL's class stays, also when no
    // class is found for this one. An empty path changes nothing else.
    void pickDll(AddinProject& project, const std::string& dllPath) const;

    // Before Build Script, Create Installer and Create MSI write anything.
    std::optional<BuildRefusal> check(const AddinProject& project,
                                      const BuildCheckRequest& request) const;

    // The registry's class embedded in the DLL, once every value has passed
    // the check; the record then holds what a new pick of the DLL would find.
    // None when nothing here may change a DLL. acceptSignCommand is asked
    // before the record's sign command signs a signed DLL again; false
    // leaves the DLL as it is.
    std::optional<RegistryFreeOutcome> makeRegistryFree(
        AddinProject& project, const std::function<bool()>& acceptSignCommand = nullptr) const;

    // The registration files, then the .addin manifest of an add-in Inventor
    // loads unregistered and each further build's beside its DLL.
    BuildScriptOutcome buildScript(const AddinProject& project, const BuildScriptChoices& choices);

    // The script, then the compile or the editor, as the context's choices say.
    InstallerBuildOutcome createInstaller(const AddinProject& project,
                                          InstallerBuildContext& context);
    // The context Create Installer needs, with the front end's shell and prompt.
    InstallerBuildContext installerContext(Shell& shell, Prompt& prompt);

    // The Windows Installer package beside the DLL; the names are the front
    // end's for the version and the upgrade code.
    MsiBuildOutcome createMsi(const AddinProject& project,
                              const std::string& versionName = "Product Version",
                              const std::string& upgradeCodeName = "UpgradeCode") const;

private:
    WorkflowTools tools_;
    RegFileWriter regWriter_;
    AddinManifestWriter manifestWriter_;
    NsiScriptWriter scriptWriter_;
};

}  // namespace vantrel
