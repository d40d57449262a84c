// Writes the registry-free add-in manifest of an add-in beside its DLL:
// Inventor loads an add-in it finds described in an .addin file in one of
// the folders it scans, without any registration.
#pragma once

#include <string>

#include "seams/AnsiText.h"
#include "project/AddinProject.h"
#include "seams/FileSystem.h"
#include "seams/Prompt.h"

namespace vantrel {

class AddinManifestWriter {
public:
    // exeFolder: the folder of the program, where "InventorAddinTemplate.addin"
    // may lie. toUtf8: from the code page the values are typed in (on
    // Windows, systemAnsiToUtf8).
    AddinManifestWriter(FileSystem& files, Prompt& prompt, std::string exeFolder,
                          AnsiToUtf8 toUtf8);

    // resources/InventorAddinTemplate.addin, as the release ships it beside
    // the program.
    static std::string defaultManifestTemplate();
    void loadManifestTemplate();
    // Writes addinManifestPath for an add-in that Inventor loads
    // unregistered (loadsUnregistered); any other gets none. True when a
    // manifest was written; a failed write has been told.
    bool writeAddinManifest(const AddinProject& project);
    // Each further build's own .addin beside its DLL, gated to its releases;
    // false after the first that could not be written (told).
    bool writeBuildManifests(const AddinProject& project);

    std::string manifestTemplate;
    bool manifestTemplateWarned = false;

private:
    FileSystem& files_;
    Prompt& prompt_;
    std::string exeFolder_;
    AnsiToUtf8 toUtf8_;
};

// Removes each whole line that holds the placeholder.
void dropLinesWith(std::string& text, const std::string& placeholder);

// Text for XML character data and attribute values: & < > " ' as entities.
std::string xmlEscaped(const std::string& value);

}  // namespace vantrel
