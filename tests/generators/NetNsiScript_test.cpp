// The registry-free installer script of a .NET add-in, from its own
// template: every placeholder filled, nothing registered, and a template
// file of its own beside the program.
#include "generators/NsiScriptWriter.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"

#include <regex>

#include "tests/generators/GeneratorTestKit.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::joinPath;
using test::okBox;

std::string registeredTemplate() {
    return test::readFile(test::sourcePath("resources/InventorAddinTemplate.nsi"));
}
std::string registryFreeTemplate() {
    return test::readFile(test::sourcePath("resources/InventorAddinNetTemplate.nsi"));
}

class NetNsiScriptTest : public ::testing::Test {
protected:
    NetNsiScriptTest() {
        project_.dllPath = "My.Widget.dll";
        deriveNames(project_);
        project_.dllIsDotNet = true;
        project_.clsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";
        project_.menuName = "Widget";
        project_.description = "Widget tools";
        project_.productName = "Widget";
        project_.productVersion = "2.1";
        project_.readmePath = readme_;
        test::writeFile(readme_, "Read me.\r\n");
    }
    // The DLL is named without a folder, so the script goes where its name says.
    std::string write(NsiTemplate which) {
        const ScriptOutcome outcome = writer_.writeNsiScript(project_, script_, which);
        WindowNarrator(prompt_).tellScriptFile(outcome);
        EXPECT_TRUE(outcome.file.ok());
        return test::readFile(script_);
    }
    std::string templateFile(const char* name) const { return joinPath(exeDir_, name); }

    std::string exeDir_ = test::scratchFolder("net-nsi-exe");
    std::string readme_ = joinPath(test::scratchFolder("net-nsi"), "Read Me.txt");
    std::string script_ = joinPath(test::scratchFolder("net-nsi-out"), "Widget.nsi");
    AddinProject project_;
    test::FaultyFileSystem files_;
    test::ScriptedPrompt prompt_;
    NsiScriptWriter writer_{files_, exeDir_, registeredTemplate, registryFreeTemplate};
};

TEST_F(NetNsiScriptTest, FillsEveryPlaceholderAndRegistersNothing) {
    const std::string text = write(NsiTemplate::RegistryFree);

    EXPECT_FALSE(std::regex_search(text, std::regex("#[A-Z]{4,}"))) << text;
    for (const std::string& line : std::vector<std::string>{
             "!define ADDIN_DLL \"My.Widget.dll\"",
             "!define ADDIN_MANIFEST \"Autodesk.My.Widget.Inventor.addin\"",
             "!define UNINST_EXE  \"UninstMy.Widget.exe\"",
             "!define INST_FILE   \"InstMy.Widget.exe\"",
             "!define VIEW_DOC \"" + readme_ + "\"",
             ";!define LIC_FILE \"\"",
             "!insertmacro MULTIUSER_PAGE_INSTALLMODE",
         })
        EXPECT_NE(text.find("\r\n" + line), std::string::npos) << line;
    for (const char* never : {"RegDLL", "RegDll", "HKCR", "WriteRegStr HKLM", "InstallDir "})
        EXPECT_EQ(text.find(never), std::string::npos) << never;
    // The registry-free template's own warning, not the other's.
    EXPECT_EQ(prompt_.asked,
              std::vector<Asked>{
                  okBox("Not Found or Empty file: " + templateFile("InventorAddinNetTemplate.nsi") +
                            "\r\nusing built in default",
                        kAppTitle, Icon::Critical)});
}

TEST_F(NetNsiScriptTest, EachKindTakesItsOwnTemplateFileBesideTheProgram) {
    test::writeFile(templateFile("InventorAddinTemplate.nsi"),
                    "registered #ADDINDLL #ADDINMANIFEST");
    test::writeFile(templateFile("InventorAddinNetTemplate.nsi"), "free #ADDINDLL #ADDINMANIFEST");
    EXPECT_EQ(write(NsiTemplate::RegistryFree),
              "free My.Widget.dll Autodesk.My.Widget.Inventor.addin");
    EXPECT_EQ(write(NsiTemplate::Registered),
              "registered My.Widget.dll Autodesk.My.Widget.Inventor.addin");
    EXPECT_TRUE(prompt_.asked.empty());
}

}  // namespace
}  // namespace vantrel
