// The releases by year and the table of an add-in's builds: the forms a
// range is written in, the versions derived from them, an older project's
// number, and the refusals of builds that overlap or leave releases out.
#include <gtest/gtest.h>

#include "project/AddinBuilds.h"

namespace vantrel {
namespace {

TEST(ReleaseRange, ReadsTheThreeFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        int first, last;  // first 0: refused
    };
    const Case cases[] = {
        {"2022-2024", 2022, 2024},
        {"2025-", 2025, 0},
        {"2025", 2025, 2025},
        {" 2022 - 2024 ", 2022, 2024},
        {"2024-2022", 0, 0},
        {"29", 0, 0},
        {"2025-x", 0, 0},
        {"", 0, 0},
        {"1996", 0, 0},
        {"2096", 0, 0},
        // One table of known years: a new project's 2002 to the latest announced.
        {"1999", 0, 0},
        {"2002-", 2002, 0},
        {"2022-2027", 2022, 2027},
        {"2022-2028", 0, 0},
        {"-2025", 0, 0},
        {"2022-2024-", 0, 0},
    };
    for (const Case& c : cases) {
        const auto range = parseReleaseRange(c.text);
        ASSERT_EQ(range.has_value(), c.first != 0) << c.text;
        if (!range) continue;
        EXPECT_EQ(range->first, c.first) << c.text;
        EXPECT_EQ(range->last, c.last) << c.text;
        EXPECT_EQ(parseReleaseRange(releaseRangeText(*range))->last, c.last) << c.text;
    }
    EXPECT_EQ(releaseRangeVersions({2022, 2024}), "2022 to 2024 (versions 26 to 28)");
    EXPECT_EQ(releaseRangeVersions({2025, 0}), "2025 and later (versions 29 and later)");
    EXPECT_EQ(releaseRangeVersions({2025, 2025}), "2025 (version 29)");
    EXPECT_EQ(buildFolderName({2022, 2024}), "2022-2024");
    EXPECT_EQ(buildFolderName({2025, 0}), "2025");
}

TEST(ReleaseVersions, TheTagsFollowTheYearsAndAnOlderNumberKeepsItsMeaning) {
    struct Case {
        const char* first;
        const char* last;
        const char* olderNumber;  // given as an older project's InventorVersion, or nullptr
        const char* greaterThan;
        const char* lessThan;
        const char* firstAfter;  // firstRelease afterwards
    };
    const Case cases[] = {
        {"2025", "", nullptr, "28", "", "2025"},
        {"2022", "2024", nullptr, "25", "29", "2022"},
        {"2002", "", nullptr, "5", "", "2002"},  // what a new project starts with
        {"2025", "", "27", "27", "", "2024"},    // greater than 27: 2024 on
        {"2025", "2026", "5", "5", "", "2002"},
        {"2025", "", "5.3.2", "5.3.2", "", ""},  // no year stands for it: kept as it is
        {"2025", "", "2025", "2025", "", ""},    // a year where the number goes: the check says so
    };
    for (const Case& c : cases) {
        AddinProject p;
        p.firstRelease = c.first;
        p.lastRelease = c.last;
        if (c.olderNumber) takeInventorVersion(p, c.olderNumber);
        EXPECT_EQ(greaterThanVersion(p), c.greaterThan)
            << c.first << " " << (c.olderNumber ? c.olderNumber : "");
        EXPECT_EQ(lessThanVersion(p), c.lessThan) << c.first;
        EXPECT_EQ(p.firstRelease, c.firstAfter) << c.first;
    }
}

AddinProject withBuilds(const char* first, const char* last, std::vector<FurtherBuild> builds) {
    AddinProject p;
    p.dllPath = "C:\\a\\net48\\Widget.dll";
    deriveNames(p);
    p.firstRelease = first;
    p.lastRelease = last;
    p.furtherBuilds = std::move(builds);
    return p;
}

TEST(BuildTable, OneRunOfReleasesEachServedOnce) {
    const BuildTable two =
        addinBuilds(withBuilds("2022", "2024", {{"2025-", "C:\\a\\net8\\Widget.dll"}}));
    ASSERT_TRUE(two.ok()) << two.problem;
    ASSERT_EQ(two.builds.size(), 2u);
    EXPECT_TRUE(two.builds[0].stepOne);
    EXPECT_EQ(two.builds[0].folder, "2022-2024");
    EXPECT_EQ(two.builds[1].folder, "2025");
    EXPECT_EQ(two.builds[1].dllPath, "C:\\a\\net8\\Widget.dll");
    // A path without its folder is the DLL's folder's.
    EXPECT_EQ(addinBuilds(withBuilds("2022", "2024", {{"2025-", "..\\net8\\Widget.dll"}}))
                  .builds[1]
                  .dllPath,
              "C:\\a\\net48\\..\\net8\\Widget.dll");

    struct Case {
        const char* name;
        AddinProject project;
        const char* problem;
    };
    const Case cases[] = {
        {"overlap", withBuilds("2022", "", {{"2025-", "C:\\a\\net8\\Widget.dll"}}),
         "The build for 2022 and later (C:\\a\\net48\\Widget.dll) and the build for 2025 and later "
         "(C:\\a\\net8\\Widget.dll) both serve Inventor 2025: Inventor would find the add-in twice "
         "there. Give each release one build."},
        {"gap", withBuilds("2022", "2023", {{"2025-", "C:\\a\\net8\\Widget.dll"}}),
         "No build serves Inventor 2024, between the build for 2022 to 2023 "
         "(C:\\a\\net48\\Widget.dll) "
         "and the build for 2025 and later (C:\\a\\net8\\Widget.dll): give a build those releases, "
         "or "
         "move the first release of step 2."},
        {"given in any order",
         withBuilds("2025", "",
                    {{"2020-2021", "C:\\a\\old\\W.dll"}, {"2022-2024", "C:\\a\\W.dll"}}),
         nullptr},
        {"no years", withBuilds("2022", "2024", {{"29..", "C:\\a\\net8\\Widget.dll"}}),
         "a further build is given as releases=DLL, such as 2025-=C:\\Addins\\net8\\Widget.dll, "
         "and "
         "its releases as 2022-2024, 2025- or 2025: 29..=C:\\a\\net8\\Widget.dll"},
        {"no DLL", withBuilds("2022", "2024", {{"2025-", ""}}),
         "a further build is given as releases=DLL, such as 2025-=C:\\Addins\\net8\\Widget.dll, "
         "and "
         "its releases as 2022-2024, 2025- or 2025: 2025-="},
        {"step 1 again", withBuilds("2022", "2024", {{"2025-", "c:\\A\\net48\\widget.dll"}}),
         "the build for 2022 to 2024 (C:\\a\\net48\\Widget.dll) and the build for 2025 and later "
         "(c:\\A\\net48\\widget.dll) name the same DLL: give the further build its releases only "
         "once."},
        {"last before first", withBuilds("2024", "2022", {}),
         "the last release comes before the first: 2024-2022"},
    };
    for (const Case& c : cases) {
        const BuildTable table = addinBuilds(c.project);
        EXPECT_EQ(table.problem, c.problem ? c.problem : "") << c.name;
    }
}

TEST(BuildTable, ABuildGivenForStepOnesDllGivesItsReleases) {
    AddinProject p = withBuilds(
        "2002", "",
        {{"2022-2024", "C:\\a\\net48\\Widget.dll"}, {"2025-", "C:\\a\\net8\\Widget.dll"}});
    foldStepOneBuild(p);
    EXPECT_EQ(p.firstRelease, "2022");
    EXPECT_EQ(p.lastRelease, "2024");
    ASSERT_EQ(p.furtherBuilds.size(), 1u);
    EXPECT_TRUE(addinBuilds(p).ok());
    const AddinProject record = buildRecord(p, addinBuilds(p).builds[1]);
    EXPECT_EQ(addinManifestPath(record), "C:\\a\\net8\\Autodesk.Widget.Inventor.addin");
    EXPECT_EQ(greaterThanVersion(record), "28");
    EXPECT_EQ(lessThanVersion(record), "");
}

}  // namespace
}  // namespace vantrel
