// The installer script as written into the DLL's folder: built-in template
// from the program's resources, values, switches, and template files beside
// the program that are empty, locked, odd or absent.
#include "generators/NsiScriptWriter.h"

#include <gtest/gtest.h>

#include "app/WindowNarrator.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "generators/TemplateStore.h"
#include "tests/generators/GeneratorTestKit.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::joinPath;
using test::okBox;

TEST(DefaultNsiTemplate, IsTheResourceFileByteForByte) {
    const std::string file =
        test::readFile(test::sourcePath("resources/InventorAddinTemplate.nsi"));
    EXPECT_EQ(defaultNsiTemplate(), file);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string::size_type from = 0, at;
    while ((at = text.find("\r\n", from)) != std::string::npos) {
        out.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    out.push_back(text.substr(from));
    return out;
}

class NsiScriptTest : public ::testing::Test {
protected:
    NsiScriptTest() {
        project_.dllPath = joinPath(dllDir_, "Widget.dll");
        deriveNames(project_);
        project_.clsid = "{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}";
        project_.menuName = "Widget";
        project_.description = "Adds \"smart\" parts";
        project_.installDir = "$PROGRAMFILES\\Widget";
        project_.productName = "Widget";
        project_.productVersion = "2.1";
        test::writeFile(readme_, "Read me.\r\n");
        test::writeFile(licence_, "Licence.\r\n");
    }
    void write() {
        WindowNarrator(prompt_).tellScriptFile(writer_.writeNsiScript(project_, "Widget.nsi"));
    }
    std::string script() const { return test::readFile(scriptPath_); }
    std::string templatePath() const { return joinPath(exeDir_, "InventorAddinTemplate.nsi"); }
    Asked notFoundWarning() const {
        return okBox("Not Found or Empty file: " + templatePath() + "\r\nusing built in default",
                     kAppTitle, Icon::Critical);
    }

    std::string dllDir_ = test::scratchFolder("nsi-script");
    std::string exeDir_ = test::scratchFolder("nsi-script-exe");
    std::string scriptPath_ = joinPath(dllDir_, "Widget.nsi");
    std::string readme_ = joinPath(dllDir_, "Read Me.txt");
    std::string licence_ = joinPath(dllDir_, "Licence.txt");
    AddinProject project_;
    test::FaultyFileSystem files_;
    test::ScriptedPrompt prompt_;
    NsiScriptWriter writer_{files_, exeDir_, defaultNsiTemplate};
};

TEST_F(NsiScriptTest, FillsTheDefinesAndSwitchesOffWhatIsMissing) {
    struct Case {
        bool readme, licence, r6;
    };
    for (const Case c : {Case{true, true, true}, Case{false, false, false}, Case{true, false, true},
                         Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "readme " << c.readme << " licence " << c.licence << " R6 " << c.r6);
        project_.readmePath = c.readme ? readme_ : "";
        project_.licensePath = c.licence ? licence_ : "";
        project_.r6Category = c.r6;
        write();
        const std::vector<std::string> l = lines(script());
        ASSERT_EQ(l.size(), 152u);  // 151 lines, each ending in CRLF
        EXPECT_EQ(l[151], "");
        const std::vector<std::string> defines(l.begin() + 11, l.begin() + 25);
        const std::string lic =
            c.licence ? "!define LIC_FILE \"" + licence_ + "\"" : ";!define LIC_FILE \"\"";
        const std::string doc =
            c.readme ? "!define VIEW_DOC \"" + readme_ + "\"" : ";!define VIEW_DOC \"\"";
        EXPECT_EQ(
            defines,
            (std::vector<std::string>{
                "Name \"Widget\"",
                "!define PRODUCT \"Widget\"             ;The Addin software Name here",
                "!define VERSION \"2.1\"             ;The Addin software version here",
                "!define ADDIN_DLL \"Widget.dll\"         ;The Addin Dll",
                "!define ADDIN_NAME \"Widget\"       ;Name that shows up in the Inventor Addin "
                "Manager",
                "!define DESCRIPTION \"Adds $\\\"smart$\\\" parts\"    ;Description that shows up "
                "in the Inventor Addin Manager",
                "!define UNINST_EXE  \"UninstWidget.exe\" ;Name of the uninstall program",
                "!define VER_GREATER_THAN \"5\"            ;one less than the target Inventor "
                "Version (use 5 for R6+)",
                "!define INST_FILE   \"InstWidget.exe\"   ;The install program name",
                "!define ADDIN_CLSID \"{0D1F2E3C-4B5A-4978-8695-A4B3C2D1E0F9}\"  ;Class ID for "
                "Your Inventor Addin",
                lic +
                    "\t        ;License file typically located in NSIS\\COntent\\License directory",
                "!define INST_DEF_DIR \"$PROGRAMFILES\\Widget\" ;C:\\Program Files\\ will be "
                "prepended",
                l[23],
                doc +
                    " ;File to launch at Install, Comment out and this option will not be used"}));

        const std::string category = c.r6 ? kInventorR6Category : kInventorPreR6Category;
        EXPECT_EQ(l[110], "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Implemented Categories\\" +
                              category + "\" \"\" \"\"");
        EXPECT_EQ(l[111], "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Required Categories\\" +
                              category + "\" \"\" \"\"");
        const std::string docName = c.readme ? "Read Me.txt" : "";
        EXPECT_EQ(l[121], "     ExecShell \"open\" \"$INSTDIR\\" + docName + "\"");
        EXPECT_EQ(l[143], "    Delete \"$INSTDIR\\" + docName + "\"");
    }
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{notFoundWarning()});
}

