// The built-in installer script template, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

// Every line of the template; null where the wording is ours to choose.
// The readme is opened and deleted in the install folder under its own file
// name, #DOCFILE.
const char* const kTemplateLines[] = {
    ";NSIS Version 2.0 Script using Modern Interface",
    nullptr,  // 2: credit comment, own wording
    ";Generic Setup for Inventor R6+ Addins",
    ";Add other files into the Installer Section. Only the main dll is there in the template",
    ";  and don't forget to add them to the uninstall section if you want them deleted",
    ";Check the location and name of the Source License File, it is expected to be in a directory",
    "; under where you installed NSIS \\Contrib\\Licenses\\",
    ";Check the location of the MUI_SPECIALBITMAP if you are adding your own bitamp",
    "",
    ";------------------------------",
    ";Defines for Inventor Addins",
    "Name \"#NAME\"",
    "!define PRODUCT \"#PRODUCT\"             ;The Addin software Name here",
    "!define VERSION \"#VERSION\"             ;The Addin software version here",
    "!define ADDIN_DLL \"#ADDINDLL\"         ;The Addin Dll",
    "!define ADDIN_NAME \"#ADDINNAME\"       ;Name that shows up in the Inventor Addin Manager",
    "!define DESCRIPTION \"#DESCRIPTION\"    ;Description that shows up in the Inventor Addin "
    "Manager",
    "!define UNINST_EXE  \"#UNINSTALLEXE\" ;Name of the uninstall program",
    "!define VER_GREATER_THAN \"#IVVERGREATERTHAN\"            ;one less than the target Inventor "
    "Version (use 5 for R6+)",
    "!define INST_FILE   \"#INSTALLEXE\"   ;The install program name",
    "!define ADDIN_CLSID \"#CLSID\"  ;Class ID for Your Inventor Addin",
    "!define LIC_FILE \"#LICENSE\"\t        ;License file typically located in "
    "NSIS\\COntent\\License directory",
    "!define INST_DEF_DIR \"#INSTDEFDIR\" ;C:\\Program Files\\ will be prepended",
    nullptr,  // 24: commented-out branding line, own address
    "!define VIEW_DOC \"#README\" ;File to launch at Install, Comment out and this option will not "
    "be used",
    "",
    ";--------- End Addin Defines -------------------",
    "",
    "!include \"MUI.nsh\"",
    ";--------------------------------",
    ";Configuration",
    "",
    "  ;General",
    "  OutFile \"${INST_FILE}\"",
    "",
    "  ;Folder selection page",
    "  InstallDir \"${INST_DEF_DIR}\"",
    "  ",
    "  ;Remember install folder",
    "  InstallDirRegKey HKCU \"Software\\${PRODUCT}\" \"\"",
    "",
    ";--------------------------------",
    ";Modern UI Configuration",
    ";Pages",
    ";!define MUI_FINISHPAGE_NOAUTOCLOSE ;comment out if you want to jump to the finish page",
    "!insertmacro MUI_PAGE_WELCOME",
    "!ifdef LIC_FILE",
    "  !insertmacro MUI_PAGE_LICENSE \"$(LIC_TEXT)\"",
    "!endif",
    "!insertmacro MUI_PAGE_DIRECTORY",
    "; !insertmacro MUI_PAGE_COMPONENTS ;if you have components to select",
    "!insertmacro MUI_PAGE_INSTFILES",
    "!insertmacro MUI_PAGE_FINISH",
    "",
    "!insertmacro MUI_UNPAGE_WELCOME",
    "!insertmacro MUI_UNPAGE_CONFIRM",
    "!insertmacro MUI_UNPAGE_INSTFILES",
    "!insertmacro MUI_UNPAGE_FINISH",
    ";--------------------------------",
    ";Languages",
    "!insertmacro MUI_LANGUAGE \"English\"",
    nullptr,  // why the licence is read here, own wording
    "!ifdef LIC_FILE",
    "  LicenseLangString LIC_TEXT ${LANG_ENGLISH} \"${LIC_FILE}\"",
    "!endif",
    ";--------------------------------",
    ";Language Strings",
    "",
    ";Descriptions used in the Component selection dialog if used",
    ";LangString DESC_SecCopyUI ${LANG_ENGLISH} \"Copy the ${INST_FILE} file to the application "
    "folder.\"",
    "",
    ";--------------------------------",
    ";Data",
    "!ifdef LIC_FILE",
    "LicenseData \"${LIC_FILE}\"",
    "!endif",
    "",
    ";--------------------------------",
    ";Installer Sections",
    "",
    "Section \"InstallAddin\" SecCopyUI",
    "",
    "  ;ADD YOUR OWN STUFF HERE!",
    "",
    "  SetOutPath \"$INSTDIR\"",
    "  File \"${ADDIN_DLL}\"",
    "  !ifdef VIEW_DOC",
    "    File /nonfatal \"${VIEW_DOC}\"",
    "  !endif",
    "  ;Store install folder",
    "  WriteRegStr HKCU \"Software\\${PRODUCT}\" \"\" $INSTDIR",
    "  ",
    "  ;Create uninstaller",
    "  WriteUninstaller \"$INSTDIR\\${UNINST_EXE}\"",
    "  WriteRegStr HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ADDIN_NAME}\" "
    "\"DisplayName\" \"${PRODUCT}\"",
    "  WriteRegStr HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ADDIN_NAME}\" "
    "\"UninstallString\" \"$INSTDIR\\${UNINST_EXE}\"",
    "SectionEnd",
    "",
    ";----------------------",
    "Section \"Registry\" SetReg",
    "  ClearErrors",
    "  RegDLL \"$INSTDIR\\${ADDIN_DLL}\"",
    "  IfErrors 0 Registered",
    "    MessageBox MB_OK|MB_ICONSTOP \"The add-in could not be "
    "registered:$\\r$\\n$INSTDIR\\${ADDIN_DLL}\" /SD IDOK",
    "    SetErrorLevel 3",
    "    Abort",
    "  Registered:",
    "  Sleep 1000",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\" \"\" \"${ADDIN_NAME}\"",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Description\" \"\" \"${DESCRIPTION}\"",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Implemented Categories\\#INVCLSID\" \"\" \"\"",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Required Categories\\#INVCLSID\" \"\" \"\"",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Settings\" \"LoadOnStartUp\" \"1\"",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Settings\" \"Type\" \"Standard\"",
    "  WriteRegStr HKCR \"CLSID\\${ADDIN_CLSID}\\Settings\" "
    "\"SupportedSoftwareVersionGreaterThan\" \"${VER_GREATER_THAN}..\"",
    "SectionEnd",
    "",
    ";----------------------",
    "Section \"View Help\" ViewHelp",
    "!ifdef VIEW_DOC",
    "  MessageBox MB_YESNO|MB_ICONQUESTION \"Would you like View the Documentation?\" /SD IDNO "
    "IDNO NoDoc",
    "     ExecShell \"open\" \"$INSTDIR\\#DOCFILE\"",
    "  NoDoc:",
    "!endif",
    "SectiOnEnd",
    ";----------------------",
    "",
    ";Descriptions used in components to install page (description Text Stings per Section",
    ";!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN",
    ";  !insertmacro MUI_DESCRIPTION_TEXT ${SecCopyUI} $(DESC_SecCopyUI)",
    ";!insertmacro MUI_FUNCTION_DESCRIPTION_END",
    ";--------------------------------",
    "",
    ";Uninstaller Section",
    "Section \"Uninstall\"",
    "  ;ADD YOUR OWN STUFF HERE!",
    "  UnRegDll \"$INSTDIR\\${ADDIN_DLL}\"",
    "  DeleteRegKey HKCR \"CLSID\\${ADDIN_CLSID}\"",
    "  Sleep 1000",
    "  Delete \"$INSTDIR\\${ADDIN_DLL}\"",
    "  Delete \"$INSTDIR\\${UNINST_EXE}\"",
    "",
    "  !ifdef VIEW_DOC",
    "    Delete \"$INSTDIR\\#DOCFILE\"",
    "  !endif",
    "  RMDir \"$INSTDIR\"",
    "",
    "  DeleteRegValue HKCU \"Software\\${PRODUCT}\" \"\"",
    "  DeleteRegKey /ifempty HKCU \"Software\\${PRODUCT}\"",
    "  DeleteRegKey HKLM "
    "\"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ADDIN_NAME}\"",
    "SectionEnd",
};

