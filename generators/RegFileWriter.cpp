#include "generators/RegFileWriter.h"

#include "project/AddinBuilds.h"

#include <utility>

#include "generators/BuiltinTemplates.h"
#include "generators/TemplateStore.h"

namespace vantrel {

RegFileWriter::RegFileWriter(FileSystem& files, Prompt& prompt, std::string exeFolder,
                             CodePage codePage)
    : files_(files),
      prompt_(prompt),
      exeFolder_(std::move(exeFolder)),
      codePage_(codePage) {}

std::string RegFileWriter::defaultRegTemplate() {
    return std::string(builtin::kRegTemplate, sizeof builtin::kRegTemplate);
}

void RegFileWriter::loadRegTemplate() {
    loadTemplate(files_, prompt_, exeFolder_, kRegTemplateFile, defaultRegTemplate(),
                 regTemplate, regTemplateWarned);
}

RegFilesWritten RegFileWriter::writeRegFiles(const AddinProject& project,
                                             const std::string& regPath,
                                             const std::string& unregPath,
                                             const std::function<void()>& afterRegFile) {
    loadRegTemplate();

    // Values typed by the user go inside quoted REGEDIT4 strings, where a
    // bare backslash or quote would make regedit drop the line.
    // The versions around the releases chosen; the last release only when one is.
    std::string versionLine = "\"SupportedSoftwareVersionGreaterThan\" = \"" +
                              regedit4Quoted(greaterThanVersion(project), codePage_) + "\"";
    const std::string lessThan = lessThanVersion(project);
    if (!lessThan.empty())
        versionLine += "\r\n\"SupportedSoftwareVersionLessThan\" = \"" + lessThan + "\"";

    // One pass, in this order: a value that holds a placeholder's text is
    // written as typed.
    const bool r6 = project.r6Category;
    std::string& text = regTemplate;
    substituteAll(text, {
        {"#Clsid", project.clsid},
        {"#MenuName", regedit4Quoted(project.menuName, codePage_)},
        {"#Description", regedit4Quoted(project.description, codePage_)},
        {"#INVCLSID", r6 ? kInventorR6Category : kInventorPreR6Category},
        // Without the R6 category the line break before the placeholder
        // goes with it, so the file ends with the Type line.
        {r6 ? "#SUPTDVER" : "\r\n#SUPTDVER", r6 ? versionLine : std::string()},
    });

    // Whole or not at all: a failed write leaves an earlier file as it was.
    if (!reportWriteResult(prompt_, files_.writeWhole(regPath, text).result, regPath))
        return RegFilesWritten::RegFailed;
    if (afterRegFile) afterRegFile();

    // "[-KEY]" deletes the key with everything below it.
    substitute(text, "[", "[-");
    if (!reportWriteResult(prompt_, files_.writeWhole(unregPath, text).result, unregPath))
        return RegFilesWritten::UnregFailed;

    loadRegTemplate();
    return RegFilesWritten::Both;
}

}  // namespace vantrel
