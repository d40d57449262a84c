// Create MSI: a Windows Installer package of a registry-free add-in beside
// its DLL (<DLL name>.msi). It installs what the registry-free NSIS
// installer installs, into the same folders, and is signed with the same
// sign command. The package is written under a temporary name, signed
// there and moved into place: the file is whole and signed, or not there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generators/MsiPackage.h"
#include "project/AddinProject.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"

namespace vantrel {

// The steps of a build, each named when it fails.
enum class MsiStep {
    Cabinet,    // the files packed with cabinet.dll
    Database,   // the database made with msi.dll
    Tables,     // a table created or filled (MsiOutcome::detail names it)
    Summary,    // the summary information stream
    Stream,     // the cabinet stored in the database
    Commit,     // the database written to its file
    ReadBack,   // the file opened again as Windows Installer opens it
    Sign,       // the sign command
    Signature,  // what the sign command left
    Replace,    // the package moved into place
};

struct MsiWriteResult {
    bool ok = true;
    MsiStep step = MsiStep::Cabinet;
    std::string detail;  // Tables: the table; ReadBack: what was wrong
    std::string reason;  // the system's words
};

// What writes and checks packages: msi.dll and cabinet.dll on Windows.
class MsiWriter {
public:
    virtual ~MsiWriter() = default;
    // A GUID never given before: the package code of each build.
    virtual std::string newGuid() = 0;
    // The package at `path` (made anew): its tables, summary information and
    // cabinet, then read back.
    virtual MsiWriteResult write(const MsiPackage& package, const std::string& path) = 0;
    // What is wrong with the signature of the package at path; empty when it
    // carries one that matches its bytes.
    virtual std::string signatureProblem(const std::string& path) = 0;
    // Moves `from` onto `to` in one step; the system's words when it cannot.
    virtual bool replace(const std::string& from, const std::string& to, std::string& reason) = 0;
    virtual void remove(const std::string& path) = 0;
    // The code page the project's text is in.
    virtual int codePage() = 0;
};

enum class MsiBuildEnd {
    Built,
    Refused,      // the add-in or its values cannot make a package (message)
    FileMissing,  // a file to install cannot be read (message)
    Failed,       // a step failed (message names it)
    SignFailed,   // the sign command failed (signRun)
};

struct MsiBuildOutcome {
    MsiBuildEnd end = MsiBuildEnd::Built;
    std::string message;      // for everything but Built: the whole sentence
    std::string path;         // the package
    ProgramRun signRun;       // when a sign command ran
    std::string upgradeCode;  // the one the package carries
};

// The UpgradeCode of the add-in: the project's, else one that follows from
// its CLSID, so that every build of the add-in has the same one even before
// a project file keeps it. Empty when neither is a GUID.
std::string msiUpgradeCode(const AddinProject& project);

// The files the registry-free installer installs, into the add-in's folder:
// the DLL, its .addin, the readme and the licence. Sizes are left 0.
std::vector<MsiFile> msiFiles(const AddinProject& project);

// Why the project makes no package; nullopt when it does. `names` gives the
// field's name for a value that is refused (the window's caption, the
// console's option).
std::optional<std::string> msiRefusal(const AddinProject& project, const std::string& versionName,
                                      const std::string& upgradeCodeName);
// The same, but for the registry-free rule: what the values alone refuse,
// checked before anything of a run is written, even before the class is known.
std::optional<std::string> msiValueRefusal(const AddinProject& project,
                                           const std::string& versionName,
                                           const std::string& upgradeCodeName);
// The whole sentence for a refusal (msiRefusal's words), naming the package.
std::string msiNotBuiltMessage(const AddinProject& project, const std::string& why);

// Builds the package beside the DLL, signed with the project's sign command
// when it has one (%1: the package, before it is moved into place).
MsiBuildOutcome buildMsi(const AddinProject& project, FileSystem& files, MsiWriter& writer,
                         Launcher& launcher, const std::string& versionName = "Product Version",
                         const std::string& upgradeCodeName = "UpgradeCode");

// Words of the messages.
inline constexpr const char* kMsgMsiBuilt = "The Windows Installer package was built:\r\n{path}";
inline constexpr const char* kMsgMsiNotBuilt =
    "The Windows Installer package was not built: {path}\r\n{why}";
inline constexpr const char* kMsgMsiRegistryFreeOnly =
    "a package is built for a registry-free add-in, which Inventor loads through its .addin "
    "file; this add-in's class comes from the registry. Make it registry-free first.";
// A value refused, named as the front end names it. The example's braces
// name no value, so they stay as written.
inline constexpr const char* kMsgMsiValueRefused = "{name} \"{value}\": {problem}";
inline constexpr const char* kMsgMsiUpgradeCodeNotGuid =
    "{name} \"{value}\" is no GUID in braces, such as {7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}.";
inline constexpr const char* kMsgMsiUpgradeCodeNull =
    "{name} \"{value}\" is the GUID of zeros alone, which stands for no code: every other "
    "product that carries it would be taken for this add-in and removed by its package. Leave "
    "it empty for one made from the CLSID, or give the add-in a GUID of its own.";
inline constexpr const char* kMsgMsiNoUpgradeCode =
    "{name} is no GUID in braces, such as {7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}.";
inline constexpr const char* kMsgMsiSameName =
    "two files to install have the same name, {first} and {second}.";
inline constexpr const char* kMsgMsiCannotRead = "a file to install cannot be read, {file}.";
// A sign command that did not end by itself.
inline constexpr const char* kMsgMsiSignStopped = "the sign command was stopped before it ended.";
inline constexpr const char* kMsgMsiSignTimedOut =
    "the sign command ran longer than the time allowed and was ended.";

}  // namespace vantrel
