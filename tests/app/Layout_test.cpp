// The real main window, checked control by control against a table of its
// own written out here, and the About box: places at the display's
// resolution, texts, states, tooltips, colours, fonts, and the settings of
// the three file dialogs.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/MainWindowLayout.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {

bool operator==(const Twips& a, const Twips& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
void PrintTo(const Twips& t, std::ostream* out) {
    *out << "{" << t.left << ", " << t.top << ", " << t.width << " x " << t.height << "}";
}

namespace {

using test::placeInParent;
using test::windowText;

TEST(TwipsToPixels, RoundsToTheNearestPixelAtTheGivenResolution) {
    struct Case {
        int twips, dpi, pixels;
    };
    const Case cases[] = {
        {1320, 96, 88},   {1440, 96, 96},   {15, 96, 1},     {7, 96, 0},      {8, 96, 1},
        {1440, 120, 120}, {1320, 144, 132}, {6930, 96, 462}, {9120, 96, 608},
    };
    for (const Case& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
}

TEST(DialogFilter, BarsBecomeNulsAndTheListEndsWithTwo) {
    const char expected[] = "DLL (*.dll) \0 *.dll\0";  // and the literal's own NUL
    EXPECT_EQ(dialogFilter("DLL (*.dll) | *.dll"), std::string(expected, sizeof expected));
    EXPECT_EQ(dialogFilter(""), "");
}

// The window as it must look, written out here apart from the program's
// tables: a slip in a caption, tooltip or place there fails here. Places
// are in twips relative to the enclosing group, or to the client area; the
// names trace the layout and find nothing.
struct ExpectedGroup {
    const char* name;
    const char* caption;
    const char* parent;  // the enclosing group's name, or nullptr
    Twips place;
    const char* numeral;  // the step numeral, or nullptr
    Twips numeralPlace;   // relative to the group
};

// clang-format off
const ExpectedGroup kGroups[] = {
    {"fraDll", "Addin Dll Properties", nullptr, {120, 60, 6735, 2235}, "1", {6330, 240, 300, 600}},
    {"fraSelectDll", "Select Add-In Dll", "fraDll", {60, 1380, 6375, 735}, nullptr, {}},
    {"fraAddinInfo", "Fill in Addin Info that will display in Inventor Add-in Manager", nullptr,
     {120, 2340, 6735, 1455}, "2", {120, 210, 300, 600}},
    {"fraInstall", "Install Script Properties", nullptr, {120, 3840, 6735, 3555}, "3",
     {120, 210, 300, 600}},
    {"fraReadMe", "Readme File to Include", "fraInstall", {240, 1320, 6255, 735}, nullptr, {}},
    {"fraLicense", "License File", "fraInstall", {240, 2040, 6255, 735}, nullptr, {}},
    {"fraRegFiles", "Reg Files for Debugging / Compiling", nullptr, {120, 7440, 6735, 1155},
     nullptr, {}},
};
// clang-format on

// How the window finds a control: by the record member it shows, the flag
// it holds, the member its browse dialog fills, or what pressing it does.
struct Where {
    std::string AddinProject::*shows = nullptr;
    bool AddinProject::*holds = nullptr;
    std::string AddinProject::*browsesFor = nullptr;
    Action does = Action::None;
};
Where shows(std::string AddinProject::*member) { return {member, nullptr, nullptr, Action::None}; }
Where holds(bool AddinProject::*flag) { return {nullptr, flag, nullptr, Action::None}; }
Where browsesFor(std::string AddinProject::*member) {
    return {nullptr, nullptr, member, Action::None};
}
Where does(Action action) { return {nullptr, nullptr, nullptr, action}; }

enum class Kind { DisplayLabel, Text, ReadOnly, ReadOnlyBare, Picture, Check, Push };
// Where a control's caption stands: a label on its left or above it, or its own text.
enum class Label { None, Left, Above, Own };

struct ExpectedControl {
    const char* name;
    Where where;
    Kind kind;
    const char* group;  // nullptr: the window itself
    const char* caption;
    Label label;
    const char* initial;  // the text a field starts with
    bool enabled;         // at the start
    const char* tooltip;
    Twips place;
};

constexpr const char* kBrowseTip = "Browse to Source Template";

using P = AddinProject;
// clang-format off
const ExpectedControl kControls[] = {
    {"lblClassName", shows(&P::className), Kind::DisplayLabel, "fraDll", "Class Name", Label::Left,
     "", true, "Class Name as Found in the Registry", {1320, 300, 4950, 300}},
    {"lblClsId", shows(&P::clsid), Kind::DisplayLabel, "fraDll", "CLSID", Label::Left, "", true,
     "Class ID as Found in the Registry", {1320, 660, 4950, 300}},
    {"tbxInProcServer", shows(&P::serverPath), Kind::ReadOnlyBare, "fraDll", "InProcServer",
     Label::Left, "", true, "Should be the same as your Dll, as found in registry",
     {1320, 1020, 4950, 300}},
    {"txtAddinDll", shows(&P::dllPath), Kind::ReadOnly, "fraSelectDll", nullptr, Label::None,
     "MyAddin.dll", true, "Your Addin File", {120, 240, 5595, 350}},
    {"cmdBrowseDll", browsesFor(&P::dllPath), Kind::Picture, "fraSelectDll", nullptr, Label::None,
     nullptr, true, kBrowseTip, {5760, 240, 435, 375}},
    {"tbMenu", shows(&P::menuName), Kind::Text, "fraAddinInfo", "Add-in Manager Menu", Label::Left,
     "", true, "What shows in the Add-In Manager", {2340, 240, 4125, 350}},
    {"txtDescription", shows(&P::description), Kind::Text, "fraAddinInfo", "Description",
     Label::Left, "", true, "The Description shown in the Inventor Add-in Manager",
     {1500, 660, 4965, 350}},
    // The first release, a year, where the version it replaced stood.
    {"txtFirstRelease", shows(&P::firstRelease), Kind::Text, "fraAddinInfo", "First Inventor Release",
     Label::Left, "2002", true, "The first Inventor release the add-in is for, by year, i.e. 2022",
     {3480, 1020, 435, 315}},
    {"chkR6", holds(&P::r6Category), Kind::Check, "fraAddinInfo", "Inventor R6  + Class ID",
     Label::Own, nullptr, true, "Uncheck to use Pre R6 style Class ID's  (for legacy only)",
     {4140, 1020, 2175, 315}},
    {"txtInstallDir", shows(&P::installDir), Kind::Text, "fraInstall", "Default Install Directory",
     Label::Left, "C:\\Program Files\\Autodesk\\Macros\\MyAddin", true,
     "Type in the Directory where you want users to install to", {2460, 180, 4000, 350}},
    {"txtProductName", shows(&P::productName), Kind::Text, "fraInstall", "Product Name",
     Label::Left, "", true,
     "The name of your program to display in the Install and used as a key for Install / "
     "Unistall pointers in the registry",
     {2460, 600, 4000, 350}},
    {"txtVersion", shows(&P::productVersion), Kind::Text, "fraInstall", "Product Version",
     Label::Left, "1.0.0", true, "Your Add-In's Version number", {2460, 1020, 915, 315}},
    {"lblSettings", does(Action::ShowsSettings), Kind::DisplayLabel, "fraInstall", nullptr,
     Label::None, "Inventor 2002 and later", true,
     "The package settings in effect: the releases, further builds, signing and the "
     "registry-free choice; Package Settings changes them",
     {3480, 1020, 3015, 315}},
    {"txtReadMe", shows(&P::readmePath), Kind::ReadOnly, "fraReadMe", nullptr, Label::None, "",
     true,
     "Readme to display at Install time.  You will need to uncomment in the NSI script to enable",
     {120, 240, 5595, 350}},
    {"cmdReadMe", browsesFor(&P::readmePath), Kind::Picture, "fraReadMe", nullptr, Label::None,
     nullptr, false, kBrowseTip, {5760, 240, 435, 375}},
    {"txtLicenseFile", shows(&P::licensePath), Kind::ReadOnly, "fraLicense", nullptr, Label::None,
     "", true, "Protect yourself and use a license file", {120, 240, 5595, 350}},
    {"cmdLicenseFile", browsesFor(&P::licensePath), Kind::Picture, "fraLicense", nullptr,
     Label::None, nullptr, false, kBrowseTip, {5760, 240, 435, 375}},
    {"txtInstall", shows(&P::installerName), Kind::Text, "fraInstall", "Install exe", Label::Above,
     "", true, "Name of the Installer that will be created", {240, 3060, 2835, 315}},
    {"txtUnInstall", shows(&P::uninstallerName), Kind::Text, "fraInstall", "Uninstall exe",
     Label::Above, "", true,
     "Name of the uninstall program that will be created at install time",
     {3300, 3060, 3195, 315}},
    {"tbRegFileName", shows(&P::regFilePath), Kind::Text, "fraRegFiles", "RegFileName",
     Label::Left, "", true, "Name of the file for debugging and development",
     {1500, 300, 5085, 350}},
    {"tbUnRegFileName", shows(&P::unregFilePath), Kind::Text, "fraRegFiles", "UnRegFileName",
     Label::Left, "", true, "Registry file to remove the Inventor Addin registration for this dll",
     {1500, 720, 5085, 350}},
    // The button row at 8700, with Create MSI and Package Settings in it.
    {"cmdBuildScript", does(Action::BuildScript), Kind::Push, nullptr, "Build Script", Label::Own,
     nullptr, false, "Builds the Reg Files", {120, 8700, 1215, 375}},
    {"cmdMakeExe", does(Action::CreateInstaller), Kind::Push, nullptr, "Create Installer",
     Label::Own, nullptr, false, "Build the NSI Installer Script", {1425, 8700, 1395, 375}},
    {"cmdMakeMsi", does(Action::CreateMsi), Kind::Push, nullptr, "Create MSI", Label::Own, nullptr,
     false, "Build a Windows Installer package of the registry-free add-in, for silent deployment",
     {2910, 8700, 1155, 375}},
    {"cmdSettings", does(Action::PackageSettings), Kind::Push, nullptr, "&Package Settings...",
     Label::Own, nullptr, true,
     "The last release, further builds, signing, the Windows Installer package and the "
     "registry-free choice",
     {4155, 8700, 1515, 375}},
    {"Command5", does(Action::Cancel), Kind::Push, nullptr, "Cancel", Label::Own, nullptr, true,
     "Give Up??", {5760, 8700, 1050, 375}},
};
// clang-format on

constexpr int kExpectedClientWidth = 6930;
constexpr int kExpectedClientHeight = 9120;

const ExpectedGroup& expectedGroup(const char* name) {
    for (const ExpectedGroup& g : kGroups)
        if (std::string(name) == g.name) return g;
    ADD_FAILURE() << "no expected group " << name;
    return kGroups[0];
}

// The top-left corner of an expected group, or of the client area for nullptr.
POINT expectedOrigin(const char* group) {
    POINT origin = {0, 0};
    for (const ExpectedGroup* g = group ? &expectedGroup(group) : nullptr; g;
         g = g->parent ? &expectedGroup(g->parent) : nullptr) {
        origin.x += g->place.left;
        origin.y += g->place.top;
    }
    return origin;
}

Twips inClient(const Twips& place, const char* group) {
    const POINT origin = expectedOrigin(group);
    return {origin.x + place.left, origin.y + place.top, place.width, place.height};
}

// The program's row for a control, found as the window finds it.
const ControlRow* rowOf(const Where& where) {
    for (const ControlRow& row : controlRows()) {
        if ((where.shows && row.member == where.shows) ||
            (where.holds && row.flag == where.holds) ||
            (where.browsesFor && row.dialog && row.dialog->target == where.browsesFor) ||
            (where.does != Action::None && row.action == where.does))
            return &row;
    }
    return nullptr;
}

HWND find(const MainWindow& window, const Where& where) {
    if (where.shows) return window.field(where.shows);
    if (where.holds) return window.checkBox(where.holds);
    if (where.browsesFor) return window.browseButton(where.browsesFor);
    return window.button(where.does);
}

// Every group and control adds up to its place in the client area, and the
// client area ends below the buttons' row.
TEST(MainLayout, GroupsAndControlsAddUpToTheirClientPlaces) {
    ASSERT_EQ(groupRows().size(), std::size(kGroups));
    for (const ExpectedGroup& expected : kGroups) {
        SCOPED_TRACE(expected.name);
        const auto row = std::find_if(
            groupRows().begin(), groupRows().end(),
            [&](const GroupRow& g) { return std::string(g.caption) == expected.caption; });
        if (row == groupRows().end()) {
            ADD_FAILURE() << "no group \"" << expected.caption << "\"";
            continue;
        }
        EXPECT_EQ(absoluteGroupPlace(*row), inClient(expected.place, expected.parent));
        if (expected.numeral) {
            EXPECT_EQ(absoluteNumeralPlace(*row), inClient(expected.numeralPlace, expected.name));
        }
    }
    ASSERT_EQ(controlRows().size(), std::size(kControls));
    for (const ExpectedControl& expected : kControls) {
        SCOPED_TRACE(expected.name);
        const ControlRow* row = rowOf(expected.where);
        if (!row) {
            ADD_FAILURE() << "no row";
            continue;
        }
        EXPECT_EQ(absoluteControlPlace(*row), inClient(expected.place, expected.group));
    }
    EXPECT_EQ(mainClientHeight(), kExpectedClientHeight);
    EXPECT_EQ(kMainClientWidth, kExpectedClientWidth);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        HDC screen = GetDC(nullptr);
        dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        exeFolder = test::scratchFolder("app-layout");
        registry.addClass("Fake.Widget", "{11111111-2222-3333-4444-555555555555}",
                          "C:\\Addins\\Widget.dll");
        window = MainWindow::create(app.services(registry, app.winLauncher, app.dialog, exeFolder));
        ASSERT_NE(window, nullptr);
        hwnd = window->hwnd();
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    void TearDown() override {
        if (HWND about = AboutBox::current()) DestroyWindow(about);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        test::pumpUntil([&] { return app.ended; }, 2000);
        EXPECT_TRUE(app.ended);
    }
    RECT expectedPixels(const Twips& t) const {
        const int left = MulDiv(t.left, dpiX, 1440), top = MulDiv(t.top, dpiY, 1440);
        return {left, top, left + MulDiv(t.width, dpiX, 1440), top + MulDiv(t.height, dpiY, 1440)};
    }
    void expectPlace(HWND c, const Twips& t, const std::string& what) const {
        const RECT actual = placeInParent(c), expected = expectedPixels(t);
        EXPECT_EQ(actual.left, expected.left) << what;
        EXPECT_EQ(actual.top, expected.top) << what;
        EXPECT_EQ(actual.right, expected.right) << what;
        EXPECT_EQ(actual.bottom, expected.bottom) << what;
    }
    // Read wide: the ANSI message gives at most 80 characters.
    std::string tooltipOf(HWND c) const {
        wchar_t buffer[512] = {};
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(c);
        tool.lpszText = buffer;
        SendMessageW(window->tooltip(), TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
        char text[512] = {};
        WideCharToMultiByte(CP_ACP, 0, buffer, -1, text, sizeof text, nullptr, nullptr);
        return text;
    }
    HBRUSH colourOf(HWND c, UINT message) const {
        HDC dc = GetDC(c);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c)));
        ReleaseDC(c, dc);
        return brush;
    }
    // The colour a field paints at the right end of its client area, where
    // no text stands.
    static COLORREF paintedBackground(HWND field) {
        RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT r;
        GetClientRect(field, &r);
        HDC dc = GetDC(field);
        const COLORREF pixel = GetPixel(dc, r.right - 2, r.bottom / 2);
        ReleaseDC(field, dc);
        return pixel;
    }
    LOGFONTA fontOf(HWND c) const {
        LOGFONTA font = {};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)), sizeof font, &font);
        return font;
    }

    int dpiX = 96, dpiY = 96;
    std::string exeFolder;
    test::AppServices app;
    test::FakeRegistry registry;
    MainWindow* window = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(WindowTest, WindowHasItsCaptionClientSizeFrameAndOneMenuEntry) {
    EXPECT_EQ(windowText(hwnd), "Create NSIS Script for Inventor Add-In");
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, MulDiv(6930, dpiX, 1440));
    EXPECT_EQ(client.bottom, MulDiv(kExpectedClientHeight, dpiY, 1440));
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_NE(GetClassLongPtrA(hwnd, GCLP_HICON), 0u) << "no window icon";

    // Help, and before it the settings sheet's entry; neither opens a list.
    HMENU menu = GetMenu(hwnd);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    const char* entries[] = {"&Settings", "Help"};
    for (int i = 0; i < 2; ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, entries[i]);
        EXPECT_EQ(GetSubMenu(menu, i), nullptr);
    }
}

