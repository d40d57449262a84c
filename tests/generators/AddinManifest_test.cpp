// The registry-free add-in manifest of a .NET add-in: built-in template,
// written bytes, values escaped and turned into UTF-8, templates beside the
// program, and failed writes.
#include "generators/AddinManifestWriter.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"

#include <filesystem>

#include "generators/TemplateStore.h"
#include "tests/generators/GeneratorTestKit.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::joinPath;
using test::okBox;

TEST(Windows1252ToUtf8, MapsEveryKindOfByte) {
    const struct {
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {"", ""},
        {"Widget 1.0", "Widget 1.0"},
        {"\x80", "\xE2\x82\xAC"},  // the euro sign, in the 0x80 row
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\x9F", "\xC5\xB8"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined
        {"caf\xE9", "caf\xC3\xA9"},  // Latin-1 from 0xA0 up
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(windows1252ToUtf8(c.ansi), c.utf8) << c.ansi;
}

const char* const kClsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";

class AddinManifestTest : public ::testing::Test {
protected:
    AddinManifestTest() {
        project_.dllPath = "Widget.dll";
        deriveNames(project_);
        // The DLL's folder as deriveNames gives it on Windows, in the host's
        // own separator.
        project_.dllFolder = joinPath(dir_, "");
        project_.dllIsDotNet = true;
        project_.clsid = kClsid;
        project_.menuName = "Widget";
        project_.description = "Widget tools";
        project_.minInventorVersion = "16";
    }
    // True when a manifest was written.
    bool write() {
        const ManifestOutcome outcome = writer_.writeAddinManifest(project_);
        WindowNarrator(prompt_).tellManifest(outcome);
        return outcome.end == ManifestWritten::Written;
    }
    std::string manifest() const { return test::readFile(path_); }
    std::string templatePath() const { return joinPath(exeDir_, "InventorAddinTemplate.addin"); }
    Asked notFoundWarning() const {
        return okBox("Not Found or Empty file: " + templatePath() + "\r\nusing built in default",
                     kAppTitle, Icon::Critical);
    }

    std::string dir_ = test::scratchFolder("manifest");
    std::string exeDir_ = test::scratchFolder("manifest-exe");
    std::string path_ = joinPath(dir_, "Autodesk.Widget.Inventor.addin");
    AddinProject project_;
    test::FaultyFileSystem files_;
    test::ScriptedPrompt prompt_;
    AddinManifestWriter writer_{files_, exeDir_, windows1252ToUtf8};
};

TEST_F(AddinManifestTest, ADotNetAddinGetsTheGoldenFileBesideItsDll) {
    EXPECT_EQ(addinManifestName(project_), "Autodesk.Widget.Inventor.addin");
    EXPECT_TRUE(write());
    EXPECT_EQ(manifest(), test::readFile(test::sourcePath(
                              "tests/generators/fixtures/Autodesk.Widget.Inventor.addin")));
    // A second write replaces the file whole and warns no more.
    test::writeFile(path_, std::string(5000, 'x'));
    EXPECT_TRUE(write());
    EXPECT_EQ(manifest(), test::readFile(test::sourcePath(
                              "tests/generators/fixtures/Autodesk.Widget.Inventor.addin")));
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{notFoundWarning()});
}

TEST_F(AddinManifestTest, ANativeDllGetsNoneAndNothingIsAsked) {
    project_.dllIsDotNet = false;
    EXPECT_FALSE(write());
    EXPECT_FALSE(test::fileExists(path_));
    EXPECT_TRUE(prompt_.asked.empty());
}

// Its embedded manifest declares the class in use: Inventor loads it unregistered.
TEST_F(AddinManifestTest, ANativeDllWhoseOwnManifestNamesTheClassGetsOne) {
    project_.dllIsDotNet = false;
    project_.registryFree = true;
    EXPECT_TRUE(write());
    EXPECT_EQ(manifest(), test::readFile(test::sourcePath(
                              "tests/generators/fixtures/Autodesk.Widget.Inventor.addin")));
}