std::vector<std::string> splitCrLfLines(const std::string& text, bool& endsWithCrLf) {
    std::vector<std::string> lines;
    std::string::size_type from = 0, at;
    while ((at = text.find("\r\n", from)) != std::string::npos) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    endsWithCrLf = from == text.size();
    if (!endsWithCrLf) lines.push_back(text.substr(from));
    return lines;
}

TEST(NsiTemplate, MatchesItsTableLineForLine) {
    const std::string text =
        test::readFile(test::sourcePath("resources/InventorAddinTemplate.nsi"));
    bool endsWithCrLf = false;
    const std::vector<std::string> lines = splitCrLfLines(text, endsWithCrLf);
    EXPECT_TRUE(endsWithCrLf);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "a bare line feed";

    const std::size_t count = sizeof kTemplateLines / sizeof kTemplateLines[0];
    ASSERT_EQ(lines.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (kTemplateLines[i]) {
            EXPECT_EQ(lines[i], kTemplateLines[i]) << "line " << i + 1;
        }
    }
    EXPECT_EQ(lines[1].rfind(";", 0), 0u) << lines[1];
    const std::string branding = lines[23];
    EXPECT_EQ(branding.rfind(";BrandingText \"", 0), 0u) << branding;
    const std::string tail = "\" ;comment out to use default \"Null Soft\"";
    ASSERT_GT(branding.size(), tail.size());
    EXPECT_EQ(branding.substr(branding.size() - tail.size()), tail);
}

}  // namespace
}  // namespace vantrel