// The whole window, title bar, menu and buttons, fits a 1366 x 768 laptop
// screen at 100 % and a 1920 x 1080 one at 150 % above a taskbar of 48
// pixels (72 at 150 %); what lies outside the client area grows with the scale.
TEST(MainLayout, TheWindowFitsALaptopScreenAtCommonScales) {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    const SIZE at96 = frameSize(kMainClientWidth, mainClientHeight(), style, 0, true, {96, 96});
    EXPECT_EQ(twipsToPixels(mainClientHeight(), 96), 608);
    EXPECT_LE(at96.cx, 1366);
    EXPECT_LE(at96.cy, 768 - 48);
    const int frame96 = at96.cy - twipsToPixels(mainClientHeight(), 96);
    const int height144 = twipsToPixels(mainClientHeight(), 144) + frame96 * 3 / 2;
    EXPECT_LE(height144, 1080 - 72);
    EXPECT_LE(twipsToPixels(kMainClientWidth, 144) + (at96.cx - 462) * 3 / 2, 1920);
    // Every control lies inside the client area.
    for (const ControlRow& row : controlRows()) {
        const Twips place = absoluteControlPlace(row);
        EXPECT_LE(place.left + place.width, kMainClientWidth) << row.name;
        EXPECT_LE(place.top + place.height, mainClientHeight()) << row.name;
    }
}

