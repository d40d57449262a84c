// Writes the NSIS installer script of an add-in into the DLL's folder.
#pragma once

#include <functional>
#include <string>

#include "project/AddinProject.h"
#include "generators/TemplateStore.h"
#include "seams/FileSystem.h"

namespace vantrel {

// Which installer the script builds: one that registers the add-in's COM
// class, or one that installs a .NET add-in beside its manifest in a folder
// that Inventor scans, for all users or just the one installing.
enum class NsiTemplate { Registered, RegistryFree };

// What writing the installer script did.
struct ScriptOutcome {
    TemplateNotices notices;  // the template's, before the script was written
    FileWritten file;
    // Files the add-in needs besides the DLL that the script installs, and
    // those it cannot: the template has no line for them (NsiAddinFiles.h).
    std::size_t filesAdded = 0;
    std::size_t filesNotPlaced = 0;
};

// After a registry write of the "greater than" tag in a script, the same
// write for the "less than" one, with the template's dots after the number;
// nothing when the releases have no last one or the script has no such write.
void addLessThanLine(std::string& script, const std::string& lessThan);

class NsiScriptWriter {
public:
    // defaultTemplate gives the built-in template (on Windows,
    // defaultNsiTemplate), defaultRegistryFreeTemplate the registry-free one
    // (defaultNetNsiTemplate).
    NsiScriptWriter(FileSystem& files, std::string exeFolder,
                    std::function<std::string()> defaultTemplate,
                    std::function<std::string()> defaultRegistryFreeTemplate = {});

    // Writes the script to the folder part of dllPath followed by scriptName.
    // A script from an earlier run may still lie there when this one failed.
    ScriptOutcome writeNsiScript(const AddinProject& project, const std::string& scriptName,
                                 NsiTemplate which = NsiTemplate::Registered);

private:
    FileSystem& files_;
    std::string exeFolder_;
    std::function<std::string()> defaultTemplate_;
    std::function<std::string()> defaultRegistryFreeTemplate_;
    // Each template is noticed on its own: Registered, RegistryFree.
    bool noticed_[2] = {false, false};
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
