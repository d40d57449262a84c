// Values are written as typed: a placeholder's text inside a value is never
// filled in again, and NSIS's compile-time ${define} and $%variable% are kept
// out of values that should show a dollar.
#include <gtest/gtest.h>

#include <map>

#include "generators/TemplateStore.h"
#include "generators/AddinManifestWriter.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "tests/generators/GeneratorTestKit.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

TEST(SubstituteAll, FillsEveryPlaceholderInOnePass) {
    const struct Case {
        const char* what;
        std::string text;
        std::vector<Substitution> substitutions;
        std::string expected;
    } cases[] = {
        {"a value holding a later placeholder", "#A #B", {{"#A", "#B"}, {"#B", "b"}}, "#B b"},
        {"a value holding an earlier placeholder", "#A #B", {{"#A", "a"}, {"#B", "#A"}}, "a #A"},
        {"a value holding itself", "#A", {{"#A", "#A#A"}}, "#A#A"},
        {"at one place the earlier entry wins", "#AB", {{"#A", "1"}, {"#AB", "2"}}, "1B"},
        {"a longer one listed first", "#AB #A", {{"#AB", "2"}, {"#A", "1"}}, "2 1"},
        {"a line break taken with its placeholder", "x\r\n#S", {{"\r\n#S", ""}}, "x"},
        {"an empty replacement deletes", "[#A]", {{"#A", ""}}, "[]"},
        {"nothing to fill", "plain", {{"#A", "a"}}, "plain"},
        {"an empty search is never matched", "ab", {{"", "x"}}, "ab"},
        {"a placeholder cut short at the end", "x#", {{"#A", "a"}}, "x#"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        substituteAll(text, c.substitutions);
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

TEST(NsisQuoting, ADollarBeforeABraceOrPercentSignStaysPlainText) {
    // Direct: makensis reads the text once; in a !define, once more where it is used.
    const struct Case {
        const char* value;
        const char* direct;
        const char* inDefine;
    } cases[] = {
        {"${NSISDIR}", "$$${U+7B}NSISDIR}", "$$${U+24}{U+7B}NSISDIR}"},
        {"$%PATH%", "$$${U+25}PATH%", "$$${U+24}{U+25}PATH%"},
        {"${U+24}", "$$${U+7B}U+24}", "$$${U+24}{U+7B}U+24}"},
        {"$${X}", "$$$$${U+7B}X}", "$$$$${U+24}{U+7B}X}"},
        {"$\\n and $\\r", "$$${U+5C}n and $$${U+5C}r", "$$${U+24}{U+5C}n and $$${U+24}{U+5C}r"},
        {"$$\\t", "$$$$${U+5C}t", "$$$$${U+24}{U+5C}t"},
        {"{ and %", "{ and %", "{ and %"},
        {"ends in $", "ends in $$", "ends in $$"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Escaped), c.direct) << c.value;
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Escaped, NsisPlace::InDefine), c.inDefine)
            << c.value;
    }
    // A path makensis opens takes no $$: a dollar before a backslash gets a
    // ".\\" that names the same folder, one before a brace or percent sign a code.
    const struct {
        const char* value;
        const char* direct;
        const char* inDefine;
    } paths[] = {
        {"\\\\srv\\docs$\\readme.txt", "\\\\srv\\docs$\\.\\readme.txt",
         "\\\\srv\\docs$\\.\\readme.txt"},
        {"C:\\${NSISDIR}\\lic.txt", "C:\\${U+24}{NSISDIR}\\lic.txt",
         "C:\\${U+24}{U+24}{NSISDIR}\\lic.txt"},
        {"C:\\$%TEMP%\\x", "C:\\${U+24}%TEMP%\\x", "C:\\${U+24}{U+24}%TEMP%\\x"},
        {"C:\\a$$b\\c$d.txt", "C:\\a$$b\\c$d.txt", "C:\\a$$b\\c$d.txt"},
        {"Inst%OS%.exe", "Inst%OS%.exe", "Inst%OS%.exe"},
    };
    for (const auto& c : paths) {
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Path), c.direct) << c.value;
        EXPECT_EQ(nsisQuoted(c.value, NsisDollar::Path, NsisPlace::InDefine), c.inDefine)
            << c.value;
    }
    // A folder meant for NSIS's variables keeps them.
    EXPECT_EQ(nsisQuoted("${NSISDIR}\\x", NsisDollar::Kept, NsisPlace::InDefine), "${NSISDIR}\\x");
}