// Where Windows puts a new window, but never with its buttons under the
// bottom of the screen's work area.
TEST(MainLayout, AWindowBelowTheWorkAreaMovesUpButNeverAboveIt) {
    const RECT work = {0, 0, 1366, 728};
    const struct {
        RECT frame, expected;
    } cases[] = {
        {{26, 26, 504, 686}, {26, 26, 504, 686}},     // fits: stays
        {{130, 130, 608, 790}, {130, 68, 608, 728}},  // cascaded low: moves up
        {{1000, 0, 1478, 660}, {888, 0, 1366, 660}},  // too far right: moves left
        {{0, 40, 478, 840}, {0, 0, 478, 800}},        // taller than the area: top stays in reach
    };
    for (const auto& c : cases) {
        const RECT r = insideWorkArea(c.frame, work);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(WindowTest, TheWindowStandsInsideTheWorkArea) {
    RECT work, frame;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd, &frame);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.bottom, work.bottom);
}

TEST_F(WindowTest, EveryControlStandsWhereItBelongsWithItsCaptionTooltipAndState) {
    EXPECT_EQ(SendMessageA(window->tooltip(), TTM_GETTOOLCOUNT, 0, 0),
              static_cast<LRESULT>(std::size(kControls)));
    for (const ExpectedControl& expected : kControls) {
        SCOPED_TRACE(expected.name);
        HWND c = find(*window, expected.where);
        ASSERT_NE(c, nullptr);
        expectPlace(c, inClient(expected.place, expected.group), "place");
        EXPECT_EQ(IsWindowEnabled(c) != FALSE, expected.enabled);
        EXPECT_EQ(tooltipOf(c), expected.tooltip);

        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        const LONG exStyle = GetWindowLongA(c, GWL_EXSTYLE);
        switch (expected.kind) {
        case Kind::DisplayLabel: EXPECT_EQ(lstrcmpiA(cls, "Static"), 0) << cls; break;
        case Kind::Text:
        case Kind::ReadOnly:
        case Kind::ReadOnlyBare:
            EXPECT_EQ(lstrcmpiA(cls, "Edit"), 0) << cls;
            EXPECT_EQ((style & ES_READONLY) != 0, expected.kind != Kind::Text);
            EXPECT_EQ((exStyle & WS_EX_CLIENTEDGE) != 0, expected.kind != Kind::ReadOnlyBare);
            break;
        case Kind::Picture:
            EXPECT_EQ(lstrcmpiA(cls, "Button"), 0) << cls;
            EXPECT_TRUE(style & BS_ICON);
            EXPECT_NE(SendMessageA(c, BM_GETIMAGE, IMAGE_ICON, 0), 0);
            EXPECT_EQ(windowText(c), "");
            break;
        case Kind::Check:
            EXPECT_EQ(lstrcmpiA(cls, "Button"), 0) << cls;
            EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
            // As the record starts: R6 checked, Registry-free not.
            EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0),
                      AddinProject().*expected.where.holds ? BST_CHECKED : BST_UNCHECKED);
            break;
        case Kind::Push:
            EXPECT_EQ(lstrcmpiA(cls, "Button"), 0) << cls;
            EXPECT_EQ(style & (BS_TYPEMASK | BS_ICON), BS_PUSHBUTTON);
            break;
        }
        if (expected.label == Label::Own) {
            EXPECT_EQ(windowText(c), expected.caption);
        }
        // A field starts with the record's value, and the value is the expected one.
        if (expected.initial) {
            EXPECT_EQ(windowText(c), expected.initial);
            if (expected.where.shows) {
                EXPECT_EQ(window->project().*expected.where.shows, expected.initial);
            }
        }

        HWND caption = window->captionLabel(c);
        if (expected.label != Label::Left && expected.label != Label::Above) {
            EXPECT_EQ(caption, nullptr);
            continue;
        }
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(windowText(caption), expected.caption);
        const RECT label = placeInParent(caption), field = placeInParent(c);
        const RECT group = placeInParent(window->group(expectedGroup(expected.group).caption));
        EXPECT_GT(label.left, group.left);
        if (expected.label == Label::Left) {
            EXPECT_TRUE(GetWindowLongA(caption, GWL_STYLE) & SS_RIGHT);
            EXPECT_LE(label.right, field.left);
            EXPECT_EQ(label.top, field.top);
            EXPECT_EQ(label.bottom, field.bottom);
        } else {
            EXPECT_EQ(GetWindowLongA(caption, GWL_STYLE) & (SS_RIGHT | SS_CENTER), 0);
            EXPECT_LE(label.bottom, field.top);
            EXPECT_GT(label.top, group.top);
            EXPECT_EQ(label.left, field.left);
        }
    }
}

