// The builds of one add-in read from the tests' own .NET assemblies: a .NET
// Framework build and a .NET 8 build of one class pass for their releases;
// another class, a .NET 8 build for a release that runs the .NET Framework,
// a DLL that is not there or declares nothing are refused by name.
#include <gtest/gtest.h>

#include "loadcheck/BuildsCheck.h"
#include "project/AddinBuilds.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

const char kClass[] = "{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}";  // AddinNet48 and AddinNet8Twin
const char kNet48[] = "C:\\W\\net48\\Widget.dll";
const char kNet8[] = "C:\\W\\net8\\Widget.dll";

std::string fixture(const std::string& name) {
    return test::readFile(test::binaryPath("tests/netaddins/" + name + ".dll"));
}

struct Builds {
    test::MemoryFiles files;
    AddinProject project;

    Builds() {
        files.files[kNet48] = fixture("AddinNet48");
        files.files[kNet8] = fixture("AddinNet8Twin");
        project.dllPath = kNet48;
        deriveNames(project);
        project.clsid = kClass;
        project.dllIsDotNet = true;
        project.firstRelease = "2022";
        project.lastRelease = "2024";
        project.furtherBuilds = {{"2025-", kNet8}};
    }
};

TEST(BuildsCheck, AFrameworkAndANet8BuildOfOneClassPass) {
    Builds b;
    EXPECT_EQ(buildsCheck(b.project, b.files), std::nullopt);
}

TEST(BuildsCheck, RefusesNamingTheBuildAndTheReason) {
    const std::string net8Build = "The build for 2025 and later (C:\\W\\net8\\Widget.dll)";
    struct Case {
        const char* name;
        void (*change)(Builds&);
        std::string expected;
    };
    const Case cases[] = {
        {"another class", [](Builds& b) { b.files.files[kNet8] = fixture("AddinNet8"); },
         net8Build +
             " declares the class {5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D}, and the DLL of step 1 "
             "{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}: the builds of one add-in share one ClassId, "
             "so that Inventor loads it once in each release."},
        {".NET 8 for 2024",
         [](Builds& b) {
             b.project.furtherBuilds = {{"2024-", kNet8}}, b.project.lastRelease = "2023";
         },
         "The build for 2024 and later (C:\\W\\net8\\Widget.dll) targets .NET 8 "
         "(.NETCoreApp,Version=v8.0), "
         "which Inventor 2024 cannot load: it runs .NET Framework 4.8. Give this build the "
         "releases that "
         "run it, and another build the ones before."},
        {"step 1 itself .NET 8 before 2025",
         [](Builds& b) {
             b.project.dllPath = kNet8;
             b.project.furtherBuilds = {{"2025-", kNet48}};
         },
         "The build for 2022 to 2024 (C:\\W\\net8\\Widget.dll) targets .NET 8 "
         "(.NETCoreApp,Version=v8.0), "
         "which Inventor 2022 cannot load: it runs .NET Framework 4.8. Give this build the "
         "releases that "
         "run it, and another build the ones before."},
        {"not there", [](Builds& b) { b.files.files.erase(kNet8); },
         net8Build + " cannot be read: it is not there"},
        {"no class", [](Builds& b) { b.files.files[kNet8] = fixture("AddinNone"); },
         net8Build +
             " declares no add-in class: Inventor could not create it from its .addin file."},
        {"a registered add-in", [](Builds& b) { b.project.dllIsDotNet = false; },
         kMsgBuildsNeedAddinFile},
        {"a gap", [](Builds& b) { b.project.lastRelease = "2023"; },
         "No build serves Inventor 2024, between the build for 2022 to 2023 "
         "(C:\\W\\net48\\Widget.dll) and "
         "the build for 2025 and later (C:\\W\\net8\\Widget.dll): give a build those releases, or "
         "move the "
         "first release of step 2."},
    };
    for (const Case& c : cases) {
        Builds b;
        c.change(b);
        EXPECT_EQ(buildsCheck(b.project, b.files), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vantrel
