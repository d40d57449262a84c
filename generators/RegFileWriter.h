// Writes the REGEDIT4 registration and unregistration files of an add-in.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "generators/CodePage.h"
#include "project/AddinProject.h"
#include "generators/TemplateStore.h"
#include "seams/FileSystem.h"

namespace vantrel {

// How writing the registration files ended.
enum class RegFilesWritten {
    Both,         // the registration and the unregistration file
    RegFailed,    // the registration file could not be written: nothing was
    UnregFailed,  // the registration file was, the unregistration file not
};

// What writing the registration files did, in the order it did it.
struct RegFilesOutcome {
    TemplateNotices loaded;  // the template's, before anything was written
    FileWritten reg;
    std::optional<FileWritten> unreg;  // not tried when the registration file failed
    TemplateNotices reloaded;          // loading the template again once both were written
    RegFilesWritten end() const;
};

class RegFileWriter {
public:
    // exeFolder: the folder of the program, where "AddInTemplate.Reg" may lie.
    // codePage: the one the values are typed in (on Windows, systemCodePage()).
    RegFileWriter(FileSystem& files, std::string exeFolder, CodePage codePage = CodePage());

    // resources/AddInTemplate.Reg, as the release ships it beside the program.
    static std::string defaultRegTemplate();
    // Writes both files. afterRegFile runs once the registration file is
    // written, before the unregistration file, with what was done so far:
    // the window offers the merge there.
    RegFilesOutcome writeRegFiles(
        const AddinProject& project, const std::string& regPath, const std::string& unregPath,
        const std::function<void(const RegFilesOutcome&)>& afterRegFile = {});

    // The template as last loaded, never filled in.
    const std::string& templateText() const { return templateText_; }

private:
    void loadRegTemplate(TemplateNotices& notices);

    FileSystem& files_;
    std::string exeFolder_;
    CodePage codePage_;
    std::string templateText_;
    bool templateNoticed_ = false;
};

}  // namespace vantrel