TEST_F(WindowTest, OnlyBrowseAndCancelAreUsableAtStart) {
    const std::pair<HWND, bool> buttons[] = {
        {window->button(Action::BrowseDll), true},
        {window->browseButton(&AddinProject::readmePath), false},
        {window->browseButton(&AddinProject::licensePath), false},
        {window->button(Action::BuildScript), false},
        {window->button(Action::CreateInstaller), false},
        {window->button(Action::CreateMsi), false},
        {window->button(Action::Cancel), true},
    };
    for (const auto& [button, enabled] : buttons)
        EXPECT_EQ(IsWindowEnabled(button) != FALSE, enabled) << windowText(button);
}

// A named callback: a lambda has no stdcall in the 32-bit build.
BOOL CALLBACK countWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<size_t*>(count);
    return TRUE;
}

// The window holds exactly the expected controls, their labels, the groups
// and the numerals, and nothing else.
TEST_F(WindowTest, NothingStandsInTheWindowBeyondTheExpectedOnes) {
    size_t expected = std::size(kControls) + std::size(kGroups);
    for (const ExpectedControl& c : kControls)
        expected += c.label == Label::Left || c.label == Label::Above;
    for (const ExpectedGroup& g : kGroups) expected += g.numeral != nullptr;
    size_t children = 0;
    EnumChildWindows(hwnd, countWindow, reinterpret_cast<LPARAM>(&children));
    EXPECT_EQ(children, expected);
}

