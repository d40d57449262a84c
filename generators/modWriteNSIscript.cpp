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

    // Every value lands inside a quoted NSIS string. '$' stays as typed:
    // install folders such as $PROGRAMFILES\Widget rely on it.
    std::string& text = sNsiTemplate;
    substitute(text, "#NAME", nsisQuoted(project.txtProductName));
    substitute(text, "#PRODUCT", nsisQuoted(project.txtProductName));
    substitute(text, "#VERSION", nsisQuoted(project.txtVersion));
    substitute(text, "#ADDINDLL", nsisQuoted(dll.file));
    substitute(text, "#ADDINNAME", nsisQuoted(project.tbMenu));
    substitute(text, "#IVVERGREATERTHAN", nsisQuoted(project.txtVerGreaterThan));
    substitute(text, "#DESCRIPTION", nsisQuoted(project.txtDescription));
    substitute(text, "#INSTALLEXE", nsisQuoted(project.txtInstall));
    substitute(text, "#UNINSTALLEXE", nsisQuoted(project.txtUnInstall));
    substitute(text, "#CLSID", nsisQuoted(project.lblClsId));
    substitute(text, "#LICENSE", nsisQuoted(project.txtLicenseFile));
    substitute(text, "#INSTDEFDIR", nsisQuoted(project.txtInstallDir));
    substitute(text, "#README", nsisQuoted(project.txtReadMe));
    substitute(text, "#INVCLSID", project.chkR6 ? kInventorR6Category : kInventorPreR6Category);
    // The readme is copied into the install folder under its own name, which
    // is what the installer opens and the uninstaller deletes there.
    substitute(text, "#DOCFILE", nsisQuoted(splitPath(project.txtReadMe).file));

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
