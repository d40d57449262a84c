// Writes the NSIS installer script of an add-in into the DLL's folder.
#pragma once

#include <functional>
#include <string>

#include "project/AddinProject.h"
#include "seams/FileSystem.h"
#include "seams/Prompt.h"

namespace vantrel {

// Which installer the script builds: one that registers the add-in's COM
// class, or one that installs a .NET add-in beside its manifest in a folder
// that Inventor scans, for all users or just the one installing.
enum class NsiTemplate { Registered, RegistryFree };

class NsiScriptWriter {
public:
    // defaultTemplate gives the built-in template (on Windows,
    // defaultNsiTemplate), defaultRegistryFreeTemplate the registry-free one
    // (defaultNetNsiTemplate).
    NsiScriptWriter(FileSystem& files, Prompt& prompt, std::string exeFolder,
                      std::function<std::string()> defaultTemplate,
                      std::function<std::string()> defaultRegistryFreeTemplate = {});

    void loadNsiTemplate(NsiTemplate which = NsiTemplate::Registered);
    // Writes the script to the folder part of dllPath followed by scriptName.
    // False when it could not be written (the user has been told); a script
    // from an earlier run may then still lie there.
    bool writeNsiScript(const AddinProject& project, const std::string& scriptName,
                        NsiTemplate which = NsiTemplate::Registered);

    std::string nsiTemplate;
    bool nsiTemplateWarned = false;
    bool registryFreeTemplateWarned = false;  // the registry-free template's own warning

private:
    FileSystem& files_;
    Prompt& prompt_;
    std::string exeFolder_;
    std::function<std::string()> defaultTemplate_;
    std::function<std::string()> defaultRegistryFreeTemplate_;
};

// The lines that stand for #ADDINBUILDS in the registry-free template: the
// releases the add-in is made for (ADDIN_RELEASES), the macro that says
// which build serves a release (ADDIN_BUILD_OF_RELEASE), and with further
// builds ADDIN_BUILDS and the macros that install and remove each build in
// a folder of its own (ADDIN_BUILD_FILES, ADDIN_BUILD_DELETES).
std::string nsisBuildsBlock(const AddinProject& project);

// The built-in template: resource "NSITEXT" IDR_NSI_TEMPLATE
// (resources/nsitemplate.h), language 1033, of the running executable, byte
// for byte (Windows only).
std::string defaultNsiTemplate();
// The registry-free one: resource "NSITEXT" IDR_NET_NSI_TEMPLATE.
std::string defaultNetNsiTemplate();

}  // namespace vantrel
