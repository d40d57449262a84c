#include "generators/NsiScriptWriter.h"

#include <utility>

#include "generators/TemplateStore.h"
#include "generators/AddinManifestWriter.h"

namespace vantrel {

NsiScriptWriter::NsiScriptWriter(FileSystem& files, Prompt& prompt, std::string exeFolder,
                                     std::function<std::string()> defaultTemplate,
                                     std::function<std::string()> defaultRegistryFreeTemplate)
    : files_(files),
      prompt_(prompt),
      exeFolder_(std::move(exeFolder)),
      defaultTemplate_(std::move(defaultTemplate)),
      defaultRegistryFreeTemplate_(std::move(defaultRegistryFreeTemplate)) {}

void NsiScriptWriter::loadNsiTemplate(NsiTemplate which) {
    if (which == NsiTemplate::RegistryFree) {
        loadTemplate(files_, prompt_, exeFolder_, kNetNsiTemplateFile,
                     defaultRegistryFreeTemplate_ ? defaultRegistryFreeTemplate_() : std::string(),
                     nsiTemplate, registryFreeTemplateWarned);
        return;
    }
    loadTemplate(files_, prompt_, exeFolder_, kNsiTemplateFile,
                 defaultTemplate_ ? defaultTemplate_() : std::string(), nsiTemplate,
                 nsiTemplateWarned);
}

bool NsiScriptWriter::writeNsiScript(const AddinProject& project, const std::string& scriptName,
                                       NsiTemplate which) {
    loadNsiTemplate(which);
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
    const std::string categoryId = project.r6Category ? kInventorR6Category : kInventorPreR6Category;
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
        {"#IVVERGREATERTHAN", project.minInventorVersion, escaped},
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
    // Without the file, the define is commented out and every !ifdef block
    // that uses it drops out of the installer.
    if (project.readmePath.empty() || !files_.fileExists(project.readmePath))
        substitutions.push_back({"!define VIEW_DOC", ";!define VIEW_DOC"});
    if (project.licensePath.empty() || !files_.fileExists(project.licensePath))
        substitutions.push_back({"!define LIC_FILE", ";!define LIC_FILE"});
    // One pass: text that a value put in is never read again.
    std::string& text = nsiTemplate;
    substituteAll(text, substitutions);

    // The message names the script alone, without its folder.
    return reportWriteResult(prompt_, files_.writeWhole(dll.folder + scriptName, text), scriptName);
}

}  // namespace vantrel
