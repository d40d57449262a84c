// The version resources of real DLLs, read through Windows: a native add-in
// from its .rc, a .NET assembly from the attributes mcs turned into one.
#include "project/DllVersion.h"

#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

TEST(DllVersionFacts, NativeAndDotNetDllsTellTheirProduct) {
    const struct {
        const char* dll;
        DllVersionFacts facts;
        const char* version;
    } cases[] = {
        {"tests/tools/versionaddin.dll",
         {"2.3.4.5", "Sprocket Suite", "Sprocket tools for Inventor"},
         "2.3.4"},
        {"tests/dotnet/DotNetAddin-versioned.dll",
         {"4.5.6-beta", "Cog Suite", "Cog tools for Inventor"},
         "4.5.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dll);
        const auto facts = readDllVersionFacts(test::binaryPath(c.dll));
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->productVersion, c.facts.productVersion);
        EXPECT_EQ(facts->productName, c.facts.productName);
        EXPECT_EQ(facts->fileDescription, c.facts.fileDescription);
        EXPECT_EQ(threePartVersion(facts->productVersion), c.version);
    }
}

TEST(DllVersionFacts, NoResourceOrNoFileTellsNothing) {
    // The plain test add-in has no version resource. mcs writes one always,
    // with blanks and version 0.0.0.0 where the attributes are missing.
    EXPECT_FALSE(readDllVersionFacts(test::binaryPath("tests/tools/testaddin.dll")).has_value());
    AddinProject project;
    if (const auto facts =
            readDllVersionFacts(test::binaryPath("tests/dotnet/DotNetAddin-anycpu.dll"))) {
        EXPECT_TRUE(applyVersionFacts(*facts, project).empty());
    }
    EXPECT_FALSE(readDllVersionFacts(test::binaryPath("tests/tools/none.dll")).has_value());
    const std::string junk = test::joinPath(test::scratchFolder("dll-version"), "junk.dll");
    test::writeFile(junk, "MZ not really");
    EXPECT_FALSE(readDllVersionFacts(junk).has_value());
}

}  // namespace
}  // namespace vantrel
