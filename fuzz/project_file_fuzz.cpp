// The project file: whatever it reads must be written back in its encoding
// and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "project/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrel;
    const std::string dllDir = "C:\\Addins\\";
    const AnsiText ansi = windows1252Text();
    const ProjectFileRead read =
        parseProjectFile(std::string_view(reinterpret_cast<const char*>(data), size), dllDir, ansi);
    if (read.state != ProjectFileState::Read) return 0;
    AddinProject project;
    project.dllPath = dllDir + "Widget.dll";
    deriveNames(project);
    applyProjectFile(read.file, project);
    // Written back in the encoding it was read in, and read again alike.
    const ProjectFileText text = formatProjectFile(project, read.encoding, ansi);
    if (!text.ok) return 0;
    const ProjectFileRead again = parseProjectFile(text.text, dllDir, ansi);
    if (again.state != ProjectFileState::Read) __builtin_trap();
    // UTF-8 without a mark that holds only ASCII is ANSI as well.
    if (again.encoding != text.encoding && text.encoding != ProjectFileEncoding::Utf8) __builtin_trap();
    AddinProject replayed;
    replayed.dllPath = project.dllPath;
    deriveNames(replayed);
    applyProjectFile(again.file, replayed);
    for (const ProjectKey& key : projectKeys())
        if (!sameValue(key, project, replayed)) __builtin_trap();
    return 0;
}
