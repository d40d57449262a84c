// Template substitution with hostile templates and values: the registration
// files, the installer script and the manifest. Values the build check lets
// through never add a line to the built-in registration template nor an
// element to the manifest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "generators/AddinManifestWriter.h"
#include "project/AddinBuilds.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "project/AddinProject.h"
#include "project/FileSystem.h"
#include "tests/support/MemoryFiles.h"

namespace {

using namespace vantrel;

using test::MemoryFiles;

std::size_t count(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fuzz::fields(data, size, 9);
    MemoryFiles files;

    AddinProject p;
    p.dllPath = "C:\\Addins\\" + f[1] + ".dll";
    deriveNames(p);
    p.className = "Widget.Addin";
    p.clsid = f[2];
    p.serverPath = p.dllPath;
    p.menuName = f[3];
    p.description = f[4];
    p.minInventorVersion = f[5];
    p.installDir = f[6];
    p.productName = f[7];
    p.r6Category = !f[8].empty() && (f[8][0] & 1);
    p.dllIsDotNet = true;
    const bool approved = !valueCheck(p).has_value();

    // The user's template beside the program when one is given, else the built-in one.
    const std::string exeFolder = "C:\\Program";
    const bool ownTemplate = !f[0].empty();
    for (const char* name :
         {"AddInTemplate.Reg", "InventorAddinTemplate.nsi", "InventorAddinTemplate.addin"})
        if (ownTemplate) files.files[exeFolder + kFolderSeparator + name] = f[0];

    RegFileWriter reg(files, exeFolder);
    reg.writeRegFiles(p, "C:\\Addins\\Reg.reg", "C:\\Addins\\UnReg.reg");
    if (!ownTemplate && approved) {
        const std::string builtIn = RegFileWriter::defaultRegTemplate();
        const std::size_t lines = count(builtIn, '\n') - (p.r6Category ? 0 : 1);
        FUZZ_CHECK(count(files.files["C:\\Addins\\Reg.reg"], '\n') == lines);
        FUZZ_CHECK(count(files.files["C:\\Addins\\UnReg.reg"], '\n') == lines);
    }

    NsiScriptWriter script(files, exeFolder, [] {
        return std::string("Name \"#NAME\"\r\n!define D \"#DESCRIPTION\"\r\n");
    });
    script.writeNsiScript(p, "Widget.nsi");
    if (!ownTemplate && approved)
        FUZZ_CHECK(count(files.files[p.dllFolder + "Widget.nsi"], '\n') == 2);

    AddinManifestWriter manifest(files, exeFolder, windows1252ToUtf8);
    manifest.writeAddinManifest(p);
    if (!ownTemplate) {
        const std::string written = files.files[p.dllFolder + addinManifestName(p)];
        // Without a last release the LessThan tag's line is left out.
        const std::size_t lessThanTag = lessThanVersion(p).empty() ? 2 : 0;
        FUZZ_CHECK(count(written, '<') ==
                   count(AddinManifestWriter::defaultManifestTemplate(), '<') - lessThanTag);
    }
    return 0;
}