// The registration file carries the last release; so does the installer.
TEST_F(NsiScriptTest, TheLastReleaseIsRegisteredBesideTheFirst) {
    const std::string greater =
        "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Settings\" "
        "\"SupportedSoftwareVersionGreaterThan\" \"${VER_GREATER_THAN}..\"";
    project_.firstRelease = "2022";
    project_.lastRelease = "2024";
    write();
    std::vector<std::string> l = lines(script());
    ASSERT_EQ(l.size(), 153u);
    EXPECT_EQ(l[18].substr(0, 28), "!define VER_GREATER_THAN \"25");
    EXPECT_EQ(l[114], greater);
    EXPECT_EQ(l[115],
              "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Settings\" "
              "\"SupportedSoftwareVersionLessThan\" \"29..\"");

    // Every later release: no such line.
    project_.lastRelease.clear();
    write();
    l = lines(script());
    ASSERT_EQ(l.size(), 152u);
    EXPECT_EQ(l[114], greater);
    EXPECT_EQ(l[115].find("LessThan"), std::string::npos);

    // A template's own write is followed, its comments and messages are not.
    std::string own =
        ";\"SupportedSoftwareVersionGreaterThan\" is written below\r\n"
        "WriteRegStr HKLM \"Software\\Widget\" \"SupportedSoftwareVersionGreaterThan\" "
        "\"${VER_GREATER_THAN}\"";
    addLessThanLine(own, "29");
    EXPECT_EQ(own,
              ";\"SupportedSoftwareVersionGreaterThan\" is written below\r\n"
              "WriteRegStr HKLM \"Software\\Widget\" \"SupportedSoftwareVersionGreaterThan\" "
              "\"${VER_GREATER_THAN}\"\r\n"
              "WriteRegStr HKLM \"Software\\Widget\" \"SupportedSoftwareVersionLessThan\" \"29\"");
    std::string none = "DetailPrint \"SupportedSoftwareVersionGreaterThan\"\r\n";
    addLessThanLine(none, "29");
    EXPECT_EQ(none, "DetailPrint \"SupportedSoftwareVersionGreaterThan\"\r\n");
}

