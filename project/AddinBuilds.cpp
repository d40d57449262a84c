#include "project/AddinBuilds.h"

#include <algorithm>

#include "common/Sentence.h"
#include "common/Text.h"

namespace vantrel {

bool operator==(const FurtherBuild& a, const FurtherBuild& b) {
    return a.releases == b.releases && a.dllPath == b.dllPath;
}

namespace {

// Four digits within the years that have an internal version of two digits.
std::optional<int> yearOf(const std::string& text) {
    const std::string year(trimmed(text, kBlanks));
    if (year.size() != 4 || year.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(year);
    if (value < kFirstReleaseYear || value > kLastReleaseYear) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ReleaseRange> parseReleaseRange(const std::string& text) {
    const auto dash = text.find('-');
    ReleaseRange range;
    const auto first = yearOf(text.substr(0, dash));
    if (!first) return std::nullopt;
    range.first = *first;
    if (dash == std::string::npos) {
        range.last = range.first;
        return range;
    }
    const std::string rest(trimmed(text.substr(dash + 1), kBlanks));
    if (rest.empty()) return range;
    const auto last = yearOf(rest);
    if (!last || *last < range.first) return std::nullopt;
    range.last = *last;
    return range;
}

std::string releaseRangeText(const ReleaseRange& range) {
    const std::string first = std::to_string(range.first);
    if (range.open()) return first + "-";
    if (range.last == range.first) return first;
    return first + "-" + std::to_string(range.last);
}

std::string releaseRangeWords(const ReleaseRange& range) {
    const std::string first = std::to_string(range.first);
    if (range.open()) return first + " and later";
    if (range.last == range.first) return first;
    return first + " to " + std::to_string(range.last);
}

std::string releaseRangeVersions(const ReleaseRange& range) {
    const std::string first = std::to_string(internalVersion(range.first));
    if (range.open()) return releaseRangeWords(range) + " (versions " + first + " and later)";
    if (range.last == range.first) return releaseRangeWords(range) + " (version " + first + ")";
    return releaseRangeWords(range) + " (versions " + first + " to " +
           std::to_string(internalVersion(range.last)) + ")";
}

std::string buildFolderName(const ReleaseRange& range) {
    if (range.open() || range.last == range.first) return std::to_string(range.first);
    return std::to_string(range.first) + "-" + std::to_string(range.last);
}

std::optional<ReleaseRange> projectReleases(const AddinProject& p) {
    if (!p.minInventorVersion.empty()) return std::nullopt;
    ReleaseRange range;
    const auto first = yearOf(p.firstRelease);
    if (!first) return std::nullopt;
    range.first = *first;
    if (trimmed(p.lastRelease, kBlanks).empty()) return range;
    const auto last = yearOf(p.lastRelease);
    if (!last || *last < range.first) return std::nullopt;
    range.last = *last;
    return range;
}

std::string greaterThanVersion(const AddinProject& p) {
    if (!p.minInventorVersion.empty()) return p.minInventorVersion;
    const auto range = projectReleases(p);
    return range ? std::to_string(internalVersion(range->first) - 1) : std::string();
}

std::string lessThanVersion(const AddinProject& p) {
    const auto range = projectReleases(p);
    if (!range || range->open()) return std::string();
    return std::to_string(internalVersion(range->last) + 1);
}

void takeInventorVersion(AddinProject& p, const std::string& number) {
    p.minInventorVersion = number;
    adoptInventorVersion(p);
}

void adoptInventorVersion(AddinProject& p) {
    const std::string& number = p.minInventorVersion;
    if (number.empty()) return;
    const bool whole =
        number.size() <= 2 && number.find_first_not_of("0123456789") == std::string::npos;
    // "Greater than N" is every release from version N + 1 on.
    const int year = whole ? std::stoi(number) + 1997 : 0;
    if (whole && year >= kFirstReleaseYear && year <= kLastReleaseYear) {
        p.firstRelease = std::to_string(year);
        p.minInventorVersion.clear();
    } else {
        p.firstRelease.clear();
    }
    p.lastRelease.clear();
}

std::optional<FurtherBuild> parseFurtherBuild(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    return FurtherBuild{std::string(trimmed(text.substr(0, equals), kBlanks)),
                        std::string(trimmed(text.substr(equals + 1), kBlanks))};
}

std::string furtherBuildText(const FurtherBuild& build) {
    return build.releases + "=" + build.dllPath;
}

std::string buildWords(const AddinBuild& build) {
    return "the build for " + releaseRangeWords(build.releases) + " (" + build.dllPath + ")";
}

BuildTable addinBuilds(const AddinProject& p) {
    BuildTable table;
    AddinBuild stepOne;
    stepOne.dllPath = p.dllPath;
    stepOne.stepOne = true;
    if (const auto range = projectReleases(p)) {
        stepOne.releases = *range;
    } else if (p.minInventorVersion.empty()) {
        const std::string shown =
            p.firstRelease + (p.lastRelease.empty() ? "" : "-" + p.lastRelease);
        const auto first = yearOf(p.firstRelease);
        const auto last = yearOf(p.lastRelease);
        table.problem =
            fill(first && last && *last < *first ? kMsgLastBeforeFirst : kMsgReleasesNotYears,
                 {{"releases", shown},
                  {"first", std::to_string(kFirstReleaseYear)},
                  {"latest", std::to_string(kLastReleaseYear)}});
        return table;
    } else {
        // An older project's number: the releases from the version after it.
        const auto number = p.minInventorVersion.find_first_not_of("0123456789");
        const std::string digits = p.minInventorVersion.substr(0, number);
        const int year = digits.empty() || digits.size() > 3 ? 0 : std::stoi(digits) + 1997;
        stepOne.releases.first = std::max(year, kFirstReleaseYear);
    }
    stepOne.folder = buildFolderName(stepOne.releases);
    table.builds.push_back(stepOne);
    for (const FurtherBuild& given : p.furtherBuilds) {
        const auto range = parseReleaseRange(given.releases);
        if (!range || given.dllPath.empty()) {
            table.problem = fill(kMsgBuildNotReleases, {{"build", furtherBuildText(given)}});
            return table;
        }
        AddinBuild build;
        build.releases = *range;
        // A path typed without its folder is taken from the DLL's folder.
        const std::string& path = given.dllPath;
        const bool full = (path.size() >= 2 && path[1] == ':') || path[0] == '\\' || path[0] == '/';
        build.dllPath = full ? path : p.dllFolder + path;
        build.folder = buildFolderName(*range);
        for (const AddinBuild& earlier : table.builds)
            if (lowerAscii(earlier.dllPath) == lowerAscii(build.dllPath)) {
                table.problem = fill(kMsgBuildsSameDll, {{"earlier", buildWords(earlier)},
                                                         {"later", buildWords(build)}});
                return table;
            }
        table.builds.push_back(build);
    }
    if (table.builds.size() < 2) return table;

    // Sorted by their first release, each must begin where the one before ends.
    std::vector<const AddinBuild*> sorted;
    for (const AddinBuild& build : table.builds) sorted.push_back(&build);
    std::stable_sort(sorted.begin(), sorted.end(), [](const AddinBuild* a, const AddinBuild* b) {
        return a->releases.first < b->releases.first;
    });
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const AddinBuild& before = *sorted[i - 1];
        const AddinBuild& after = *sorted[i];
        if (before.releases.serves(after.releases.first)) {
            // "the build for ..." after the sentence's own "The".
            table.problem =
                fill(kMsgBuildsOverlap, {{"before", buildWords(before).substr(4)},
                                         {"after", buildWords(after)},
                                         {"year", std::to_string(after.releases.first)}});
            return table;
        }
        if (after.releases.first > before.releases.last + 1) {
            ReleaseRange gap{before.releases.last + 1, after.releases.first - 1};
            table.problem = fill(kMsgBuildsGap, {{"gap", releaseRangeWords(gap)},
                                                 {"before", buildWords(before)},
                                                 {"after", buildWords(after)}});
            return table;
        }
    }
    return table;
}

void foldStepOneBuild(AddinProject& p) {
    auto& builds = p.furtherBuilds;
    for (auto it = builds.begin(); it != builds.end(); ++it) {
        if (lowerAscii(it->dllPath) != lowerAscii(p.dllPath)) continue;
        const auto range = parseReleaseRange(it->releases);
        if (!range) continue;  // the build check names it
        p.minInventorVersion.clear();
        p.firstRelease = std::to_string(range->first);
        p.lastRelease = range->open() ? std::string() : std::to_string(range->last);
        builds.erase(it);
        return;
    }
}

AddinProject buildRecord(const AddinProject& p, const AddinBuild& build) {
    AddinProject record = p;
    if (build.stepOne) return record;
    record.dllPath = build.dllPath;
    const SplitPath parts = splitPath(build.dllPath);
    record.dllFolder = parts.folder;
    record.dllBaseName =
        parts.file.size() > 4 ? parts.file.substr(0, parts.file.size() - 4) : parts.file;
    record.serverPath = build.dllPath;
    record.minInventorVersion.clear();
    record.firstRelease = std::to_string(build.releases.first);
    record.lastRelease =
        build.releases.open() ? std::string() : std::to_string(build.releases.last);
    record.furtherBuilds.clear();
    return record;
}

}  // namespace vantrel
