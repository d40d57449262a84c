// Will it load? An add-in checked against the Inventor releases it targets,
// as Inventor finds and loads it: the .addin file, the folder it lies in, its
// DLL (found, its machine, its class, its .NET runtime, blocked or not), the
// other add-ins of the same release, and registry-based add-ins.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "loadcheck/AddinFile.h"
#include "loadcheck/Releases.h"
#include "seams/FileSystem.h"
#include "seams/Platform.h"
#include "seams/Registry.h"

namespace vantrel {

enum class Verdict {
    Loads,
    WillNotLoad,
    Overridden,     // a per-user .addin of the same file name is read instead
    NotForRelease,  // its version tags leave the release out: Inventor passes it by
    NotChecked,     // something the check cannot open (a name outside the code page)
};

struct ReleaseVerdict {
    InventorRelease release;
    Verdict verdict = Verdict::Loads;
    std::vector<Finding> reasons;  // why it will not load
    std::vector<Finding> notes;    // what a user should know either way
};

struct CheckedAddin {
    std::string file;  // the .addin, or the class key of a registry-based add-in
    std::string name;  // DisplayName, or the class's name
    std::string classId;
    bool registryBased = false;
    std::vector<ReleaseVerdict> releases;
    // Set when the file is not judged: another product's ("not-inventor"),
    // too large to read ("too-large"), a name outside the code page ("unnameable").
    std::optional<Finding> aside;
    // Why it loads nowhere, when there is no release to check it for.
    std::vector<Finding> problems;
};

// Inventor's add-in category, which a registry-based add-in's class implements.
inline constexpr const char* kInventorAddinCategory = "{39AD2B5C-7A29-11D6-8E0A-0010B541CAA8}";
inline constexpr const char* kLoadRegisterBasedAddins = "LoadRegisterBasedAddins";

class LoadChecker {
public:
    // releases: the ones to check. 64-bit Windows decides how a .NET
    // assembly built for any CPU runs.
    LoadChecker(FileSystem& files, Registry& registry, MachineFolders machine,
                std::vector<InventorRelease> releases);
    ~LoadChecker();

    // Every .addin in every folder of every release to check, and every
    // registered class of Inventor's add-in category.
    std::vector<CheckedAddin> checkMachine();

    // One .addin file, wherever it lies; `text` instead of the file's bytes
    // when given (an .addin not written yet). Releases: the ones given, else
    // those the file's tags allow.
    CheckedAddin checkAddin(const std::string& path, const std::string* text = nullptr);

    // Every .addin in the folder and below it.
    std::vector<CheckedAddin> checkFolder(const std::string& folder);

    // The .addin files of a folder and its sub-folders, sorted by name in each.
    std::vector<std::string> addinFilesBelow(const std::string& folder);

    // The releases that the tags of an .addin allow, among the known ones.
    static std::vector<InventorRelease> releasesAllowed(const AddinFile& file);

    const std::vector<InventorRelease>& releases() const { return releases_; }

private:
    struct DllFacts;
    struct Candidate;

    const AddinRead& parsed(const std::string& path, const std::string* text);
    const DllFacts& dll(const std::string& path);
    std::optional<Bits> inventorMachine(const InventorRelease& release);
    std::optional<int> zoneOf(const std::string& path);
    // The checks that hold for one .addin in one release, the other add-ins aside.
    ReleaseVerdict checkOne(const std::string& path, const AddinRead& read,
                            const InventorRelease& release, bool ownFolder);
    // Its Assembly: found, readable, whole, then the rules below.
    void checkAssembly(ReleaseVerdict& verdict, const std::string& path, const AddinFile& file,
                       const InventorRelease& release);
    void checkMachine(ReleaseVerdict& verdict, const InventorRelease& release, Bits addinMachine,
                      const std::string& dllPath);
    void checkClass(ReleaseVerdict& verdict, const std::string& classId, const DllFacts& facts,
                    Bits addinMachine, const std::string& dllPath);
    void checkRuntime(ReleaseVerdict& verdict, const InventorRelease& release,
                      const DllFacts& facts, const std::string& dllPath);
    // The add-ins one release reads, with per-user overrides applied.
    const std::vector<Candidate>& candidates(const InventorRelease& release);
    std::vector<CheckedAddin> registryAddins();
    // Why a file is not judged at all, if it is not.
    std::optional<Finding> asideOf(const std::string& path, const AddinRead& read);

    FileSystem& files_;
    Registry& registry_;
    MachineFolders machine_;
    std::vector<InventorRelease> releases_;
    std::map<std::string, std::unique_ptr<AddinRead>> addins_;
    std::map<std::string, std::unique_ptr<DllFacts>> dlls_;
    std::map<int, std::optional<Bits>> inventorMachines_;
    std::map<int, std::unique_ptr<std::vector<Candidate>>> candidates_;  // by release year
    // The shared folders serve every release: each is walked once.
    std::map<std::string, std::vector<std::string>> walked_;
    std::map<std::string, std::optional<int>> zones_;
    // What the walks listed, by lower-case path: files with their lengths, and the folders.
    std::map<std::string, std::uint64_t> listed_;
    std::set<std::string> listedFolders_;
    std::map<std::string, std::optional<std::uint64_t>> lengths_;  // asked of the disk
    std::map<std::string, bool> streamsByRoot_;  // by volumeRoot: whether files there have streams
    std::map<std::string, int>
        asked_;  // by folder: how often the disk was asked about a file in it
    std::map<std::string, bool> registered_;  // by view and lower-case ClassId
    std::set<std::string> walkedIdentities_;  // every folder walked, by its file identity
    std::set<std::string> unnameableFolders_;  // lower-case paths the walk could not name
    bool exists(const std::string& path);
    // Whether the class is registered in the view of a DLL of that machine.
    bool registered(const std::string& classId, Bits machine);
    // A folder's listing kept: its files with their lengths, and the folder as listed.
    void remember(const std::string& folder, const std::vector<FolderEntry>& entries);
    // The length of a file, false when there is none; from a walk's listing when it has one.
    bool lengthOf(const std::string& path, std::uint64_t& length);
};

// The builds of one add-in (one ClassId, several .addin files) told
// together: which of them each release loads, and a release none is for.
void tellBuildsTogether(std::vector<CheckedAddin>& addins);

// The releases installed here: HKLM\SOFTWARE\Autodesk\Inventor\RegistryVersion<NN>.0
// with an InstallLocation, except Inventor LT, which loads no add-ins.
std::vector<InventorRelease> installedReleases(Registry& registry);

// After a build: why the .addin at addinPath will not load in the releases
// installed here (else in those its tags allow), in words for a message box;
// empty when it loads in each.
std::string loadProblems(FileSystem& files, Registry& registry, const MachineFolders& machine,
                         const std::string& addinPath);

inline constexpr const char* kMsgWillNotLoad =
    "Inventor will not load this add-in as it is:\r\n{addin}\r\n{reasons}\r\n\r\n"
    "vantrelc --check with the .addin's path says more.";

}  // namespace vantrel
