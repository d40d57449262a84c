// Writes the REGEDIT4 registration and unregistration files of an add-in.
#pragma once

#include <string>

#include "generators/CodePage.h"
#include "project/AddinProject.h"
#include "project/ToolChoice.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/Prompt.h"

namespace vantrel {

// Asked under kTitleAddToRegistry, like the offer to register the DLL.
inline constexpr const char* kMsgAddToRegistry = "Add to Registry?";
inline constexpr const char* kMsgRegeditFailed = "regedit failed to execute";

class RegFileWriter {
public:
    // exeFolder: the folder of the program, where "AddInTemplate.Reg" may lie.
    // codePage: the one the values are typed in (on Windows, systemCodePage()).
    RegFileWriter(FileSystem& files, Prompt& prompt, Launcher& launcher, std::string exeFolder,
                    CodePage codePage = CodePage());

    static std::string defaultRegTemplate();
    void loadRegTemplate();
    // True when both files were written.
    bool writeRegFiles(const AddinProject& project, const std::string& regPath,
                       const std::string& unregPath);

    std::string regTemplate;
    bool regTemplateWarned = false;

private:
    FileSystem& files_;
    Prompt& prompt_;
    Launcher& launcher_;
    std::string exeFolder_;
    CodePage codePage_;
};

}  // namespace vantrel