TEST(SubstituteAll, ALineThatDefinesGetsTheDefinesReplacement) {
    std::string text = "Name \"#A\"\r\n  !define A \"#A\"\r\n;!define B \"#A\"\n!define C #A";
    substituteAll(text, {{"#A", "direct", std::string("defined")}});
    EXPECT_EQ(
        text,
        "Name \"direct\"\r\n  !define A \"defined\"\r\n;!define B \"direct\"\n!define C defined");
}

using test::MemoryFiles;  // the same paths on every host

class TypedTextTest : public ::testing::Test {
protected:
    TypedTextTest() {
        project_.dllPath = "C:\\Widget\\Widget.dll";
        deriveNames(project_);
        project_.clsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";
        // Each value holds other placeholders of every template.
        project_.menuName = "#SUPTDVER #CLSID";
        project_.description = "#Clsid #MenuName #INVCLSID #VERSION";
        project_.productName = "#CLSID #ADDINNAME !define VIEW_DOC";
        project_.productVersion = "#NAME";
        project_.minInventorVersion = "16";
        project_.dllIsDotNet = true;
    }
    std::string exeDir_ = test::scratchFolder("typed-text-exe");
    AddinProject project_;
    MemoryFiles files_;
};

TEST_F(TypedTextTest, TheRegistrationFilesHoldTheValuesAsTyped) {
    RegFileWriter writer(files_, exeDir_);
    writer.writeRegFiles(project_, "C:\\Widget\\Reg.reg", "C:\\Widget\\UnReg.reg");
    const std::string reg = files_.files["C:\\Widget\\Reg.reg"];
    EXPECT_NE(reg.find("\r\n@=\"#SUPTDVER #CLSID\"\r\n"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\r\n@=\"#Clsid #MenuName #INVCLSID #VERSION\"\r\n"), std::string::npos)
        << reg;
    // The template's own placeholder is still filled.
    EXPECT_NE(reg.find("\"SupportedSoftwareVersionGreaterThan\" = \"16\""), std::string::npos)
        << reg;
}

TEST_F(TypedTextTest, TheScriptAndTheManifestHoldTheValuesAsTyped) {
    NsiScriptWriter scriptWriter(files_, exeDir_, [] {
        return test::readFile(test::sourcePath("resources/InventorAddinTemplate.nsi"));
    });
    ASSERT_TRUE(scriptWriter.writeNsiScript(project_, "Widget.nsi").file.ok());
    const std::string script = files_.files["C:\\Widget\\Widget.nsi"];
    for (const char* line : {"Name \"#CLSID #ADDINNAME !define VIEW_DOC\"",
                             "!define VERSION \"#NAME\"", "!define ADDIN_NAME \"#SUPTDVER #CLSID\"",
                             "!define DESCRIPTION \"#Clsid #MenuName #INVCLSID #VERSION\""})
        EXPECT_NE(script.find(std::string("\r\n") + line), std::string::npos) << line;
    // The template's switch still works beside it: no readme was chosen.
    EXPECT_NE(script.find("\r\n;!define VIEW_DOC \"\""), std::string::npos);

    AddinManifestWriter manifestWriter(files_, exeDir_, nullptr);
    project_.dllFolder = "C:\\Widget\\";
    ASSERT_EQ(manifestWriter.writeAddinManifest(project_).end, ManifestWritten::Written);
    const std::string manifest = files_.files["C:\\Widget\\Autodesk.Widget.Inventor.addin"];
    EXPECT_NE(manifest.find("<DisplayName>#SUPTDVER #CLSID</DisplayName>"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<Description>#Clsid #MenuName #INVCLSID #VERSION</Description>"),
              std::string::npos)
        << manifest;
}

}  // namespace
}  // namespace vantrel
