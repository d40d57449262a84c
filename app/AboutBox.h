// The About box: program name and version, what it is for, and three links
// (borderless read-only fields: an address can be selected and copied, and a
// click opens it).
// Modeless, one at a time, and it may outlive the main window.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "app/AppLifetime.h"
#include "app/AppWindow.h"
#include "app/Twips.h"
#include "common/Handles_win.h"
#include "seams/Launcher.h"

namespace vantrel {

inline constexpr int kAboutClientWidth = 5730;   // twips
inline constexpr int kAboutClientHeight = 3345;  // twips
inline constexpr const char* kAboutDescription =
    "Used to Create Regedit files for registering and un registering Inventor Addins, building "
    "scripts for Inventor Addins and compiling the resulting script into an install utility";
inline constexpr const char* kNsisUrl = "https://nsis.sourceforge.io/";
inline constexpr const char* kHmneUrl = "https://hmne.sourceforge.net/";
inline constexpr const char* kMakersUrl = "https://vantrel.example.org/";
inline constexpr const char* kAboutTitle = "About {program}";
inline constexpr const char* kLinkFont = "MS Sans Serif";
inline constexpr int kLinkFontCentipoints = 975;

enum class AboutKind { Icon, Label, RightLabel, Link, Separator, OkButton };

// Where a row's text comes from.
enum class AboutText { Row, AppTitle, Version };

struct AboutRow {
    const char* name;
    AboutKind kind;
    const char* text;  // for links the address, shown and opened on a click
    Twips place;
    AboutText source = AboutText::Row;
};

const std::vector<AboutRow>& aboutRows();

// "Version " + major.minor.revision of this executable's version resource.
std::string versionLine();

class AboutBox : public AppWindow {
public:
    // Shows the About box, or brings the open one to the front. centreOn: the
    // window to centre it on (may be nullptr).
    static HWND show(Shell& shell, AppLifetime& lifetime, HWND centreOn);
    // The open About box, or nullptr.
    static HWND current();
    // A control of the open About box by its row name.
    static HWND control(const std::string& name);

private:
    AboutBox(Shell& shell, AppLifetime& lifetime) : AppWindow(lifetime), shell_(shell) {}
    static AboutBox* openBox();
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
    void onCreate();
    void openLink(const AboutRow& row);
    // The row of one of the box's controls, or nullptr.
    const AboutRow* rowOf(HWND control) const;

    Shell& shell_;
    OwnedWindow owner_;  // hidden; keeps the box out of the taskbar
    std::vector<HWND> controls_;
};

}  // namespace vantrel