TEST_F(NsiScriptTest, ReadmeDeletedSinceItWasChosenSwitchesItOffButKeepsThePath) {
    project_.readmePath = joinPath(dllDir_, "Gone.txt");
    project_.licensePath = dllDir_;  // a folder is no licence file
    write();
    const std::string text = script();
    EXPECT_NE(text.find("\r\n;!define VIEW_DOC \"" + project_.readmePath + "\" ;File to launch"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n;!define LIC_FILE \"" + dllDir_ + "\"\t"), std::string::npos);
}

TEST_F(NsiScriptTest, PlaceholdersInsideValuesAreWrittenAsTyped) {
    project_.productName = "Widget #VERSION";
    write();
    EXPECT_NE(script().find("\r\nName \"Widget #VERSION\"\r\n"), std::string::npos);
}

TEST_F(NsiScriptTest, TemplateFilesBesideTheProgram) {
    struct Case {
        const char* what;
        std::string templateText;
        std::string expected;
        std::vector<Asked> asked;
    };
    const Case cases[] = {
        {"empty file: the built-in one", "", "", {notFoundWarning()}},
        {"no placeholders and no defines: unchanged",
         "; a script of our own\r\nName \"fixed\"\r\n",
         "; a script of our own\r\nName \"fixed\"\r\n",
         {}},
        {"NUL and cp1252 bytes kept",
         test::bytes("Name \"#NAME\"\r\n\0\x80\xE9\xFF #name\r\n"),
         test::bytes("Name \"Widget\"\r\n\0\x80\xE9\xFF #name\r\n"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A longer earlier script must not shine through a shorter new one.
        test::writeFile(scriptPath_, std::string(20000, 'x'));
        test::writeFile(templatePath(), c.templateText);
        prompt_.asked.clear();
        // A writer of its own, which has noticed nothing yet.
        NsiScriptWriter writer{files_, exeDir_, defaultNsiTemplate};
        WindowNarrator(prompt_).tellScriptFile(writer.writeNsiScript(project_, "Widget.nsi"));
        const std::string text = script();
        if (c.expected.empty())
            EXPECT_EQ(text.rfind(";NSIS Version 2.0 Script using Modern Interface\r\n", 0), 0u);
        else
            EXPECT_EQ(text, c.expected);
        EXPECT_EQ(prompt_.asked, c.asked);
    }
}

TEST_F(NsiScriptTest, LockedTemplateWarnsAtEveryLoad) {
    test::writeFile(templatePath(), "Name \"#NAME\"\r\n");
    HANDLE lock = CreateFileA(templatePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    write();
    write();
    CloseHandle(lock);

    const Asked warning = okBox("Failed to open: " + templatePath() + "\r\nusing built in defaults",
                                kAppTitle, Icon::Critical);
    EXPECT_EQ(prompt_.asked, (std::vector<Asked>{warning, warning}));
    EXPECT_EQ(script().rfind(";NSIS Version 2.0 Script using Modern Interface\r\n", 0), 0u);
}

TEST_F(NsiScriptTest, UnwritableTargetNamesTheBareScriptAndKeepsTheOldOne) {
    // A folder that does not exist cannot be opened.
    project_.dllPath = joinPath(joinPath(dllDir_, "missing"), "Widget.dll");
    write();
    EXPECT_EQ(prompt_.asked,
              (std::vector<Asked>{notFoundWarning(), okBox("Failed to open: Widget.nsi")}));

    // A write that fails midway leaves the earlier script as it was.
    project_.dllPath = joinPath(dllDir_, "Widget.dll");
    test::writeFile(scriptPath_, "an earlier script");
    files_.unwritable.insert(scriptPath_);
    prompt_.asked.clear();
    write();
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{okBox("Failed to write: Widget.nsi")});
    EXPECT_EQ(script(), "an earlier script");
}

}  // namespace
}  // namespace vantrel
