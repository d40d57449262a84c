// The add-in project record: every value that describes one add-in and its
// installer, the names derived from the DLL path, and the build check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dllreader/AddinDeclaration.h"
#include "dllreader/Bitness.h"
#include "seams/FileSystem.h"

namespace vantrel {

// The install folder the window starts with; building is refused until the
// user has changed it.
inline constexpr const char* kDefaultInstallDir = "C:\\Program Files\\Autodesk\\Macros\\MyAddin";

inline constexpr const char* kMsgInstallDirDefault =
    "The install directory needs to be something other than:";
inline constexpr const char* kMsgMissingInputs = "Missing inputs, please fill in all values";
// Inventor's versions are its release year minus 1996 (2025 is 29).
inline constexpr const char* kMsgVersionIsYear =
    "The Inventor version \"{version}\" is a release year. Inventor numbers its versions as the "
    "year minus 1996, so an add-in marked with a year would never load.\r\nUse {number} instead.";
inline constexpr const char* kMsgVersionNotWhole =
    "The Inventor version \"{version}\" is no version that Inventor's tags can hold after "
    "\"greater than\" (such as 27 for Inventor 2024 and later): Inventor would not read the "
    "tags made from it.\r\nChoose the releases by year instead, such as 2024-.";
inline constexpr const char* kMsgNetCoreVersion =
    "This add-in targets .NET 8, which Inventor loads from Inventor 2025 (version 29) on, but its "
    "Inventor version is {version}.\r\nUse 28 or higher.";

// A further build of the add-in as given (project/AddinBuilds.h): the
// releases it serves ("2025-") and its DLL.
struct FurtherBuild {
    std::string releases;
    std::string dllPath;
};
bool operator==(const FurtherBuild& a, const FurtherBuild& b);

// Every value of one add-in and its installer. What each is called and how
// it is checked and remembered is in its row of addinFields()
// (project/AddinFields.h); the facts read from the DLL at the end are not
// values anyone types.
struct AddinProject {
    std::string dllPath = "MyAddin.dll";
    std::string className;
    std::string clsid;
    std::string serverPath;
    std::string menuName;
    std::string description;
    // The Inventor releases the add-in (the DLL of step 1) serves, by year:
    // the first, and the last or empty for every later one. 2002 (version
    // 6) on is what an older project's "greater than 5" meant.
    std::string firstRelease = "2002";
    std::string lastRelease;
    // An older project's "greater than" number that no year stands for
    // ("5.3.2"); empty otherwise, and then the years above count.
    std::string minInventorVersion;
    bool r6Category = true;
    std::string installDir = kDefaultInstallDir;
    std::string productName;
    std::string productVersion = "1.0.0";
    std::string readmePath;
    std::string licensePath;
    std::string installerName;
    std::string uninstallerName;
    std::string regFilePath;
    std::string unregFilePath;
    // The command that signs each file the installer build writes, with %1
    // for the file; empty builds unsigned installers.
    std::string signCommand;
    // A registered native DLL gets the registry's class embedded as its
    // manifest at Build Script, and is registry-free from then on.
    bool makeRegistryFree = false;
    // The Windows Installer package: its publisher in Programs and Features
    // (empty: the product name) and the add-in's UpgradeCode (empty: the
    // one that follows from its CLSID), kept so that every version
    // replaces the one before it.
    std::string publisher;
    std::string upgradeCode;
    // The version of the last package built, which the next one must be able
    // to replace; empty before the first.
    std::string msiVersion;
    // Further builds of the same add-in, each for releases of its own.
    std::vector<FurtherBuild> furtherBuilds;
    // The add-in's files beyond those its DLLs name (addinfiles/): patterns
    // relative to the DLL's folder, separated by ';', of files to add and to
    // leave out, and the names of assemblies and DLLs the target machine has.
    std::string includeFiles;
    std::string excludeFiles;
    std::string targetHas;
    // UseInventorAssemblyContext for the builds limited to 2027 and later:
    // "1" Inventor's load context, "0" the add-in's own, "" not written.
    std::string assemblyContext;

