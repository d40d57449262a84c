// Writes the NSIS installer script of an add-in into the DLL's folder.
#pragma once

#include <functional>
#include <string>

#include "project/AddinProject.h"
#include "project/FileSystem.h"
#include "project/Prompt.h"

namespace vantrel {

class modWriteNSIscript {
public:
    // defaultTemplate gives the built-in template (on Windows, defaultNsiTemplate).
    modWriteNSIscript(FileSystem& files, Prompt& prompt, std::string exeFolder,
                      std::function<std::string()> defaultTemplate);

    void loadNsiTemplate();
    // Writes the script to the folder part of txtAddinDll followed by scriptName.
    // False when it could not be written (the user has been told); a script
    // from an earlier run may then still lie there.
    bool writeNsiScript(const AddinProject& project, const std::string& scriptName);

    std::string sNsiTemplate;
    bool bNsiWarned = false;

private:
    FileSystem& files_;
    Prompt& prompt_;
    std::string exeFolder_;
    std::function<std::string()> defaultTemplate_;
};

// The built-in template: resource "NSITEXT" 103, language 1033, of the running
// executable, byte for byte (Windows only).
std::string defaultNsiTemplate();

}  // namespace vantrel
