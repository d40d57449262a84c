#include "project/RememberedValues.h"

#include <algorithm>

#include "project/DllVersion.h"

namespace vantrel {

bool RememberedValues::fromFileUnchanged(const AddinField& field, const AddinProject& now) const {
    if (from != RememberedFrom::ProjectFile) return false;
    for (const AddinField* f : set)
        if (f->text == field.text && f->flag == field.flag && f->builds == field.builds)
            return sameValue(*f, now, afterwards);
    return false;
}

void RememberedValues::takeBack(AddinProject& now) const {
    const AddinProject starting;
    for (const AddinField* f : set)
        if (sameValue(*f, now, afterwards)) copyValue(*f, starting, now);
}

RememberedValues rememberValues(AddinProject& project, FileSystem& files, const std::string& path,
                                const AnsiText& ansi,
                                const std::function<bool(const AddinField&)>& keep) {
    RememberedValues remembered;
    remembered.read = readProjectFile(files, path, project.dllFolder, ansi);
    if (remembered.read.state == ProjectFileState::Read) {
        remembered.from = RememberedFrom::ProjectFile;
        remembered.set = applyProjectFile(remembered.read.file, project, keep);
    } else if (files.fileExists(project.dllPath)) {
        if (const auto facts = readDllVersionFacts(project.dllPath)) {
            remembered.set = applyVersionFacts(*facts, project, keep);
            if (!remembered.set.empty()) remembered.from = RememberedFrom::VersionFacts;
        }
    }
    remembered.afterwards = project;
    return remembered;
}

}  // namespace vantrel
