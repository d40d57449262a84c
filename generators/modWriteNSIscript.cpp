#include "generators/modWriteNSIscript.h"

#include <utility>

#include "generators/TemplateStore.h"

namespace vantrel {

namespace {

const char* const kNsiTemplateFile = "InventorAddinTemplate.nsi";

}  // namespace

modWriteNSIscript::modWriteNSIscript(FileSystem& files, Prompt& prompt, std::string exeFolder,
                                     std::function<std::string()> defaultTemplate)
    : files_(files),
      prompt_(prompt),
      exeFolder_(std::move(exeFolder)),
      defaultTemplate_(std::move(defaultTemplate)) {}

void modWriteNSIscript::loadNsiTemplate() {
    loadTemplate(files_, prompt_, exeFolder_, kNsiTemplateFile,
                 defaultTemplate_ ? defaultTemplate_() : std::string(), sNsiTemplate,
                 bNsiWarned);
}

bool modWriteNSIscript::writeNsiScript(const AddinProject& project,
                                       const std::string& scriptName) {
    loadNsiTemplate();
    const SplitPath dll = splitPath(project.txtAddinDll);

    // Filled in this order, each pass over the result of the one before.
    // Every value lands inside a quoted NSIS string. '$' stays as typed:
    // install folders such as $PROGRAMFILES\Widget rely on it.
    const std::string docFile = splitPath(project.txtReadMe).file;
    const std::string categoryId = project.chkR6 ? kInventorR6Category : kInventorPreR6Category;
    const struct {
        const char* placeholder;
        const std::string& value;
    } fills[] = {
        {"#NAME", project.txtProductName},
        {"#PRODUCT", project.txtProductName},
        {"#VERSION", project.txtVersion},
        {"#ADDINDLL", dll.file},
        {"#ADDINNAME", project.tbMenu},
        {"#IVVERGREATERTHAN", project.txtVerGreaterThan},
        {"#DESCRIPTION", project.txtDescription},
        {"#INSTALLEXE", project.txtInstall},
        {"#UNINSTALLEXE", project.txtUnInstall},
        {"#CLSID", project.lblClsId},
        {"#LICENSE", project.txtLicenseFile},
        {"#INSTDEFDIR", project.txtInstallDir},
        {"#README", project.txtReadMe},
        {"#INVCLSID", categoryId},
        // The readme is copied into the install folder under its own name,
        // which is what the installer opens and the uninstaller deletes there.
        {"#DOCFILE", docFile},
    };
    std::string& text = sNsiTemplate;
    for (const auto& fill : fills) substitute(text, fill.placeholder, nsisQuoted(fill.value));

    // Without the file, the define is commented out and every !ifdef block
    // that uses it drops out of the installer.
    if (project.txtReadMe.empty() || !files_.fileExists(project.txtReadMe))
        substitute(text, "!define VIEW_DOC", ";!define VIEW_DOC");
    if (project.txtLicenseFile.empty() || !files_.fileExists(project.txtLicenseFile))
        substitute(text, "!define LIC_FILE", ";!define LIC_FILE");

    // The message names the script alone, without its folder.
    return reportWriteResult(prompt_, files_.writeWhole(dll.folder + scriptName, text), scriptName);
}

}  // namespace vantrel
