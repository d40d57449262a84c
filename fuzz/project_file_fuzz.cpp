// The project file: whatever it reads must be written back in its encoding
// and read again to the same values; what it says of a damaged file holds no
// control character; and the files its paths name pass the files' check only
// where every output stays in the DLL's folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "project/BuildFiles.h"
#include "project/ProjectFile.h"
#include "registry/CaseFold.h"

namespace {

// Paths as the file system compares them: a build's DLL inside the DLL's
// folder comes back with the folder as the DLL's path spells it.
bool sameBuilds(const std::vector<vantrel::FurtherBuild>& a,
                const std::vector<vantrel::FurtherBuild>& b) {
    using namespace vantrel;
    const auto fold = [](std::string_view path) { return foldCase(path, asciiCaseRules()); };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].releases != b[i].releases || fold(a[i].dllPath) != fold(b[i].dllPath))
            return false;
    return true;
}

}  // namespace

namespace {

void checkWrittenBack(const vantrel::ProjectFileText& text, const vantrel::ProjectFileRead& read,
                      const vantrel::AddinProject& project, const std::string& dllDir,
                      const vantrel::AnsiText& ansi) {
    using namespace vantrel;
    const auto fold = [](std::string_view path) { return foldCase(path, asciiCaseRules()); };
    const ProjectFileRead again = parseProjectFile(text.text, dllDir, ansi);
    if (again.state != ProjectFileState::Read) __builtin_trap();
    // UTF-8 without a mark that holds only ASCII is ANSI as well.
    if (again.encoding != text.encoding && text.encoding != ProjectFileEncoding::Utf8)
        __builtin_trap();
    // A later version's keys come back as they were.
    if (again.file.otherKeys.size() != read.file.otherKeys.size()) __builtin_trap();
    for (std::size_t k = 0; k < read.file.otherKeys.size(); ++k)
        if (again.file.otherKeys[k].name != read.file.otherKeys[k].name ||
            again.file.otherKeys[k].value != read.file.otherKeys[k].value)
            __builtin_trap();
    AddinProject replayed;
    replayed.dllPath = project.dllPath;
    deriveNames(replayed);
    applyProjectFile(again.file, replayed);
    // A path inside the DLL's folder in another letter case comes back with
    // the folder as the DLL's path spells it: the same file.
    for (const AddinField& key : projectKeys())
        if (key.kind == FieldKind::Path     ? fold(project.*key.text) != fold(replayed.*key.text)
            : key.kind == FieldKind::Builds ? !sameBuilds(project.*key.builds, replayed.*key.builds)
                                            : !sameValue(key, project, replayed))
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrel;
    const std::string dllDir = "C:\\Addins\\";
    const AnsiText ansi = windows1252Text();
    const ProjectFileRead read =
        parseProjectFile(std::string_view(reinterpret_cast<const char*>(data), size), dllDir, ansi);
    if (read.state == ProjectFileState::Damaged)
        for (const char c : read.problem)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    if (read.state != ProjectFileState::Read) return 0;
    AddinProject project;
    project.dllPath = dllDir + "Widget.dll";
    deriveNames(project);
    applyProjectFile(read.file, project);

    const auto fold = [](std::string_view path) { return foldCase(path, asciiCaseRules()); };
    const BuildFiles files =
        buildFiles(project, dllDir + "Widget.vantrel", true, {}, [](std::string AddinProject::*) {
            return BuildFileSource{"key", true};
        });
    const std::string inside = comparablePath(dllDir, fold) + "\\";
    if (!buildFilesProblem(files, project.dllFolder, fold))
        for (const BuildFile& out : files.outputs)
            // A further build's .addin goes beside that build's DLL, by its fixed name.
            if (comparablePath(out.path, fold).rfind(inside, 0) != 0 &&
                !(out.role == BuildFileRole::AddinManifest &&
                  out.path != addinManifestPath(project)))
                __builtin_trap();
    // Written back in the encoding it was read in, and read again alike:
    // anew, and over the file's own bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool over : {false, true}) {
        const ProjectFileText text =
            over ? updateProjectFile(bytes, project, ansi)
                 : formatProjectFile(project, read.encoding, ansi, read.file.otherKeys);
        if (!text.ok) continue;
        checkWrittenBack(text, read, project, dllDir, ansi);
        // Saved again with nothing changed, not a byte moves.
        if (over && updateProjectFile(text.text, project, ansi).text != text.text) __builtin_trap();
    }
    return 0;
}
