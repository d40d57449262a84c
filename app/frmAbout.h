// The About box: program name and version, what it is for, and three links.
// Modeless, one at a time, and it may outlive the main window.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "app/AppLifetime.h"
#include "app/Twips.h"
#include "common/Handles_win.h"
#include "external/Launcher.h"

namespace vantrel {

inline constexpr int kAboutClientWidth = 5730;   // twips
inline constexpr int kAboutClientHeight = 3345;  // twips
inline constexpr const char* kAboutDescription =
    "Used to Create Regedit files for registering and un registering Inventor Addins, building "
    "scripts for Inventor Addins and compiling the resulting script into an install utility";
inline constexpr const char* kNsisUrl = "https://nsis.sourceforge.io/";
inline constexpr const char* kHmneUrl = "https://hmne.sourceforge.net/";
inline constexpr const char* kMakersUrl = "https://vantrel.example.org/";
inline constexpr const char* kLinkFont = "MS Sans Serif";
inline constexpr int kLinkFontCentipoints = 975;

enum class AboutKind { Icon, Label, RightLabel, Link, Separator, OkButton };

struct AboutRow {
    const char* name;
    AboutKind kind;
    const char* text;  // for links the address, shown and opened; nullptr: set at load
    Twips place;
};

const std::vector<AboutRow>& aboutRows();

// "Version " + major.minor.revision of this executable's version resource.
std::string versionLine();

class frmAbout {
public:
    // Shows the About box, or brings the open one to the front. centreOn: the
    // window to centre it on (may be nullptr).
    static HWND show(Shell& shell, AppLifetime& lifetime, HWND centreOn);
    // The open About box, or nullptr.
    static HWND current();
    // A control of the open About box by its row name.
    static HWND control(const std::string& name);

private:
    frmAbout(Shell& shell, AppLifetime& lifetime) : shell_(shell), lifetime_(lifetime) {}
    ~frmAbout();
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void Form_Load();
    void link_Click(int row);

    Shell& shell_;
    AppLifetime& lifetime_;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;  // hidden; keeps the box out of the taskbar
    std::vector<HWND> controls_;
    OwnedFont linkFont_;
    OwnedIcon icon_;
};

}  // namespace vantrel
