// The skeleton of the program's own top-level windows, the main window, the
// About box, the wait window and the log window: a window class whose messages go to the object bound to the
// window from WM_NCCREATE on, handlers that may let other messages run inside
// them, and a teardown that deletes the object only when the outermost
// handler has returned. The object counts as an open window of the program
// until then.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "app/AppLifetime.h"
#include "common/Handles_win.h"

namespace vantrel {

struct WindowClass {
    const char* name;
    int iconId = 0;  // the resource of its large and small icon; 0: none
};

// What CreateWindowEx is told.
struct WindowCreation {
    WindowClass windowClass;
    const char* title;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
    HWND owner = nullptr;
    HMENU menu = nullptr;  // the window's once it exists; destroyed if none came of it
};

// The top-left corner that centres a window of this size over `over`, or
// over the screen without one; never beyond the screen's top-left corner,
// so that its title bar stays within reach.
POINT centredOver(HWND over, SIZE size);

// The frame moved up and left just enough to end inside the work area, but
// never beyond its top-left corner, so that the title bar stays in reach.
RECT insideWorkArea(RECT frame, const RECT& work);
// Moves the window so, within the work area of its monitor.
void keepInWorkArea(HWND window);

class AppWindow {
public:
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // nullptr from WM_DESTROY on.
    HWND hwnd() const { return hwnd_; }
    // WM_DESTROY seen: the handlers still running must leave the window alone.
    bool closed() const { return closed_; }

protected:
    explicit AppWindow(AppLifetime& lifetime) : lifetime_(lifetime) {}
    virtual ~AppWindow() = default;

    // Registers the class once and creates the window with this object bound
    // to it; from here the object counts as open in the lifetime. The object
    // must have been made with new. false: no window, and the object is
    // already deleted and its count given back.
    bool createWindow(const WindowCreation& creation);

    // Every message of the window from WM_NCCREATE to WM_DESTROY (closed()
    // is already true there); WM_NCDESTROY is the skeleton's.
    virtual LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) = 0;

    // A visible child of this window at r, with the id and font.
    HWND createChild(const char* cls, const char* text, DWORD style, DWORD exStyle, const RECT& r,
                     int id, HFONT font);
    // Keeps a font or icon until the object goes, after its window and
    // controls; gives back the handle to hand out.
    HFONT keep(OwnedFont font);
    HICON keep(OwnedIcon icon);
    // A font of the face, centipoints high at the display's resolution (of
    // the Swiss family unless told otherwise), and an icon of the program's
    // resources at the system's size, both kept.
    HFONT keepFont(const char* face, int centipoints,
                   BYTE pitchAndFamily = DEFAULT_PITCH | FF_SWISS);
    HICON keepIcon(int resourceId, bool small);

    // Tab, Enter and Escape through the dialog manager until WM_DESTROY.
    void useDialogKeys();

    // The open (not closed) window of this thread of a skeleton class, or nullptr.
    static AppWindow* findOnThisThread(const char* className);

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static BOOL CALLBACK matchWindow(HWND hwnd, LPARAM search);
    static bool registerClass(HINSTANCE instance, const WindowClass& windowClass);
    // Ends one handler's (or the creation's) hold on the object; the last
    // one out after WM_NCDESTROY deletes it.
    void leave();

    AppLifetime& lifetime_;
    HWND hwnd_ = nullptr;
    bool bound_ = false;   // WM_NCCREATE seen
    bool closed_ = false;  // WM_DESTROY seen
    bool gone_ = false;    // WM_NCDESTROY seen (or no window came of it)
    int depth_ = 0;        // handlers running for this window
    bool dialogKeys_ = false;
    std::vector<OwnedFont> fonts_;
    std::vector<OwnedIcon> icons_;
};

// A window's text, as long as it is.
std::string windowText(HWND hwnd);

// A hidden window to own a top-level window: an owned window stays out of
// the taskbar, and this owner ties its life to no other window.
OwnedWindow createHiddenOwner();

}  // namespace vantrel