// No control, caption label or numeral covers another, and each control
// lies inside its group's frame.
TEST_F(WindowTest, NothingCoversAnythingElseAndControlsStayInTheirGroups) {
    std::vector<std::pair<std::string, RECT>> places;
    for (const ExpectedControl& expected : kControls) {
        HWND c = find(*window, expected.where);
        ASSERT_NE(c, nullptr) << expected.name;
        const RECT place = placeInParent(c);
        places.push_back({expected.name, place});
        if (HWND caption = window->captionLabel(c))
            places.push_back(
                {std::string("the caption of ") + expected.name, placeInParent(caption)});
        if (!expected.group) continue;
        const RECT frame = placeInParent(window->group(expectedGroup(expected.group).caption));
        RECT inside;
        IntersectRect(&inside, &place, &frame);
        EXPECT_TRUE(EqualRect(&inside, &place)) << expected.name << " leaves " << expected.group;
    }
    for (const ExpectedGroup& g : kGroups)
        if (HWND numeral = window->numeral(window->group(g.caption)))
            places.push_back({std::string("the numeral of ") + g.name, placeInParent(numeral)});
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j) {
            RECT both;
            EXPECT_FALSE(IntersectRect(&both, &places[i].second, &places[j].second))
                << places[i].first << " covers " << places[j].first;
        }
}

