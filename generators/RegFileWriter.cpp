#include "generators/RegFileWriter.h"

#include "project/AddinBuilds.h"

#include <utility>

#include "generators/BuiltinTemplates.h"
#include "generators/TemplateStore.h"

namespace vantrel {

RegFileWriter::RegFileWriter(FileSystem& files, std::string exeFolder, CodePage codePage)
    : files_(files), exeFolder_(std::move(exeFolder)), codePage_(codePage) {}

std::string RegFileWriter::defaultRegTemplate() {
    return std::string(builtin::kRegTemplate, sizeof builtin::kRegTemplate);
}

RegFilesWritten RegFilesOutcome::end() const {
    if (!reg.ok()) return RegFilesWritten::RegFailed;
    return unreg && unreg->ok() ? RegFilesWritten::Both : RegFilesWritten::UnregFailed;
}

void RegFileWriter::loadRegTemplate(TemplateNotices& notices) {
    templateText_ = loadTemplate(files_, exeFolder_, kRegTemplateFile, defaultRegTemplate(),
                                 templateNoticed_, notices);
}

RegFilesOutcome RegFileWriter::writeRegFiles(
    const AddinProject& project, const std::string& regPath, const std::string& unregPath,
    const std::function<void(const RegFilesOutcome&)>& afterRegFile) {
    RegFilesOutcome outcome;
    loadRegTemplate(outcome.loaded);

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
    std::string text = templateText_;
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
    outcome.reg = writeGeneratedFile(files_, regPath, text);
    if (!outcome.reg.ok()) return outcome;
    if (afterRegFile) afterRegFile(outcome);

    // "[-KEY]" deletes the key with everything below it.
    substitute(text, "[", "[-");
    outcome.unreg = writeGeneratedFile(files_, unregPath, text);
    if (!outcome.unreg->ok()) return outcome;

    // Read again, so that a template put beside the program meanwhile is
    // noticed now, as it always was.
    loadRegTemplate(outcome.reloaded);
    return outcome;
}

}  // namespace vantrel
