// The add-in's files in the installer script: installed beside the DLL's
// line in their subfolders, removed beside its Delete line with the folders
// they made, and a template without those lines left as it is.
#include "generators/NsiAddinFiles.h"

#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

AddinFileList gizmoList() {
    AddinFileList list;
    list.folder = "C:\\Addins\\Gizmo\\";
    const auto add = [&](const std::string& relative, ShipReason reason) {
        list.shipped.push_back({relative, list.folder + relative, 10, reason, "Gizmo.dll", ""});
    };
    add("Gizmo.dll", ShipReason::TheAddin);
    add("Gizmo.Core.dll", ShipReason::Referenced);
    add("de\\Gizmo.resources.dll", ShipReason::Satellite);
    add("Resources\\Large\\icon$1.png", ShipReason::Included);
    add("Gizmo.dll.config", ShipReason::Config);
    return list;
}

// The lines as the tests expect them, in the given indentation and line end.
std::string block(const std::vector<std::string>& lines, const std::string& indent,
                  const std::string& end) {
    std::string out;
    for (const std::string& line : lines) out += indent + line + end;
    return out;
}

// The indentation of the line holding `text`.
std::string indentOf(const std::string& script, const std::string& text) {
    const std::size_t at = script.find(text);
    const std::size_t start = script.rfind('\n', at) + 1;
    return script.substr(start, at - start);
}

TEST(NsiAddinFilesTest, BothBuiltInTemplatesGetEachFileInItsFolderAndBackOut) {
    for (const char* name : {"InventorAddinTemplate.nsi", "InventorAddinNetTemplate.nsi"}) {
        SCOPED_TRACE(name);
        const std::string original =
            test::readFile(test::sourcePath(std::string("resources/") + name));
        const std::string end = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::string install = block(
            {"File \"Gizmo.Core.dll\"", "SetOutPath \"$INSTDIR\\de\"",
             "File \"de\\Gizmo.resources.dll\"", "SetOutPath \"$INSTDIR\\Resources\\Large\"",
             "File \"Resources\\Large\\icon$1.png\"", "SetOutPath \"$INSTDIR\"",
             "File \"Gizmo.dll.config\""},
            indentOf(original, kInstallDllLine), end);
        const std::string remove = block(
            {"Delete \"$INSTDIR\\Gizmo.Core.dll\"", "Delete \"$INSTDIR\\de\\Gizmo.resources.dll\"",
             "Delete \"$INSTDIR\\Resources\\Large\\icon$$1.png\"",
             "Delete \"$INSTDIR\\Gizmo.dll.config\"", "RMDir \"$INSTDIR\\Resources\\Large\"",
             "RMDir \"$INSTDIR\\de\"", "RMDir \"$INSTDIR\\Resources\""},
            indentOf(original, kDeleteDllLine), end);

        const ScriptFiles placed = addAddinFiles(original, gizmoList());
        EXPECT_TRUE(placed.placed);
        EXPECT_EQ(placed.added, 4u);
        // Right after the DLL's own lines, in the folder the DLL goes to.
        const std::string fileLine = std::string(kInstallDllLine) + end;
        const std::string deleteLine = std::string(kDeleteDllLine) + end;
        EXPECT_NE(placed.script.find(fileLine + install), std::string::npos) << placed.script;
        EXPECT_NE(placed.script.find(deleteLine + remove), std::string::npos) << placed.script;
        // Everything else is the template's text, byte for byte.
        std::string back = placed.script;
        back.erase(back.find(install), install.size());
        back.erase(back.find(remove), remove.size());
        EXPECT_EQ(back, original);
    }
}

TEST(NsiAddinFilesTest, ATemplateWithoutThePlacesKeepsItsTextAndOnlyTheDllShips) {
    const std::string own =
        "Section\r\n  File \"${ADDIN_DLL}\"\r\nSectionEnd\r\nSection Uninstall\r\n"
        "  Delete \"$INSTDIR\\Gizmo.dll\"\r\nSectionEnd\r\n";
    const ScriptFiles placed = addAddinFiles(own, gizmoList());
    EXPECT_FALSE(placed.placed);
    EXPECT_EQ(placed.script, own);
    EXPECT_EQ(placed.added, 0u);

    // The DLL alone needs no place.
    AddinFileList alone = gizmoList();
    alone.shipped.resize(1);
    const ScriptFiles nothing = addAddinFiles("no lines at all", alone);
    EXPECT_TRUE(nothing.placed);
    EXPECT_EQ(nothing.script, "no lines at all");

    // The lines may stand last, without a line end; blanks around them count not.
    const ScriptFiles last =
        addAddinFiles("\tFile \"${ADDIN_DLL}\" \n\tDelete \"$INSTDIR\\${ADDIN_DLL}\"", gizmoList());
    EXPECT_TRUE(last.placed);
    EXPECT_NE(last.script.find("\tDelete \"$INSTDIR\\${ADDIN_DLL}\"\r\n\tDelete \"$INSTDIR\\Gizmo.Core.dll\"\r\n"),
              std::string::npos)
        << last.script;
    EXPECT_NE(last.script.find("\tFile \"${ADDIN_DLL}\" \n\tFile \"Gizmo.Core.dll\"\n"), std::string::npos)
        << last.script;
}

}  // namespace
}  // namespace vantrel