    // Derived from dllPath by deriveNames only.
    std::string dllFolder;    // ends in a backslash, or empty
    std::string dllBaseName;  // file name without its extension
    // The DLL's machine, read from the file when the DLL is chosen: it
    // decides the registry view, the tools and the installer it gets.
    Bits dllBits = Bits::Unknown;
    // Whether the DLL is a .NET assembly (registered by RegAsm, not regsvr32).
    bool dllIsDotNet = false;
    // What makes the DLL a damaged image (PeImage::damage); empty when sound.
    std::string dllDamage;
    // The class the DLL declares itself, read when the DLL is chosen.
    AddinDeclaration declaration;
    // The class in use is the one the DLL declares: Inventor loads the add-in
    // through its .addin manifest, unregistered. Set by the pick.
    bool registryFree = false;
};

struct SplitPath {
    std::string folder;  // every component but the last, each followed by '\'
    std::string file;    // the last component
};

SplitPath splitPath(const std::string& path);

// Runs the name derivation for the project's current dllPath: sets
// dllFolder and dllBaseName and overwrites the four derived file names.
// An empty dllPath changes nothing.
void deriveNames(AddinProject& project);

// The files a build writes beside the DLL, each named in this one place.
// "<DLL base name>.nsi", the installer script, and its path.
std::string installerScriptName(const AddinProject& project);
std::string installerScriptPath(const AddinProject& project);
// The installer that makensis builds beside the script.
std::string installerPath(const AddinProject& project);
// makensis's log: the installer's name with ".log" for its extension
// ("InstWidget.exe" gives "InstWidget.log"), and its path.
std::string compilerLogName(const std::string& installerName);
std::string compilerLogPath(const AddinProject& project);
// "<DLL base name>.msi" beside the DLL: the Windows Installer package.
std::string msiPackagePath(const AddinProject& project);
// "Autodesk.<DLL base name>.Inventor.addin", the name Inventor looks for,
// and its path.
std::string addinManifestName(const AddinProject& project);
std::string addinManifestPath(const AddinProject& project);

// Reads the chosen DLL once: its machine, whether it is .NET, and the class it
// declares. A DLL that cannot be read is of unknown bitness and declares nothing.
void readDllFacts(AddinProject& project, FileSystem& files, Bits windows);

// Inventor loads the add-in through an .addin manifest, with no registration:
// every .NET add-in, and a native one whose embedded manifest names the class.
bool loadsUnregistered(const AddinProject& project);

// What the build check's messages call each checked value: the window's
// captions, or the console's options (or where a project file gave it).
struct FieldNames {
    struct Name {
        std::string AddinProject::*member;
        const char* name;
    };
    std::vector<Name> names;  // in the order of addinFields()
    // Whether "Missing inputs" goes on to name the empty values.
    bool listMissing = false;

    const char* nameOf(std::string AddinProject::*member) const;
};
const FieldNames& windowFieldNames();

// The build check: no value means approval, otherwise the message to show.
// A damaged DLL is refused first. After the default-folder and missing-value
// rules, every value must be one the files can hold as typed: first lostText,
// a front end's finding that the code page lost a character (which the record
// holds as '?'), then valueCheck. With ClassFields::Pending the class is still
// to be looked up: its empty fields are not missing.
enum class ClassFields { Required, Pending };
std::optional<std::string> buildCheck(const AddinProject& project,
                                      const FieldNames& names = windowFieldNames(),
                                      ClassFields classFields = ClassFields::Required,
                                      const std::optional<std::string>& lostText = std::nullopt);
// Refuses values that the registration file, the manifest, the installer
// script or the installer cannot hold as typed, naming the field.
std::optional<std::string> valueCheck(const AddinProject& project,
                                      const FieldNames& names = windowFieldNames());

// "Missing inputs", then the empty values by name.
inline constexpr const char* kMsgMissingNamed = "{missingInputs}\r\nMissing: {names}";
// A value's refusal, naming the field (or where the value came from).
inline constexpr const char* kMsgValueRefused = "{field}: {problem}";
inline constexpr const char* kMsgLineBreak =
    "a line break cannot be written into the registration file, the manifest or the "
    "installer script.";
inline constexpr const char* kMsgControlCharacter =
    "a control character cannot be written into the registration file, the manifest or the "
    "installer script (character {code}).";
inline constexpr const char* kMsgLongerThanKey =
    "longer than {limit} characters: it names a registry key, which takes no more.";
inline constexpr const char* kMsgLongerThanString =
    "longer than {limit} characters: an installer's text holds no more.";
inline constexpr const char* kMsgAssemblyContext =
    "must be 1 (Inventor's load context) or 0 (the add-in's own), or empty";
inline constexpr const char* kMsgBackslashInName =
    "a backslash cannot stand in the add-in's name: it names the add-in's key in Programs and "
    "Features.";
inline constexpr const char* kMsgDollarInDll =
    "the DLL's file name holds a $, which the installer script cannot copy: rename the DLL.";
inline constexpr const char* kMsgNotAFileName =
    "a file name alone is wanted, without a folder, a drive, a double quote or any of * ? < > |.";
// A DLL the build refuses whatever its values.
inline constexpr const char* kMsgDamagedDll =
    "{dll} is not an add-in: the file is damaged ({damage}).";
std::string damagedDllMessage(const AddinProject& project);
// Told by the front ends, which see the text before the code page does.
inline constexpr const char* kMsgOutsideCodePage =
    "it holds characters that the Windows code page cannot hold; they would be written as \"?\".";
// The limits those messages state.
inline constexpr std::size_t kKeyNameLimit = 255;
inline constexpr std::size_t kInstallerStringLimit = 1023;

}  // namespace vantrel
