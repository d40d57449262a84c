// A '$' in the values of the built-in installer script: doubled where NSIS
// would read a variable, as typed in the install folder and in the paths
// makensis opens itself while compiling.
#include "generators/NsiScriptWriter.h"

#include <gtest/gtest.h>

#include <map>

#include "project/FileSystem.h"
#include "tests/generators/GeneratorTestKit.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

// Files under a Windows folder, held in memory, so the script lands under
// the same path on every host; the rest is the real file system.
class WindowsFolderFiles : public StdFileSystem {
public:
    bool fileExists(const std::string& path) override { return files.count(path) != 0; }
    WriteOutcome writeWhole(const std::string& path, const std::string& data) override {
        files[path] = data;
        return WriteOutcome{};
    }
    std::map<std::string, std::string> files;
};

std::string builtInTemplate() {
    return test::readFile(test::sourcePath("resources/InventorAddinTemplate.nsi"));
}

TEST(NsiValues, DollarIsDoubledExceptInTheInstallFolderAndCompileTimePaths) {
    WindowsFolderFiles files;
    NsiScriptWriter writer{files, test::scratchFolder("nsi-values-exe"), builtInTemplate};

    AddinProject project;
    project.dllPath = "C:\\Widget\\Cost$.dll";
    deriveNames(project);
    project.clsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";
    project.menuName = "Costs $5";
    project.description = "Saves $$ and \"time\"";
    project.minInventorVersion = "5$";
    project.installDir = "$PROGRAMFILES\\Costs $5";
    project.productName = "Widget$";
    project.productVersion = "$2.1";
    project.readmePath = "C:\\Widget\\Read$Me.txt";
    project.licensePath = "C:\\Widget\\Lic$ence.txt";
    files.files[project.readmePath] = "Read me.";
    files.files[project.licensePath] = "Licence.";

    ASSERT_TRUE(writer.writeNsiScript(project, "Cost.nsi").file.ok());
    const std::string script = files.files["C:\\Widget\\Cost.nsi"];

    const char* const lines[] = {
        "Name \"Widget$$\"",
        "!define PRODUCT \"Widget$$\"",
        "!define VERSION \"$$2.1\"",
        "!define ADDIN_DLL \"Cost$$.dll\"",
        "!define ADDIN_NAME \"Costs $$5\"",
        "!define DESCRIPTION \"Saves $$$$ and $\\\"time$\\\"\"",
        "!define UNINST_EXE  \"UninstCost$$.exe\"",
        "!define VER_GREATER_THAN \"5$$\"",
        "!define ADDIN_CLSID \"{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}\"",
        "     ExecShell \"open\" \"$INSTDIR\\Read$$Me.txt\"",
        "    Delete \"$INSTDIR\\Read$$Me.txt\"",
        // Variables meant, or read by makensis as typed.
        "!define INST_DEF_DIR \"$PROGRAMFILES\\Costs $5\"",
        "!define INST_FILE   \"InstCost$.exe\"",
        "!define LIC_FILE \"C:\\Widget\\Lic$ence.txt\"",
        "!define VIEW_DOC \"C:\\Widget\\Read$Me.txt\"",
    };
    for (const char* line : lines)
        EXPECT_NE(script.find(std::string("\r\n") + line), std::string::npos) << line;
}

}  // namespace
}  // namespace vantrel
