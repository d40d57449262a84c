// The values an add-in brings along when its DLL is picked: its project
// file's, or with none its DLL's version facts. Both front ends decide them
// here, and the window takes back those nobody changed when another DLL is
// picked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "project/AddinFields.h"
#include "project/AddinProject.h"
#include "project/ProjectFile.h"
#include "seams/AnsiText.h"
#include "seams/FileSystem.h"

namespace vantrel {

enum class RememberedFrom { Nothing, ProjectFile, VersionFacts };

struct RememberedValues {
    RememberedFrom from = RememberedFrom::Nothing;
    // The file as read: Damaged with its problem, or Missing.
    ProjectFileRead read;
    // The values set, and the record just after they were.
    std::vector<const AddinField*> set;
    AddinProject afterwards;

    // Whether the value came from the project file and is still as it came.
    bool fromFileUnchanged(const AddinField& field, const AddinProject& now) const;
    // Each value set and not changed since goes back to the record's starting
    // value; a value the user changed stays.
    void takeBack(AddinProject& now) const;
};

// Reads the project file at `path` and puts its values into the record,
// except for the keys `keep` names; with no file, or a damaged one, the
// DLL's version facts fill what still holds its starting value.
RememberedValues rememberValues(AddinProject& project, FileSystem& files, const std::string& path,
                                const AnsiText& ansi,
                                const std::function<bool(const AddinField&)>& keep = nullptr);

}  // namespace vantrel
