#include "app/FileDialog.h"

#include <commdlg.h>

#include <vector>

namespace vantrel {

std::string dialogFilter(const std::string& filter) {
    if (filter.empty()) return std::string();
    std::string out = filter;
    for (char& c : out)
        if (c == '|') c = '\0';
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

std::optional<std::string> WinFileDialog::openFile(HWND owner, const FileDialogSettings& s) {
    // Room for a long path; the proposed name is the buffer's starting text.
    std::vector<char> file(4096, '\0');
    s.fileName.copy(file.data(), file.size() - 1);
    const std::string filter = dialogFilter(s.filter);

    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    // The dialog counts the pairs from 1; its 0 means a custom filter we never give.
    ofn.nFilterIndex = static_cast<DWORD>(s.filterIndex + 1);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = s.initialFolder.empty() ? nullptr : s.initialFolder.c_str();
    ofn.lpstrTitle = s.title.empty() ? nullptr : s.title.c_str();
    ofn.Flags = s.flags;
    ofn.lpstrDefExt = s.defaultExt.empty() ? nullptr : s.defaultExt.c_str();
    if (!GetOpenFileNameA(&ofn)) return std::nullopt;
    return std::string(file.data());
}

}  // namespace vantrel
