// The files an add-in DLL needs beside it, worked out from the DLL itself:
// the DLLs it imports, the assemblies it references, their satellite
// assemblies and .config files, a .NET build's deps and runtimeconfig files
// and the assets the deps file names, each followed through the files found
// in the DLL's folder; then what the developer's Include and Exclude
// patterns add and take away. Each file comes with the reason it ships,
// each reference left to the target machine with the reason it is, and each
// that nothing provides is named as missing. Everything is read through the
// file system seam, and nothing leaves the DLL's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seams/FileSystem.h"

namespace vantrel {

enum class ShipReason {
    TheAddin,       // the DLL itself
    Imported,       // in an import table
    DelayImported,  // in a delay-import table
    Referenced,     // an AssemblyRef row
    Satellite,      // <culture>\<name>.resources.dll of a shipped assembly
    Config,         // <name>.dll.config of a shipped assembly
    DepsFile,       // <name>.deps.json
    RuntimeConfig,  // <name>.runtimeconfig.json
    DepsAsset,      // named by the deps file
    Included,       // matched by an Include pattern
};

struct ShippedFile {
    std::string relative;  // inside the DLL's folder, with backslashes: "de\\Gizmo.resources.dll"
    std::string path;      // the full path
    std::uint64_t size = 0;
    ShipReason reason = ShipReason::TheAddin;
    std::string neededBy;  // the shipped file (or the pattern) that brought it
    std::string what;      // the reference: "Newtonsoft.Json 13.0.0.0", a culture, a library
};

enum class LeftOutReason {
    Windows,    // a DLL of Windows
    ApiSet,     // an API set (api-ms-*, ext-ms-*) that Windows resolves
    CRuntime,   // the C/C++ runtime that Inventor installs
    DotNet,     // an assembly of the .NET runtime or framework
    Inventor,   // one of Inventor's own assemblies
    OnTarget,   // the project says the target machine has it
    Excluded,   // matched by an Exclude pattern
};

struct LeftOutFile {
    std::string name;  // the reference as written, or a file's relative path
    LeftOutReason reason = LeftOutReason::Windows;
    std::string neededBy;  // the file that names it, or the pattern
};

struct MissingFile {
    std::string name;      // "Newtonsoft.Json 13.0.0.0", "helper.dll", an asset's path
    std::string neededBy;  // the file that needs it
};

struct AddinFileList {
    std::string folder;  // the DLL's folder, ending in its separator
    std::vector<ShippedFile> shipped;  // the DLL first
    std::vector<LeftOutFile> leftOut;
    std::vector<MissingFile> missing;
    // What could not be read or was refused, each a whole sentence.
    std::vector<std::string> notices;
    std::uint64_t totalSize = 0;
};

struct FileListOptions {
    // Patterns relative to the DLL's folder: * and ? within a name, ** for
    // any number of folders; either slash separates.
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    // Assembly or DLL names that the target machine has: not missing.
    std::vector<std::string> onTarget;
    // Inventor's Bin folder on this machine (empty: none): the assemblies
    // and DLLs there are Inventor's. Without it, kInventorAssemblies.
    std::string inventorBin;
    // The system folder on this machine (empty: none): a DLL there is the
    // system's, besides the names Windows always has.
    std::string systemFolder;
};

// The assemblies Inventor installs in its Bin folder that add-ins reference,
// for a machine without Inventor.
extern const char* const kInventorAssemblies[];

// Splits "a;b; c" into its patterns or names, blanks around each dropped.
std::vector<std::string> splitList(const std::string& value);

AddinFileList addinFiles(FileSystem& files, const std::string& dllPath,
                         const FileListOptions& options);

// The words for each file, reason and notice (whole sentences, filled by the
// narrators' helpers below).
inline constexpr const char* kReasonTheAddin = "{file}: the add-in.";
inline constexpr const char* kReasonImported = "{file}: imported by {by}.";
inline constexpr const char* kReasonDelayImported = "{file}: delay-loaded by {by}.";
inline constexpr const char* kReasonReferenced = "{file}: {what}, referenced by {by}.";
inline constexpr const char* kReasonSatellite = "{file}: the {what} resources of {by}.";
inline constexpr const char* kReasonConfig = "{file}: the settings of {by}.";
inline constexpr const char* kReasonDepsFile = "{file}: the .NET dependencies of {by}.";
inline constexpr const char* kReasonRuntimeConfig = "{file}: the .NET runtime settings of {by}.";
inline constexpr const char* kReasonDepsAsset = "{file}: {what}, named by {by}.";
inline constexpr const char* kReasonIncluded = "{file}: included by the pattern {by}.";

inline constexpr const char* kLeftWindows = "{name} (needed by {by}) is part of Windows.";
inline constexpr const char* kLeftApiSet = "{name} (needed by {by}) is an API set that Windows resolves.";
inline constexpr const char* kLeftCRuntime =
    "{name} (needed by {by}) is the C/C++ runtime, which Inventor installs.";
inline constexpr const char* kLeftDotNet = "{name} (needed by {by}) is part of .NET.";
inline constexpr const char* kLeftInventor = "{name} (needed by {by}) is Inventor's own.";
inline constexpr const char* kLeftOnTarget =
    "{name} (needed by {by}) is on the target machine, as the project says.";
inline constexpr const char* kLeftExcluded = "{name} is left out by the pattern {by}.";

inline constexpr const char* kMissingFile = "{name}, referenced by {by}, is not beside it.";

inline constexpr const char* kNoticeUnreadable = "{file} cannot be read: {reason}.";
inline constexpr const char* kNoticeDamaged = "{file} is damaged ({damage}); what it needs is not known.";
inline constexpr const char* kNoticeBadJson = "{file} cannot be read: {problem}.";
inline constexpr const char* kNoticeAssetRefused =
    "{file} names {asset}, which lies outside the add-in's folder: it is not shipped.";
inline constexpr const char* kNoticePatternLeaves =
    "The pattern {pattern} leaves the add-in's folder: it is ignored.";
inline constexpr const char* kNoticePatternNothing = "The pattern {pattern} matches no file.";
inline constexpr const char* kNoticeAddinNotExcluded =
    "The pattern {pattern} matches the add-in DLL itself, which always ships.";

std::string shippedSentence(const ShippedFile& file);
std::string leftOutSentence(const LeftOutFile& file);
std::string missingSentence(const MissingFile& file);

// The size in words: "12 files, 3.4 MB".
std::string fileListSummary(const AddinFileList& list);
inline constexpr const char* kSummaryOne = "1 file, {size}";
inline constexpr const char* kSummaryMany = "{count} files, {size}";

}  // namespace vantrel
