// Inventor's releases as an add-in meets them: the internal version number,
// the .NET runtime each runs, and the folders each reads .addin files from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loadcheck/VersionTags.h"
#include "project/AddinBuilds.h"
#include "dllreader/NetMetadata.h"

namespace vantrel {

// The releases this program knows about: from the first that searches
// sub-folders of its add-in folders to the latest announced.
inline constexpr int kFirstKnownRelease = 2013;
inline constexpr int kLatestKnownRelease = kLastReleaseYear;

struct InventorRelease {
    int year = 0;
    unsigned update = 0;          // 2025.5 is update 5; 0 when not known
    std::string installLocation;  // empty when not installed here
    bool installed() const { return !installLocation.empty(); }
};

// Inventor's internal major version: the year - 1996 (2025 is 29).
inline unsigned majorOfYear(int year) { return static_cast<unsigned>(year - 1996); }
inline int yearOfMajor(unsigned major) { return static_cast<int>(major) + 1996; }
ReleaseVersion releaseVersion(const InventorRelease& release);
// "Inventor 2025", or "Inventor 2025.5" with a known update.
std::string releaseName(const InventorRelease& release);

enum class Runtime { NetFramework, Net8, Net10 };
// .NET Framework up to 2024, .NET 8 from 2025, .NET 10 from 2027 and from
// the 2026.4 and 2025.5 updates.
Runtime releaseRuntime(const InventorRelease& release);
const char* runtimeName(Runtime runtime);
// The .NET major version a runtime runs, and the one an assembly targets
// (8 for a .NET assembly that does not say); 0 for the .NET Framework.
unsigned runtimeNetVersion(Runtime runtime);
unsigned targetedNetVersion(const NetAssemblyFacts& net);
// Whether a release can load an assembly of that target: not a newer .NET.
inline bool releaseLoadsTarget(const InventorRelease& release, unsigned targeted) {
    return targeted <= runtimeNetVersion(releaseRuntime(release));
}

// From 2018 on every release ships as a 64-bit program only (its system
// requirements list 64-bit Windows alone; 2017 was the last with a 32-bit
// edition): a release not installed here is judged so. Earlier ones could
// be either, so their bitness stays unknown rather than guessed.
inline constexpr int kFirst64BitOnlyRelease = 2018;
// The first release that reads an .addin's UseInventorAssemblyContext.
inline constexpr int kFirstAssemblyContextRelease = kFirstAssemblyContextYear;
// The update of a release that first runs the .NET major version `net`
// (2025.5 and 2026.4 run .NET 10); nullopt when no update of it does.
std::optional<unsigned> firstUpdateRunning(int year, unsigned net);

// From 2022 registry-based add-ins are listed only with the user's
// LoadRegisterBasedAddins preference.
inline bool hidesRegistryAddins(int year) { return year >= 2022; }

// A "RegistryVersion29.0" key's release year; nullopt for other names.
std::optional<int> yearOfRegistryKey(const std::string& keyName);
// "Software\Autodesk\Inventor\RegistryVersion29.0".
std::string registryKeyOfYear(int year);

// "2025" or "2025.5"; nullopt for anything else, or a year outside the known range.
std::optional<InventorRelease> parseReleaseArgument(const std::string& text);

// The machine's folders that the add-in folders are made from.
struct MachineFolders {
    std::string allUsersProfile;  // %ALLUSERSPROFILE%
    std::string programData;      // %PROGRAMDATA%
    std::string appData;          // %APPDATA%
    std::string programFiles;     // %PROGRAMFILES%
};

// This machine's folders, from its environment and shell (Windows only).
MachineFolders thisMachineFolders();

enum class FolderScope { AllUsers, OneUser };

struct AddinFolder {
    std::string path;
    FolderScope scope = FolderScope::AllUsers;
    int year = 0;  // the one release it serves; 0 for every release
};

// The folders one release reads .addin files from (each with its
// sub-folders), in the order they are walked: the user's before all users'.
std::vector<AddinFolder> releaseFolders(const MachineFolders& machine,
                                        const InventorRelease& release);

// The folder of a known release (where `releases` says it is installed) or
// the shared one that path lies in, letter case ignored; nullopt for none.
std::optional<AddinFolder> folderOfPath(const MachineFolders& machine,
                                        const std::vector<InventorRelease>& releases,
                                        const std::string& path);

// Whether the folder is one the release reads.
bool folderServes(const AddinFolder& folder, const MachineFolders& machine,
                  const InventorRelease& release);

// Whether public sources disagree that the release reads the folder: the
// all-users "Inventor 2024\Addins", which releases up to 2023 read and 2024's
// documentation no longer names (others report 2024 still reading it).
bool disputedFolder(const AddinFolder& folder, const MachineFolders& machine,
                    const InventorRelease& release);

// Joins a folder and a name with a backslash (one, whatever the folder ends in).
std::string joinFolder(const std::string& folder, const std::string& name);
// The folder of a path: up to its last separator; empty without one.
std::string folderOf(const std::string& path);

}  // namespace vantrel