TEST_F(WindowTest, GroupsAndStepNumeralsStandWhereTheyBelong) {
    for (const ExpectedGroup& expected : kGroups) {
        SCOPED_TRACE(expected.name);
        HWND frame = window->group(expected.caption);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(windowText(frame), expected.caption);
        EXPECT_EQ(GetWindowLongA(frame, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
        expectPlace(frame, inClient(expected.place, expected.parent), "group");
        HWND numeral = window->numeral(frame);
        EXPECT_EQ(numeral != nullptr, expected.numeral != nullptr);
        if (!numeral) continue;
        EXPECT_EQ(windowText(numeral), expected.numeral);
        expectPlace(numeral, inClient(expected.numeralPlace, expected.name), "numeral");
        const LOGFONTA font = fontOf(numeral);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(font.lfHeight, -MulDiv(24, dpiY, 72));
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
    }
    // "1" beyond the right end of the first group's fields; "2" and "3"
    // left of every caption beside them.
    const auto numeralOf = [&](const char* group) {
        return placeInParent(window->numeral(window->group(expectedGroup(group).caption)));
    };
    const auto captionOf = [&](std::string AddinProject::*member) {
        return placeInParent(window->captionLabel(window->field(member)));
    };
    EXPECT_GE(numeralOf("fraDll").left,
              placeInParent(window->field(&AddinProject::className)).right);
    EXPECT_LE(numeralOf("fraAddinInfo").right, captionOf(&AddinProject::menuName).left);
    EXPECT_LE(numeralOf("fraInstall").right, captionOf(&AddinProject::installDir).left);
}

TEST_F(WindowTest, ControlsKeepTheirPlacesWhenTheWindowIsResized) {
    const RECT before = placeInParent(window->button(Action::Cancel));
    SetWindowPos(hwnd, nullptr, 0, 0, 900, 900, SWP_NOMOVE | SWP_NOZORDER);
    const RECT after = placeInParent(window->button(Action::Cancel));
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
}

TEST_F(WindowTest, InfoColoursMarkLookupAndDerivedFields) {
    const HBRUSH info = GetSysColorBrush(COLOR_INFOBK);
    EXPECT_EQ(colourOf(window->field(&AddinProject::className), WM_CTLCOLORSTATIC), info);
    EXPECT_EQ(colourOf(window->field(&AddinProject::clsid), WM_CTLCOLORSTATIC), info);
    EXPECT_EQ(colourOf(window->field(&AddinProject::serverPath), WM_CTLCOLORSTATIC), info);
    EXPECT_EQ(colourOf(window->field(&AddinProject::licensePath), WM_CTLCOLORSTATIC),
              GetSysColorBrush(COLOR_3DHILIGHT));
    EXPECT_NE(colourOf(window->field(&AddinProject::dllPath), WM_CTLCOLORSTATIC), info);
    EXPECT_NE(colourOf(window->field(&AddinProject::regFilePath), WM_CTLCOLOREDIT), info);

    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->button(Action::BrowseDll));
    EXPECT_EQ(colourOf(window->field(&AddinProject::dllPath), WM_CTLCOLORSTATIC), info);
    for (auto member : {&AddinProject::regFilePath, &AddinProject::unregFilePath,
                        &AddinProject::installerName, &AddinProject::uninstallerName})
        EXPECT_EQ(colourOf(window->field(member), WM_CTLCOLOREDIT), info)
            << windowText(window->field(member));
    EXPECT_NE(colourOf(window->field(&AddinProject::menuName), WM_CTLCOLOREDIT), info);
}

// Read-only fields are white like those typed into, unless their look says
// otherwise: by the window's answer to the field, and by the pixel painted.
TEST_F(WindowTest, ReadOnlyFieldsAreWhiteUnlessTheirLookSaysOtherwise) {
    struct Case {
        std::string AddinProject::*member;
        int colour;
    };
    const auto expectColours = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            HWND field = window->field(c.member);
            SCOPED_TRACE(windowText(field));
            const bool readOnly = GetWindowLongA(field, GWL_STYLE) & ES_READONLY;
            HDC dc = GetDC(field);
            const auto brush = reinterpret_cast<HBRUSH>(
                SendMessageA(hwnd, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                             reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(field)));
            const COLORREF background = GetBkColor(dc);
            ReleaseDC(field, dc);
            EXPECT_EQ(brush, GetSysColorBrush(c.colour));
            EXPECT_EQ(background, GetSysColor(c.colour));
            EXPECT_EQ(paintedBackground(field), GetSysColor(c.colour));
        }
    };
    expectColours({{&AddinProject::dllPath, COLOR_WINDOW},
                   {&AddinProject::readmePath, COLOR_WINDOW},
                   {&AddinProject::menuName, COLOR_WINDOW},
                   {&AddinProject::licensePath, COLOR_3DHILIGHT},
                   {&AddinProject::serverPath, COLOR_INFOBK}});

    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->button(Action::BrowseDll));
    expectColours({{&AddinProject::dllPath, COLOR_INFOBK},
                   {&AddinProject::readmePath, COLOR_WINDOW},
                   {&AddinProject::licensePath, COLOR_3DHILIGHT}});
}

TEST_F(WindowTest, FieldsAndRecordStayEqual) {
    const AddinProject& p = window->project();
    test::type(window->field(&AddinProject::menuName), "Widget");
    test::type(window->field(&AddinProject::description), "Widget tools");
    EXPECT_EQ(p.menuName, "Widget");
    EXPECT_EQ(p.description, "Widget tools");
    test::click(window->checkBox(&AddinProject::r6Category));
    EXPECT_FALSE(p.r6Category);

    // Choosing the DLL derives the names and the matching fills the lookup fields.
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->button(Action::BrowseDll));
    const std::pair<std::string AddinProject::*, const char*> shown[] = {
        {&AddinProject::dllPath, "C:\\Addins\\Widget.dll"},
        {&AddinProject::regFilePath, "C:\\Addins\\Reg-Widget.reg"},
        {&AddinProject::unregFilePath, "C:\\Addins\\UnReg-Widget.reg"},
        {&AddinProject::installerName, "InstWidget.exe"},
        {&AddinProject::uninstallerName, "UninstWidget.exe"},
        {&AddinProject::className, "Fake.Widget"},
        {&AddinProject::clsid, "{11111111-2222-3333-4444-555555555555}"},
        {&AddinProject::serverPath, "C:\\Addins\\Widget.dll"},
        {&AddinProject::menuName, "Widget"},
    };
    for (const auto& [member, text] : shown) {
        EXPECT_EQ(windowText(window->field(member)), text) << text;
        EXPECT_EQ(p.*member, text) << text;
    }
    for (HWND button :
         {window->button(Action::BuildScript), window->browseButton(&AddinProject::readmePath),
          window->browseButton(&AddinProject::licensePath)})
        EXPECT_TRUE(IsWindowEnabled(button)) << windowText(button);
    EXPECT_FALSE(IsWindowEnabled(window->button(Action::CreateInstaller)));

    // An edited derived name is overwritten by the next choice; a cancelled
    // dialog changes nothing.
    test::type(window->field(&AddinProject::installerName), "Setup.exe");
    EXPECT_EQ(p.installerName, "Setup.exe");
    app.dialog.replies.push_back({std::nullopt, nullptr});
    test::click(window->button(Action::BrowseDll));
    EXPECT_EQ(p.installerName, "Setup.exe");
    EXPECT_EQ(p.dllPath, "C:\\Addins\\Widget.dll");
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->button(Action::BrowseDll));
    EXPECT_EQ(windowText(window->field(&AddinProject::installerName)), "InstWidget.exe");
    EXPECT_EQ(p.installerName, "InstWidget.exe");
    EXPECT_TRUE(app.prompt.asked.empty());
}

