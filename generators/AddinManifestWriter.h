// Writes the registry-free add-in manifest of an add-in beside its DLL:
// Inventor loads an add-in it finds described in an .addin file in one of
// the folders it scans, without any registration.
#pragma once

#include <string>
#include <vector>

#include "seams/AnsiText.h"
#include "project/AddinProject.h"
#include "generators/TemplateStore.h"
#include "seams/FileSystem.h"

namespace vantrel {

enum class ManifestWritten {
    NotNeeded,  // the add-in is registered: Inventor needs no manifest for it
    Written,
    Failed,
};

// What writing one manifest did.
struct ManifestOutcome {
    ManifestWritten end = ManifestWritten::NotNeeded;
    TemplateNotices notices;  // the template's, before the manifest was written
    FileWritten file;         // path empty when not needed
};

class AddinManifestWriter {
public:
    // exeFolder: the folder of the program, where "InventorAddinTemplate.addin"
    // may lie. toUtf8: from the code page the values are typed in (on
    // Windows, systemAnsiToUtf8).
    AddinManifestWriter(FileSystem& files, std::string exeFolder, AnsiToUtf8 toUtf8);

    // resources/InventorAddinTemplate.addin, as the release ships it beside
    // the program.
    static std::string defaultManifestTemplate();
    // Writes addinManifestPath for an add-in that Inventor loads
    // unregistered (loadsUnregistered); any other needs none.
    ManifestOutcome writeAddinManifest(const AddinProject& project);
    // Each further build's own .addin beside its DLL, gated to its releases,
    // in order; the last is the first that failed, if one did.
    std::vector<ManifestOutcome> writeBuildManifests(const AddinProject& project);

private:
    FileSystem& files_;
    std::string exeFolder_;
    AnsiToUtf8 toUtf8_;
    bool templateNoticed_ = false;
};

// Removes each whole line that holds the placeholder.
void dropLinesWith(std::string& text, const std::string& placeholder);

// Text for XML character data and attribute values: & < > " ' as entities.
std::string xmlEscaped(const std::string& value);

}  // namespace vantrel
