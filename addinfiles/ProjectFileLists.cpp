#include "addinfiles/ProjectFileLists.h"

#include "common/Sentence.h"

namespace vantrel {

FileListOptions fileListOptions(const AddinProject& project, const MachineFiles& machine) {
    FileListOptions options;
    options.include = splitList(project.includeFiles);
    options.exclude = splitList(project.excludeFiles);
    options.onTarget = splitList(project.targetHas);
    options.systemFolder = machine.systemFolder;
    options.inventorBin = machine.inventorBin;
    return options;
}

std::vector<BuildFileList> projectFileLists(FileSystem& files, const AddinProject& project,
                                            const MachineFiles& machine) {
    const FileListOptions options = fileListOptions(project, machine);
    std::vector<BuildFileList> lists;
    const BuildTable table = addinBuilds(project);
    if (!table.ok() || table.builds.size() <= 1) {
        lists.push_back({project.dllPath, "", addinFiles(files, project.dllPath, options)});
        return lists;
    }
    for (const AddinBuild& build : table.builds)
        lists.push_back({build.dllPath, releaseRangeWords(build.releases),
                         addinFiles(files, build.dllPath, options)});
    return lists;
}

std::size_t missingCount(const std::vector<BuildFileList>& lists) {
    std::size_t count = 0;
    for (const BuildFileList& build : lists) count += build.list.missing.size();
    return count;
}

std::string fileListsText(const std::vector<BuildFileList>& lists) {
    std::string out;
    for (const BuildFileList& build : lists) {
        const AddinFileList& list = build.list;
        out += fill(build.releases.empty() ? kListHeading : kListHeadingBuild,
                    {{"dll", build.dllPath},
                     {"releases", build.releases},
                     {"summary", fileListSummary(list)}}) +
               "\n";
        for (const ShippedFile& f : list.shipped) out += "  " + shippedSentence(f) + "\n";
        if (!list.leftOut.empty()) {
            out += std::string(kListLeftOut) + "\n";
            for (const LeftOutFile& f : list.leftOut) out += "  " + leftOutSentence(f) + "\n";
        }
        if (!list.missing.empty()) {
            out += std::string(kListMissing) + "\n";
            for (const MissingFile& f : list.missing) out += "  " + missingSentence(f) + "\n";
        }
        if (!list.notices.empty()) {
            out += std::string(kListNotices) + "\n";
            for (const std::string& n : list.notices) out += "  " + n + "\n";
        }
    }
    return out;
}

std::string filesMissingMessage(const std::vector<BuildFileList>& lists) {
    const std::size_t count = missingCount(lists);
    std::string message =
        count == 1 ? std::string(kMsgFileMissing)
                   : fill(kMsgFilesMissing, {{"count", std::to_string(count)}});
    for (const BuildFileList& build : lists)
        for (const MissingFile& f : build.list.missing) message += "\r\n" + missingSentence(f);
    return message;
}

}  // namespace vantrel