TEST_F(WindowTest, FileDialogsAreShownWithTheirSettings) {
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->button(Action::BrowseDll));
    app.dialog.replies.push_back({std::string("C:\\Addins\\ReadMe.txt"), nullptr});
    test::click(window->browseButton(&AddinProject::readmePath));
    app.dialog.replies.push_back({std::string("C:\\Lic\\License.txt"), nullptr});
    test::click(window->browseButton(&AddinProject::licensePath));
    app.dialog.replies.push_back({std::nullopt, nullptr});
    test::click(window->browseButton(&AddinProject::readmePath));
    app.dialog.replies.push_back({std::nullopt, nullptr});
    test::click(window->browseButton(&AddinProject::licensePath));

    FileDialogSettings dll;
    dll.title = "Select Inventor Addin Dll";
    dll.filter = "DLL (*.dll) | *.dll";
    dll.defaultExt = "dll";
    dll.flags = 4;
    FileDialogSettings readMe;
    readMe.title = "Select Read Me File";
    readMe.filter =
        "All Doc (*.Txt,*.Doc,*.PDF)|*.txt;*.doc;*.pdf|Text (*.txt) |*.txt|Doc (*.doc)|*.doc| PDF "
        "(*.pdf)|*.pdf|All Files(*.*)|*.*";
    readMe.flags = 4 | 4096;
    readMe.fileName = "Readme.txt";
    readMe.initialFolder = "C:\\Addins\\";
    FileDialogSettings licence;
    licence.title = "Select License File";
    licence.filter = "Text (*.txt) |*.txt";
    licence.defaultExt = "txt";
    licence.flags = 4 | 4096;
    licence.fileName = "License.txt";
    licence.initialFolder = "C:\\Program Files\\NSIS\\Contrib\\Licenses";

    ASSERT_EQ(app.dialog.shown.size(), 5u);
    EXPECT_EQ(app.dialog.shown[0], dll);
    EXPECT_EQ(app.dialog.shown[1], readMe);
    EXPECT_EQ(app.dialog.shown[2], licence);
    for (HWND owner : app.dialog.owners) EXPECT_EQ(owner, hwnd);

    // The cancelled second dialogs left the chosen files in place.
    EXPECT_EQ(windowText(window->field(&AddinProject::readmePath)), "C:\\Addins\\ReadMe.txt");
    EXPECT_EQ(window->project().readmePath, "C:\\Addins\\ReadMe.txt");
    EXPECT_EQ(windowText(window->field(&AddinProject::licensePath)), "C:\\Lic\\License.txt");
    EXPECT_EQ(window->project().licensePath, "C:\\Lic\\License.txt");
}

TEST_F(WindowTest, BuildScriptWithTheDefaultFolderExplainsAndChangesNothing) {
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->button(Action::BrowseDll));
    test::click(window->button(Action::BuildScript));
    test::type(window->field(&AddinProject::installDir), "C:\\Widget");
    test::click(window->button(Action::BuildScript));
    const std::vector<test::Asked> expected = {
        test::okBox("The install directory needs to be something other than:\r"
                    "\"C:\\Program Files\\Autodesk\\Macros\\MyAddin\""),
        test::okBox("Missing inputs, please fill in all values"),
    };
    EXPECT_EQ(app.prompt.asked, expected);
    EXPECT_FALSE(IsWindowEnabled(window->button(Action::CreateInstaller)));
}

class AboutTest : public WindowTest {
protected:
    HWND openAbout() {
        SendMessageA(hwnd, WM_COMMAND, kMenuHelpId, 0);
        return AboutBox::current();
    }
};