// Only releases from 2027 read the element: a build that older ones load never gets it.
TEST_F(AddinManifestTest, TheAssemblyContextIsWrittenOnlyForBuildsFrom2027On) {
    const std::string element = "  <UseInventorAssemblyContext>0</UseInventorAssemblyContext>\r\n</Addin>";
    struct Case {
        const char* first;
        const char* last;
        const char* context;
        bool written;
    } cases[] = {
        {"2027", "", "0", true},   {"2027", "2027", "0", true}, {"2025", "", "0", false},
        {"2022", "2024", "0", false}, {"2027", "", "", false},
    };
    for (const Case& c : cases) {
        project_.minInventorVersion.clear();
        project_.firstRelease = c.first;
        project_.lastRelease = c.last;
        project_.assemblyContext = c.context;
        ASSERT_TRUE(write());
        EXPECT_EQ(manifest().find(element) != std::string::npos, c.written) << c.first;
        EXPECT_EQ(manifest().find("UseInventorAssemblyContext") != std::string::npos, c.written);
    }
}

TEST_F(AddinManifestTest, ValuesAreEscapedAndTurnedIntoUtf8) {
    project_.dllPath = "R&D's.dll";
    deriveNames(project_);
    project_.dllFolder = joinPath(dir_, "");
    project_.menuName = "Tom & Jerry's \"Best\" <Widget>";
    project_.description = "\x93Smart\x94 parts \x80 5 & caf\xE9";
    project_.minInventorVersion = "16'>";
    ASSERT_TRUE(write());
    const std::string text = test::readFile(joinPath(dir_, "Autodesk.R&D's.Inventor.addin"));
    for (const char* line : {
             "  <DisplayName>Tom &amp; Jerry&apos;s &quot;Best&quot; "
             "&lt;Widget&gt;</DisplayName>\r\n",
             "  <Description>\xE2\x80\x9CSmart\xE2\x80\x9D parts \xE2\x82\xAC 5 &amp; caf\xC3\xA9"
             "</Description>\r\n",
             "  <Assembly>R&amp;D&apos;s.dll</Assembly>\r\n",
             "  "
             "<SupportedSoftwareVersionGreaterThan>16&apos;&gt;..</"
             "SupportedSoftwareVersionGreaterThan>\r\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // Only the values: the markup keeps its own quotes and brackets.
    EXPECT_EQ(text.rfind(
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Addin Type=\"Standard\">\r\n", 0),
              0u);
}

TEST_F(AddinManifestTest, ATemplateBesideTheProgramReplacesTheBuiltInOne) {
    // Either template's placeholders; its own text is UTF-8 already and is
    // kept byte for byte; placeholders match case-sensitively.
    test::writeFile(templatePath(),
                    "<Addin>caf\xC3\xA9 #CLSID #Clsid #ADDINNAME #MenuName #DESCRIPTION "
                    "#Description #ADDINDLL #IVVERGREATERTHAN #clsid</Addin>");
    project_.menuName = "W\xE9";
    ASSERT_TRUE(write());
    EXPECT_EQ(manifest(), "<Addin>caf\xC3\xA9 " + std::string(kClsid) + " " + kClsid +
                              " W\xC3\xA9 W\xC3\xA9 Widget tools Widget tools Widget.dll 16 "
                              "#clsid</Addin>");
    EXPECT_TRUE(prompt_.asked.empty());
}

TEST_F(AddinManifestTest, AFailedWriteIsToldAndLeavesTheOldFile) {
    write();
    prompt_.asked.clear();
    test::writeFile(path_, "an older manifest");
    files_.unwritable.insert(path_);
    EXPECT_FALSE(write());
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{okBox("Failed to write: " + path_)});
    EXPECT_EQ(manifest(), "an older manifest");

    // A folder that is gone cannot be opened.
    prompt_.asked.clear();
    project_.dllFolder = joinPath(joinPath(dir_, "missing"), "");
    EXPECT_FALSE(write());
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{okBox("Failed to open: " + project_.dllFolder +
                                                      "Autodesk.Widget.Inventor.addin")});

    // Nor can a target that stands but cannot be replaced.
    prompt_.asked.clear();
    project_.dllFolder = joinPath(joinPath(dir_, "taken"), "");
    std::filesystem::create_directories(
        std::filesystem::u8path(project_.dllFolder + "Autodesk.Widget.Inventor.addin"));
    EXPECT_FALSE(write());
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{okBox("Failed to open: " + project_.dllFolder +
                                                      "Autodesk.Widget.Inventor.addin")});
}

}  // namespace
}  // namespace vantrel
