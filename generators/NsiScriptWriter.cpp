#include "generators/NsiScriptWriter.h"

#include <algorithm>
#include <utility>

#include "addinfiles/ProjectFileLists.h"
#include "generators/TemplateStore.h"
#include "generators/AddinManifestWriter.h"
#include "generators/NsiAddinFiles.h"
#include "project/AddinBuilds.h"

namespace vantrel {

std::string nsisBuildsBlock(const AddinProject& project) {
    const BuildTable table = addinBuilds(project);
    const auto quoted = [](const std::string& value) {
        return "\"" + nsisQuoted(value, NsisDollar::Escaped) + "\"";
    };
    // All of them together: the build check has made them one run of releases.
    ReleaseRange all;
    bool open = false;
    for (const AddinBuild& build : table.builds) {
        if (!all.first || build.releases.first < all.first) all.first = build.releases.first;
        all.last = std::max(all.last, build.releases.last);
        open = open || build.releases.open();
    }
    if (open) all.last = 0;
    std::string text = ";The Inventor releases it is made for, and which build serves each\r\n";
    text += "!define ADDIN_RELEASES " +
            quoted(table.builds.empty() ? std::string() : releaseRangeWords(all)) + "\r\n";
    if (table.builds.size() > 1) {
        text += "!define ADDIN_BUILDS\r\n";
        text += ";Each build in a folder of its own with its .addin, gated to its releases\r\n";
        text += "!macro ADDIN_BUILD_FILES\r\n";
        std::string deletes = "!macro ADDIN_BUILD_DELETES\r\n";
        for (const AddinBuild& build : table.builds) {
            const AddinProject record = buildRecord(project, build);
            const std::string folder = "$INSTDIR\\" + build.folder;
            const std::string dll = splitPath(build.dllPath).file;
            const std::string manifest = addinManifestName(record);
            text += "  SetOutPath \"" + folder + "\"\r\n";
            text += "  File \"" + nsisQuoted(build.dllPath, NsisDollar::Path) + "\"\r\n";
            text +=
                "  File \"" + nsisQuoted(addinManifestPath(record), NsisDollar::Path) + "\"\r\n";
            deletes +=
                "  Delete \"" + folder + "\\" + nsisQuoted(dll, NsisDollar::Escaped) + "\"\r\n";
            deletes += "  Delete \"" + folder + "\\" + nsisQuoted(manifest, NsisDollar::Escaped) +
                       "\"\r\n";
            deletes += "  RMDir \"" + folder + "\"\r\n";
        }
        text += "!macroend\r\n" + deletes + "!macroend\r\n";
    }
    // Inventor's internal versions: the year - 1996.
    text +=
        ";$R1: a release's internal version; $R2 gets the releases of the build that serves it, or "
        "\"\"\r\n";
    text += "!macro ADDIN_BUILD_OF_RELEASE\r\n  StrCpy $R2 \"\"\r\n";
    for (const AddinBuild& build : table.builds) {
        text += "  ${If} $R1 >= " + std::to_string(internalVersion(build.releases.first)) + "\r\n";
        if (!build.releases.open())
            text += "  ${AndIf} $R1 <= " + std::to_string(internalVersion(build.releases.last)) +
                    "\r\n";
        text +=
            "    StrCpy $R2 " + quoted(releaseRangeWords(build.releases)) + "\r\n  ${EndIf}\r\n";
    }
    text += "!macroend";
    return text;
}

void addLessThanLine(std::string& script, const std::string& lessThan) {
    static const std::string greater = "\"SupportedSoftwareVersionGreaterThan\"";
    if (lessThan.empty()) return;
    for (std::size_t at = script.find(greater); at != std::string::npos;
         at = script.find(greater, at + 1)) {
        const std::size_t start = script.rfind('\n', at) + 1;  // npos + 1 is 0
        std::size_t end = script.find('\n', at);
        end = end == std::string::npos ? script.size() : end + 1;
        std::string line = script.substr(start, end - start);
        // A registry write of the tag, not a comment or a message about it.
        const std::size_t code = line.find_first_not_of(" \t");
        if (code == std::string::npos || line.compare(code, 10, "WriteRegSt") != 0) continue;
        const std::size_t name = line.find(greater);
        const std::size_t valueStart = line.find('"', name + greater.size());
        const std::size_t valueEnd =
            valueStart == std::string::npos ? valueStart : line.find('"', valueStart + 1);
        if (valueEnd == std::string::npos) continue;
        // The value's dots as the template writes them after the number.
        const std::string value = line.substr(valueStart + 1, valueEnd - valueStart - 1);
        const std::size_t dots = value.find_last_not_of('.');
        const std::string tail = dots == std::string::npos ? value : value.substr(dots + 1);
        line = line.substr(0, name) + "\"SupportedSoftwareVersionLessThan\"" +
               line.substr(name + greater.size(), valueStart + 1 - name - greater.size()) +
               lessThan + tail + line.substr(valueEnd);
        if (end == script.size() && script.back() != '\n') line = "\r\n" + line;
        script.insert(end, line);
        return;
    }
}

NsiScriptWriter::NsiScriptWriter(FileSystem& files, std::string exeFolder,
                                 std::function<std::string()> defaultTemplate,
                                 std::function<std::string()> defaultRegistryFreeTemplate)
    : files_(files),
      exeFolder_(std::move(exeFolder)),
      defaultTemplate_(std::move(defaultTemplate)),
      defaultRegistryFreeTemplate_(std::move(defaultRegistryFreeTemplate)) {}

ScriptOutcome NsiScriptWriter::writeNsiScript(const AddinProject& project,
                                              const std::string& scriptName, NsiTemplate which) {
    ScriptOutcome outcome;
    const bool registryFree = which == NsiTemplate::RegistryFree;
    const auto& builtIn = registryFree ? defaultRegistryFreeTemplate_ : defaultTemplate_;
    std::string text = loadTemplate(
        files_, exeFolder_, registryFree ? kNetNsiTemplateFile : kNsiTemplateFile,
        builtIn ? builtIn() : std::string(), noticed_[registryFree ? 1 : 0], outcome.notices);
    const SplitPath dll = splitPath(project.dllPath);

    // Where two placeholders start at one place, the earlier one wins.
    // Every value lands inside a quoted NSIS string, where a '$' of plain
    // text must be doubled or NSIS reads a variable ("Costs $5" would lose
    // "$5"). It stays as typed in the install folder, meant for variables
    // such as $PROGRAMFILES. The paths makensis opens itself at compile time
    // (OutFile, LicenseData, File) take no $$: there only what makensis
    // would expand is escaped.
    const std::string docFile = splitPath(project.readmePath).file;
    const std::string manifest = addinManifestName(project);
    const std::string categoryId =
        project.r6Category ? kInventorR6Category : kInventorPreR6Category;
    const std::string greaterThan = greaterThanVersion(project);
    const NsisDollar escaped = NsisDollar::Escaped;
    const NsisDollar kept = NsisDollar::Kept;
    const NsisDollar path = NsisDollar::Path;
    const struct {
        const char* placeholder;
        const std::string& value;
        NsisDollar dollar;
    } fills[] = {
        {"#NAME", project.productName, escaped},
        {"#PRODUCT", project.productName, escaped},
        {"#VERSION", project.productVersion, escaped},
        // Both a File source and a name in the install folder: doubled, so a
        // '$' stops makensis instead of registering a wrong name at install.
        {"#ADDINDLL", dll.file, escaped},
        {"#ADDINNAME", project.menuName, escaped},
        {"#IVVERGREATERTHAN", greaterThan, escaped},
        {"#DESCRIPTION", project.description, escaped},
        {"#INSTALLEXE", project.installerName, path},
        {"#UNINSTALLEXE", project.uninstallerName, escaped},
        {"#CLSID", project.clsid, escaped},
        {"#LICENSE", project.licensePath, path},
        {"#INSTDEFDIR", project.installDir, kept},
        {"#README", project.readmePath, path},
        {"#INVCLSID", categoryId, escaped},
        // The readme is copied into the install folder under its own name,
        // which is what the installer opens and the uninstaller deletes there.
        {"#DOCFILE", docFile, escaped},
        // The .NET add-in's manifest beside the DLL, a File source as the DLL is.
        {"#ADDINMANIFEST", manifest, escaped},
    };
    std::vector<Substitution> substitutions;
    for (const auto& fill : fills)
        substitutions.push_back({fill.placeholder, nsisQuoted(fill.value, fill.dollar),
                                 nsisQuoted(fill.value, fill.dollar, NsisPlace::InDefine)});
    // Lines of script, made from the table of builds.
    substitutions.push_back({"#ADDINBUILDS", nsisBuildsBlock(project)});
    // Without the file, the define is commented out and every !ifdef block
    // that uses it drops out of the installer.
    if (project.readmePath.empty() || !files_.fileExists(project.readmePath))
        substitutions.push_back({"!define VIEW_DOC", ";!define VIEW_DOC"});
    if (project.licensePath.empty() || !files_.fileExists(project.licensePath))
        substitutions.push_back({"!define LIC_FILE", ";!define LIC_FILE"});
    // One pass: text that a value put in is never read again.
    substituteAll(text, substitutions);
    if (!registryFree) addLessThanLine(text, lessThanVersion(project));
    // The add-in's other files beside the DLL's own lines; the further
    // builds' layout installs each build's DLL in a macro of its own.
    if (project.furtherBuilds.empty()) {
        const AddinFileList list =
            addinFiles(files_, project.dllPath, fileListOptions(project, MachineFiles()));
        const ScriptFiles placed = addAddinFiles(text, list);
        text = placed.script;
        outcome.filesAdded = placed.added;
        if (!placed.placed) outcome.filesNotPlaced = list.shipped.size() - 1;
    }

    outcome.file = writeGeneratedFile(files_, dll.folder + scriptName, text);
    return outcome;
}

}  // namespace vantrel