TEST_F(AboutTest, AboutBoxMatchesItsTable) {
    HWND about = openAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(windowText(about), "About Vantrel");
    RECT client;
    GetClientRect(about, &client);
    EXPECT_EQ(client.right, MulDiv(5730, dpiX, 1440));
    EXPECT_EQ(client.bottom, MulDiv(3345, dpiY, 1440));
    const LONG style = GetWindowLongA(about, GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongA(about, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    // Owned, so not in the taskbar, but not by the main window it must outlive.
    HWND owner = GetWindow(about, GW_OWNER);
    EXPECT_NE(owner, nullptr);
    EXPECT_NE(owner, hwnd);
    EXPECT_FALSE(GetWindowLongA(about, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    const std::pair<const char*, const char*> texts[] = {
        {"lblTitle", "Vantrel"},
        {"lblVersion", "Version " VANTREL_VERSION},
        {"lblDescription",
         "Used to Create Regedit files for registering and un registering Inventor Addins, "
         "building scripts for Inventor Addins and compiling the resulting script into an install "
         "utility"},
        {"lblNSISurl", "NSIS Installer"},
        {"lblHMNEurl", "HM NSIS Editor"},
        {"lblMorvane", "Morvane"},
        {"txtNSISurl", "https://nsis.sourceforge.io/"},
        {"txtHMNEurl", "https://hmne.sourceforge.net/"},
        {"txtMorvane", "https://vantrel.example.org/"},
        {"cmdOK", "OK"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(windowText(AboutBox::control(name)), text) << name;

    // The box's places in twips, written out here apart from the box's own
    // table, so that a change of the box's look changes both.
    const struct {
        const char* name;
        AboutKind kind;
        Twips place;
        // clang-format off
    } expected[] = {
        {"picIcon", AboutKind::Icon, {180, 120, 540, 540}},
        {"lblTitle", AboutKind::Label, {1020, 120, 3885, 360}},
        {"lblVersion", AboutKind::Label, {1050, 480, 3885, 225}},
        {"linTop", AboutKind::Separator, {240, 810, 5265, 30}},
        {"lblDescription", AboutKind::Label, {240, 960, 5265, 870}},
        {"linLinks", AboutKind::Separator, {240, 1830, 5265, 30}},
        {"lblNSISurl", AboutKind::RightLabel, {120, 1860, 1440, 255}},
        {"txtNSISurl", AboutKind::Link, {1620, 1860, 3795, 255}},
        {"lblHMNEurl", AboutKind::RightLabel, {120, 2220, 1440, 255}},
        {"txtHMNEurl", AboutKind::Link, {1620, 2220, 3795, 255}},
        {"lblMorvane", AboutKind::RightLabel, {120, 2580, 1440, 315}},
        {"txtMorvane", AboutKind::Link, {1620, 2580, 3795, 315}},
        {"cmdOK", AboutKind::OkButton, {4260, 2940, 1260, 345}},
    };
    // clang-format on
    EXPECT_EQ(aboutRows().size(), std::size(expected));
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        HWND c = AboutBox::control(row.name);
        ASSERT_NE(c, nullptr);
        if (row.kind == AboutKind::Icon) {
            const RECT r = placeInParent(c);
            EXPECT_EQ(r.left, MulDiv(row.place.left, dpiX, 1440));
            EXPECT_EQ(r.top, MulDiv(row.place.top, dpiY, 1440));
            EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICON));
            EXPECT_NE(SendMessageA(c, STM_GETICON, 0, 0), 0);
        } else if (row.kind == AboutKind::Separator) {
            // The etched line keeps its start; its length may differ by its edge.
            const RECT r = placeInParent(c), e = expectedPixels(row.place);
            EXPECT_EQ(r.left, e.left);
            EXPECT_EQ(r.top, e.top);
            EXPECT_NEAR(r.right, e.right, 2);
        } else {
            expectPlace(c, row.place, row.name);
        }
        if (row.kind == AboutKind::RightLabel) {
            EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & SS_RIGHT);
        }
        if (row.kind == AboutKind::Separator) {
            EXPECT_EQ(GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK, SS_ETCHEDHORZ);
        }
    }
    EXPECT_TRUE(GetWindowLongA(AboutBox::control("cmdOK"), GWL_STYLE) & BS_DEFPUSHBUTTON);
}

TEST_F(AboutTest, LinksLookLikeLinksAndOpenTheirAddresses) {
    openAbout();
    HWND about = AboutBox::current();
    for (const char* name : {"txtNSISurl", "txtHMNEurl", "txtMorvane"}) {
        SCOPED_TRACE(name);
        HWND link = AboutBox::control(name);
        HDC dc = GetDC(link);
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(about, WM_CTLCOLORSTATIC,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(link)));
        EXPECT_EQ(brush, GetSysColorBrush(COLOR_BTNFACE));
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_HIGHLIGHT));
        ReleaseDC(link, dc);

        const LOGFONTA font = fontOf(link);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(font.lfHeight, -MulDiv(975, dpiY, 7200));

        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        EXPECT_TRUE(SendMessageA(about, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));

        SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(link, WM_LBUTTONUP, 0, 0);
    }
    const std::vector<std::string> expected = {"https://nsis.sourceforge.io/",
                                               "https://hmne.sourceforge.net/",
                                               "https://vantrel.example.org/"};
    EXPECT_EQ(app.shell.opened, expected);
}

TEST_F(AboutTest, LinkFieldsAreBorderlessReadOnlyEditsWhoseAddressCanBeSelectedAndCopied) {
    HWND about = openAbout();
    for (const char* name : {"txtNSISurl", "txtHMNEurl", "txtMorvane"}) {
        SCOPED_TRACE(name);
        HWND link = AboutBox::control(name);
        char cls[32] = {};
        GetClassNameA(link, cls, sizeof cls);
        EXPECT_EQ(lstrcmpiA(cls, "Edit"), 0) << cls;
        EXPECT_TRUE(GetWindowLongA(link, GWL_STYLE) & ES_READONLY);
        EXPECT_FALSE(GetWindowLongA(link, GWL_STYLE) & WS_BORDER);
        EXPECT_FALSE(GetWindowLongA(link, GWL_EXSTYLE) &
                     (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE));

        // A drag across the field selects the whole address and opens nothing.
        const std::string address = windowText(link);
        RECT r;
        GetClientRect(link, &r);
        const int y = r.bottom / 2;
        SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, y));
        SendMessageA(link, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right - 1, y));
        SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(r.right - 1, y));
        DWORD start = 1, end = 0;
        SendMessageA(link, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, address.size());

        ASSERT_TRUE(OpenClipboard(about));
        EmptyClipboard();
        CloseClipboard();
        SendMessageA(link, WM_COPY, 0, 0);
        EXPECT_EQ(test::clipboardText(about), address);
        // Read-only: a paste changes nothing.
        SendMessageA(link, WM_PASTE, 0, 0);
        SendMessageA(link, WM_CHAR, 'x', 1);
        EXPECT_EQ(windowText(link), address);
    }
    EXPECT_TRUE(app.shell.opened.empty());
}

TEST_F(AboutTest, HelpAgainBringsTheSameBoxAndEnterOrEscapeClosesIt) {
    HWND first = openAbout();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(openAbout(), first);
    EXPECT_EQ(GetForegroundWindow(), first);

    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key == VK_ESCAPE ? "Escape" : "Enter");
        HWND about = openAbout();
        ASSERT_NE(about, nullptr);
        PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
        EXPECT_TRUE(test::pumpUntil([&] { return !IsWindow(about); }, 3000));
        EXPECT_EQ(AboutBox::current(), nullptr);
    }
    EXPECT_FALSE(app.ended);  // the main window is still open
}

}  // namespace
}  // namespace vantrel
