#include "generators/modWriteNSIscript.h"

#include <utility>

#include "generators/TemplateStore.h"
#include "generators/modWriteAddinManifest.h"

namespace vantrel {

namespace {

const char* const kNsiTemplateFile = "InventorAddinTemplate.nsi";
const char* const kNetNsiTemplateFile = "InventorAddinNetTemplate.nsi";

}  // namespace

modWriteNSIscript::modWriteNSIscript(FileSystem& files, Prompt& prompt, std::string exeFolder,
                                     std::function<std::string()> defaultTemplate,
                                     std::function<std::string()> defaultRegistryFreeTemplate)
    : files_(files),
      prompt_(prompt),
      exeFolder_(std::move(exeFolder)),
      defaultTemplate_(std::move(defaultTemplate)),
      defaultRegistryFreeTemplate_(std::move(defaultRegistryFreeTemplate)) {}

void modWriteNSIscript::loadNsiTemplate(NsiTemplate which) {
    if (which == NsiTemplate::RegistryFree) {
        loadTemplate(files_, prompt_, exeFolder_, kNetNsiTemplateFile,
                     defaultRegistryFreeTemplate_ ? defaultRegistryFreeTemplate_() : std::string(),
                     sNsiTemplate, bNetNsiWarned);
        return;
    }
    loadTemplate(files_, prompt_, exeFolder_, kNsiTemplateFile,
                 defaultTemplate_ ? defaultTemplate_() : std::string(), sNsiTemplate,
                 bNsiWarned);
}

bool modWriteNSIscript::writeNsiScript(const AddinProject& project, const std::string& scriptName,
                                       NsiTemplate which) {
    loadNsiTemplate(which);
    const SplitPath dll = splitPath(project.txtAddinDll);

    // Where two placeholders start at one place, the earlier one wins.
    // Every value lands inside a quoted NSIS string, where a '$' of plain
    // text must be doubled or NSIS reads a variable ("Costs $5" would lose
    // "$5"). It stays as typed in the install folder, meant for variables
    // such as $PROGRAMFILES, and in the paths makensis opens itself at
    // compile time (OutFile, LicenseData, File), where $$ would stay $$.
    const std::string docFile = splitPath(project.txtReadMe).file;
    const std::string manifest = addinManifestName(project);
    const std::string categoryId = project.chkR6 ? kInventorR6Category : kInventorPreR6Category;
    const NsisDollar escaped = NsisDollar::Escaped;
    const NsisDollar kept = NsisDollar::Kept;
    const struct {
        const char* placeholder;
        const std::string& value;
        NsisDollar dollar;
    } fills[] = {
        {"#NAME", project.txtProductName, escaped},
        {"#PRODUCT", project.txtProductName, escaped},
        {"#VERSION", project.txtVersion, escaped},
        // Both a File source and a name in the install folder: doubled, so a
        // '$' stops makensis instead of registering a wrong name at install.
        {"#ADDINDLL", dll.file, escaped},
        {"#ADDINNAME", project.tbMenu, escaped},
        {"#IVVERGREATERTHAN", project.txtVerGreaterThan, escaped},
        {"#DESCRIPTION", project.txtDescription, escaped},
        {"#INSTALLEXE", project.txtInstall, kept},
        {"#UNINSTALLEXE", project.txtUnInstall, escaped},
        {"#CLSID", project.lblClsId, escaped},
        {"#LICENSE", project.txtLicenseFile, kept},
        {"#INSTDEFDIR", project.txtInstallDir, kept},
        {"#README", project.txtReadMe, kept},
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
    if (project.txtReadMe.empty() || !files_.fileExists(project.txtReadMe))
        substitutions.push_back({"!define VIEW_DOC", ";!define VIEW_DOC"});
    if (project.txtLicenseFile.empty() || !files_.fileExists(project.txtLicenseFile))
        substitutions.push_back({"!define LIC_FILE", ";!define LIC_FILE"});
    // One pass: text that a value put in is never read again.
    std::string& text = sNsiTemplate;
    substituteAll(text, substitutions);

    // The message names the script alone, without its folder.
    return reportWriteResult(prompt_, files_.writeWhole(dll.folder + scriptName, text), scriptName);
}

}  // namespace vantrel
