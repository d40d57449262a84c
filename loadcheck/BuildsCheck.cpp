#include "loadcheck/BuildsCheck.h"

#include <algorithm>

#include "common/Sentence.h"
#include "loadcheck/Releases.h"
#include "project/AddinBuilds.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/NetMetadata.h"
#include "dllreader/Bitness.h"

namespace vantrel {

namespace {

// Larger files are no add-in: the load check reads no more either.
constexpr std::uint64_t kMaxBuildBytes = 512ull << 20;

std::string capitalised(std::string words) {
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z')
        words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words;
}

// The first release of the build that cannot load what its DLL targets.
std::optional<std::string> runtimeProblem(const AddinBuild& build, const std::string& image) {
    const auto net = readNetMetadata(image);
    if (!net) return std::nullopt;
    const unsigned targeted = targetedNetVersion(*net);
    const int last = build.releases.open() ? std::max(build.releases.first, kLatestKnownRelease)
                                           : build.releases.last;
    for (int year = build.releases.first; year <= last; ++year) {
        InventorRelease release;
        release.year = year;
        if (releaseLoadsTarget(release, targeted)) continue;
        const std::string target =
            net->targetFramework.empty() ? "" : " (" + net->targetFramework + ")";
        return fill(kMsgBuildRuntime, {{"build", capitalised(buildWords(build))},
                                       {"targeted", std::to_string(targeted)},
                                       {"framework", target},
                                       {"year", std::to_string(year)},
                                       {"runtime", runtimeName(releaseRuntime(release))}});
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> buildsCheck(const AddinProject& p, FileSystem& files) {
    const BuildTable table = addinBuilds(p);
    if (!table.ok()) return table.problem;
    if (table.builds.size() > 1 && !loadsUnregistered(p))
        return std::string(kMsgBuildsNeedAddinFile);
    for (const AddinBuild& build : table.builds) {
        std::string image;
        std::uint64_t length = 0;
        // A DLL too large to be an add-in's is not read, and says nothing more.
        ReadOutcome read;
        if (!files.fileLength(build.dllPath, length) || length <= kMaxBuildBytes)
            read = files.readAll(build.dllPath, image);
        // Step 1's DLL was read at the pick: the record says what it holds.
        if (build.stepOne) {
            if (read && p.dllIsDotNet)
                if (auto problem = runtimeProblem(build, image)) return problem;
            continue;
        }
        const std::string words = capitalised(buildWords(build));
        if (!read) {
            return fill(kMsgBuildUnreadable,
                        {{"build", words},
                         {"reason", read.reason.empty() ? kMsgBuildNotThere : read.reason}});
        }
        const PeInfo pe = readPe(image);
        if (!pe.damage.empty())
            return fill(kMsgBuildDamaged, {{"build", words}, {"damage", pe.damage}});
        const AddinDeclaration declared = readDeclaration(image, splitPath(build.dllPath).file);
        if (!declared.found()) return fill(kMsgBuildNoClass, {{"build", words}});
        if (!sameClsid(declared.clsid, p.clsid))
            return fill(kMsgBuildOtherClass,
                        {{"build", words}, {"declared", declared.clsid}, {"clsid", p.clsid}});
        if (pe.dotNet)
            if (auto problem = runtimeProblem(build, image)) return problem;
    }
    return std::nullopt;
}

}  // namespace vantrel
