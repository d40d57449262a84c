// The files a build reads and the files it writes, checked before anything
// is written: no output lands on an input or on another output, none is a
// device, and a path a project file gave stays in the DLL's folder (the
// file is replayed on build servers where nobody reads it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/AddinProject.h"

namespace vantrel {

enum class BuildFileRole {
    // Read
    Dll,
    ProjectFile,
    Readme,
    Licence,
    Template,
    // Written
    RegFile,
    UnregFile,
    AddinManifest,
    Script,
    Installer,
    CompilerLog,
    MsiPackage,
};

// Where a path came from, as the messages name it.
struct BuildFileSource {
    std::string
        words;  // "--reg-file", "RegFile on line 9 of C:\a\Gizmo.vantrel"; empty when derived
    bool fromProjectFile = false;
};

struct BuildFile {
    BuildFileRole role;
    std::string path;
    BuildFileSource source;
};

struct BuildFiles {
    std::vector<BuildFile> inputs;
    std::vector<BuildFile> outputs;
};

// The files of a whole build of the record (the registration files, the
// manifest, the script, the installer and its log), the project file when
// it is read (empty: none) and when it is written too, and the templates
// that may lie beside the program. sourceOf says where a member's value
// came from.
BuildFiles buildFiles(const AddinProject& project, const std::string& projectFile,
                      bool projectFileWritten, const std::vector<std::string>& templates,
                      const std::function<BuildFileSource(std::string AddinProject::*)>& sourceOf);

// Letter case as the file system compares names.
using PathFold = std::function<std::string(std::string_view)>;

// The path as Windows resolves it, for comparing: one backslash between
// components, "." and ".." resolved, the blanks and dots that end a
// component and any stream after a colon dropped, letter case folded.
std::string comparablePath(const std::string& path, const PathFold& fold);

// What refuses a build's files, in the console's form: what cannot be done
// ("cannot write C:\a\Gizmo.dll as the registration file (--reg-file)")
// and why ("it is the add-in DLL").
struct BuildFileProblem {
    std::string what;
    std::string reason;
};
// identityOf tells one existing file under two paths (a short 8.3 name, a
// hard link): FileSystem::fileIdentity; none compares the paths alone.
using FileIdentity = std::function<std::string(const std::string&)>;
std::optional<BuildFileProblem> buildFilesProblem(const BuildFiles& files,
                                                  const std::string& dllFolder,
                                                  const PathFold& fold,
                                                  const FileIdentity& identityOf = nullptr);

// The same as one sentence, for a message box.
std::string problemSentence(const BuildFileProblem& problem);

// What cannot be done: the path and which of the build's files it is.
inline constexpr const char* kMsgCannotReadAs = "cannot read {path} as {file}";
inline constexpr const char* kMsgCannotWriteAs = "cannot write {path} as {file}";
// Why.
inline constexpr const char* kMsgItIsInput = "it is {file}";
inline constexpr const char* kMsgWrittenThereToo = "{file} is written there too";
inline constexpr const char* kMsgOutsideDllFolder =
    "a path from a project file stays inside the DLL's folder {folder}";
// Both, for a message box.
inline constexpr const char* kMsgFilesProblem = "{what}: {reason}.";

}  // namespace vantrel
