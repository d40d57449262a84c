// The open-file dialog behind a seam, so tests can read the settings that
// each dialog is shown with and answer it without a dialog on screen.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>

namespace vantrel {

inline constexpr unsigned long kOfnHideReadOnly = 0x4;      // OFN_HIDEREADONLY
inline constexpr unsigned long kOfnFileMustExist = 0x1000;  // OFN_FILEMUSTEXIST

// Every setting of one dialog; a setting the dialog does not use stays empty.
struct FileDialogSettings {
    std::string title;
    std::string filter;   // description|pattern pairs separated by '|'
    int filterIndex = 0;  // 0 selects the first pair
    std::string defaultExt;
    unsigned long flags = 0;
    std::string fileName;  // proposed file name
    std::string initialFolder;

    bool operator==(const FileDialogSettings& o) const {
        return title == o.title && filter == o.filter && filterIndex == o.filterIndex &&
               defaultExt == o.defaultExt && flags == o.flags && fileName == o.fileName &&
               initialFolder == o.initialFolder;
    }
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The chosen path, or nothing when the user cancelled or the dialog failed.
    virtual std::optional<std::string> openFile(HWND owner, const FileDialogSettings& settings) = 0;
};

// The '|'-separated filter as GetOpenFileNameA wants it: pairs separated by
// NULs and the whole list ended by two.
std::string dialogFilter(const std::string& filter);

// GetOpenFileNameA.
class WinFileDialog : public FileDialog {
public:
    std::optional<std::string> openFile(HWND owner, const FileDialogSettings& settings) override;
};

}  // namespace vantrel
