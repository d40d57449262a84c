// A Windows Installer package for a registry-free add-in, described as data:
// the database's tables and rows, its summary information and the files of
// its cabinet. Writing it is the system's job (MsiWriter_win.cpp); what it
// holds is decided here, where it can be tested on any machine.
//
// The package installs its files into the add-in's own folder inside a
// folder Inventor scans: %ALLUSERSPROFILE%\Autodesk\Inventor Addins\<name>
// per machine (ALLUSERS=1, the default) and
// %APPDATA%\Autodesk\ApplicationPlugins\<name> per user (ALLUSERS=""), as
// the registry-free NSIS installer does. Each version has its own
// ProductCode and every version of the add-in one UpgradeCode, so a newer
// package removes the older installation first (a major upgrade).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// One file the package installs. Several builds of one add-in each go into
// a subfolder of their own, with their own .addin beside them.
struct MsiFile {
    std::string source;  // read when the package is built
    std::string
        subfolder;     // below the add-in's folder, components joined by '\'; empty: the folder
    std::string name;  // the file's name there
    std::uint64_t size = 0;
};

struct MsiPackageInput {
    std::string productName;
    std::string productVersion;  // msiVersionProblem finds nothing wrong with it
    std::string manufacturer;
    std::string description;  // Programs and Features' comment; may be empty
    std::string upgradeCode;  // the add-in's, kept in its project file
    std::string packageCode;  // new for every package built
    std::string addinFolder;  // the add-in's own folder's name
    std::vector<MsiFile> files;
    int codePage = 1252;  // the code page of the database's text
};

enum class MsiColumnType { Text, Short, Long };

struct MsiColumn {
    const char* name;
    MsiColumnType type;
    int width;  // Text: the longest value; 0 for text of any length
    bool nullable;
    bool key;
    bool localizable;
};

struct MsiTable {
    std::string name;
    std::vector<MsiColumn> columns;
    // One string per column; an empty one stands for no value (NULL).
    std::vector<std::vector<std::string>> rows;
};

struct MsiSummary {
    int codePage = 1252;
    std::string title;
    std::string subject;
    std::string author;
    std::string keywords;
    std::string comments;
    std::string platforms;  // "Intel;1033": the Template property
    std::string packageCode;
    std::string creatingApplication;
    int schema = 200;     // the Windows Installer version it needs, times 100
    int sourceFlags = 2;  // compressed files, long file names
    int security = 2;     // opened read-only unless told otherwise
};

struct MsiCabinetFile {
    std::string key;  // its name in the cabinet: the File table's key
    std::string source;
};

struct MsiPackage {
    std::vector<MsiTable> tables;
    MsiSummary summary;
    std::string productCode;
    // The cabinet, stored in the package as the stream of this name, holds
    // the files in this order (the File table's Sequence).
    std::string cabinetName;
    std::vector<MsiCabinetFile> cabinet;

    const MsiTable* table(const std::string& name) const;
    // The value of a Property row; empty when there is none.
    std::string property(const std::string& name) const;
};

// The directory property the installation goes into, and the two places
// it is set to.
inline constexpr const char* kMsiAddinFolder = "ADDINFOLDER";
inline constexpr const char* kMsiMachineAddins = "[CommonAppDataFolder]Autodesk\\Inventor Addins\\";
inline constexpr const char* kMsiUserAddins = "[AppDataFolder]Autodesk\\ApplicationPlugins\\";

// The whole package; nullopt when the input's UpgradeCode is no GUID, or
// the one made of zeros.
std::optional<MsiPackage> msiPackage(const MsiPackageInput& input);

// The ProductCode of one version of the add-in: the same for every build of
// that version, another for every other version.
std::optional<std::string> msiProductCode(const std::string& upgradeCode,
                                          const std::string& productVersion);

// What makes a version unfit for Windows Installer, in words after the
// field's name; nullopt when it is fit. Windows Installer takes up to four
// numbers, the first two at most 255 and the third at most 65535.
std::optional<std::string> msiVersionProblem(const std::string& version);

// Why a package of `version` could not replace one of `last`, the version
// of the add-in's last package, in words after the field's name; nullopt
// when it can (or there was none). Windows Installer compares only the first
// three numbers, a missing one as 0: a version that differs from the last in
// the fourth number alone (1.1.0 to 1.1.0.2) is taken for the same one, and
// with its own ProductCode it is found as a newer version and refused.
std::optional<std::string> msiUpgradeProblem(const std::string& last, const std::string& version);

// Text for a column of Windows Installer's Formatted type that stands for
// itself: [ ] { } escaped as [\[] [\]] [\{] [\}], so that nothing in a
// name is read as a property, a file key or a group.
std::string msiFormattedLiteral(const std::string& text);

// True for the GUID made of zeros alone, which no package may carry.
bool isNullGuid(const std::string& guid);

// The 8.3 name Windows Installer wants beside a long one: the name itself
// when it is one, else BASE~N.EXT with N the first number that gives a
// name not in `taken` (compared in upper case); the result is added to it.
std::string msiShortName(const std::string& longName, std::vector<std::string>& taken);

// SQL for msi.dll: the table's creation, and an insert of one row whose
// values are given as parameters (one ? per column).
std::string msiCreateTableSql(const MsiTable& table);
std::string msiInsertSql(const MsiTable& table);

}  // namespace vantrel
