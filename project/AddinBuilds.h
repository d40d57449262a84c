// The Inventor releases an add-in serves, chosen by year, and the builds of
// one add-in that serve them: the DLL of step 1 for the releases of step 2,
// and further builds of the same add-in, each for releases of its own (a
// .NET Framework build for 2022-2024, a .NET 8 build for 2025 and later).
// The table of builds is plain data: the generators and the installers read
// it, each build into a folder of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "project/AddinProject.h"

namespace vantrel {

// Inventor numbers its versions as the year minus 1996 (2025 is 29), as its
// registry key RegistryVersion<NN>.0 does. The releases known by year, the
// one table every road reads them by: from 2002, the year of version 6
// (Inventor R6, a new project's first release), to the latest announced.
// Releases after it are served by a range left open ("2025-").
inline constexpr int kFirstReleaseYear = 2002;
inline constexpr int kLastReleaseYear = 2027;
inline int internalVersion(int year) { return year - 1996; }
// The first release that reads UseInventorAssemblyContext in an .addin.
inline constexpr int kFirstAssemblyContextYear = 2027;

// Releases from `first` to `last`, both included; last 0: every later one.
struct ReleaseRange {
    int first = 0;
    int last = 0;
    bool open() const { return last == 0; }
    bool serves(int year) const { return year >= first && (open() || year <= last); }
    bool operator==(const ReleaseRange& other) const {
        return first == other.first && last == other.last;
    }
    bool operator!=(const ReleaseRange& other) const { return !(*this == other); }
};

// "2022-2024", "2025-" (and later) or "2025" (that one alone), blanks around
// the parts allowed; nullopt for anything else, a year outside the range
// above, or a last year before the first.
std::optional<ReleaseRange> parseReleaseRange(const std::string& text);
// The same forms back: "2022-2024", "2025-", "2025".
std::string releaseRangeText(const ReleaseRange& range);
// In words: "2022 to 2024", "2025 and later", "2025".
std::string releaseRangeWords(const ReleaseRange& range);
// The same with the internal versions: "2022 to 2024 (versions 26 to 28)",
// "2025 and later (versions 29 and later)", "2025 (version 29)".
std::string releaseRangeVersions(const ReleaseRange& range);
// The folder a build is installed into, inside the add-in's own folder:
// "2022-2024", "2025" for 2025 and later as for 2025 alone (two builds never
// share a first year).
std::string buildFolderName(const ReleaseRange& range);

// The releases of step 2: firstRelease and lastRelease as years. nullopt
// when they are not years (the build check says so), or when an older
// project's "greater than" number stands instead (minInventorVersion).
std::optional<ReleaseRange> projectReleases(const AddinProject& project);

// The version tags and the registration's value, derived from the releases:
// "greater than" is the version before the first release ("28" for 2025),
// "less than" the one after the last ("29" for 2024; empty when open). An
// older project's number is used as it is.
std::string greaterThanVersion(const AddinProject& project);
std::string lessThanVersion(const AddinProject& project);

// An older project's or option's "greater than" number N: a whole number
// becomes the releases from year N + 1997 on, which is what it meant;
// anything else stays as it is, in minInventorVersion, with no years.
void takeInventorVersion(AddinProject& project, const std::string& number);
// The same for a record whose minInventorVersion was just set.
void adoptInventorVersion(AddinProject& project);

// "YEARS=DLL", as the console's --build and the project file write it; the
// first '=' divides them. nullopt without one.
std::optional<FurtherBuild> parseFurtherBuild(const std::string& text);
std::string furtherBuildText(const FurtherBuild& build);

// One build of the add-in, as it is installed.
struct AddinBuild {
    ReleaseRange releases;
    std::string dllPath;
    std::string folder;    // buildFolderName(releases)
    bool stepOne = false;  // the DLL of step 1
};

// The add-in's builds, the DLL of step 1 first and then the further builds
// in the order given; `problem` says what keeps them from being one table
// (a build whose releases are not years, releases two builds serve, or
// releases between them that none serves), naming the build. A further
// build that names the DLL of step 1 gives step 1's releases instead.
struct BuildTable {
    std::vector<AddinBuild> builds;
    std::string problem;
    bool ok() const { return problem.empty(); }
};
BuildTable addinBuilds(const AddinProject& project);

// A further build given for the DLL of step 1 is step 2's releases: folded
// into firstRelease and lastRelease, and dropped from the further builds.
void foldStepOneBuild(AddinProject& project);

// The record that describes one build as an add-in of its own: its DLL,
// its names, its releases. The .addin and the installer of each build are
// made from it.
AddinProject buildRecord(const AddinProject& project, const AddinBuild& build);

// "the build for 2025 and later (C:\a\net8\Widget.dll)"
std::string buildWords(const AddinBuild& build);

inline constexpr const char* kMsgReleasesNotYears =
    "Inventor releases are chosen by year, from {first} to {latest}, such as 2022; the last may "
    "stay empty for every later release: {releases}";
inline constexpr const char* kMsgLastBeforeFirst =
    "the last release comes before the first: {releases}";
inline constexpr const char* kMsgBuildNotReleases =
    "a further build is given as releases=DLL, such as 2025-=C:\\Addins\\net8\\Widget.dll, "
    "and its releases as 2022-2024, 2025- or 2025: {build}";
inline constexpr const char* kMsgBuildsOverlap =
    "The {before} and {after} both serve Inventor {year}: Inventor would find the add-in twice "
    "there. Give each release one build.";
inline constexpr const char* kMsgBuildsGap =
    "No build serves Inventor {gap}, between {before} and {after}: give a build those releases, "
    "or move the first release of step 2.";
inline constexpr const char* kMsgBuildsSameDll =
    "{earlier} and {later} name the same DLL: give the further build its releases only once.";

}  // namespace vantrel
