// Writes the REGEDIT4 registration and unregistration files of an add-in.
#pragma once

#include <functional>
#include <string>

#include "generators/CodePage.h"
#include "project/AddinProject.h"
#include "seams/FileSystem.h"
#include "seams/Prompt.h"

namespace vantrel {

// How writing the registration files ended.
enum class RegFilesWritten {
    Both,          // the registration and the unregistration file
    RegFailed,     // the registration file could not be written: nothing was
    UnregFailed,   // the registration file was, the unregistration file not
};

class RegFileWriter {
public:
    // exeFolder: the folder of the program, where "AddInTemplate.Reg" may lie.
    // codePage: the one the values are typed in (on Windows, systemCodePage()).
    // prompt: told about a template that is not used and a file not written.
    RegFileWriter(FileSystem& files, Prompt& prompt, std::string exeFolder,
                  CodePage codePage = CodePage());

    // resources/AddInTemplate.Reg, as the release ships it beside the program.
    static std::string defaultRegTemplate();
    void loadRegTemplate();
    // Writes both files. afterRegFile runs once the registration file is
    // written, before the unregistration file: the window offers the merge there.
    RegFilesWritten writeRegFiles(const AddinProject& project, const std::string& regPath,
                                  const std::string& unregPath,
                                  const std::function<void()>& afterRegFile = {});

    std::string regTemplate;
    bool regTemplateWarned = false;

private:
    FileSystem& files_;
    Prompt& prompt_;
    std::string exeFolder_;
    CodePage codePage_;
};

}  // namespace vantrel
