// The real main window and About box, checked control by control against
// their tables: places at the display's resolution, texts, states,
// tooltips, colours, fonts, and the settings of the three file dialogs.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/MainWindowLayout.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::placeInParent;
using test::windowText;

TEST(TwipsToPixels, RoundsToTheNearestPixelAtTheGivenResolution) {
    struct Case { int twips, dpi, pixels; };
    const Case cases[] = {
        {1320, 96, 88}, {1440, 96, 96}, {15, 96, 1}, {7, 96, 0}, {8, 96, 1},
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

// Control places in twips, worked out by hand from the group places.
TEST(MainLayout, NestedGroupsAddUpToClientPlaces) {
    struct Case { const char* name; int left, top; };
    const Case cases[] = {
        {"lblClassName", 1440, 360}, {"txtAddinDll", 300, 1680}, {"cmdBrowseDll", 5940, 1680},
        {"tbMenu", 2460, 2580}, {"cmdLicenseFile", 6120, 6120}, {"txtInstall", 360, 6900},
        {"tbUnRegFileName", 1620, 8160}, {"Command5", 4380, 8700},
    };
    for (const Case& c : cases) {
        const Twips t = absoluteControlPlace(*findControl(c.name));
        EXPECT_EQ(t.left, c.left) << c.name;
        EXPECT_EQ(t.top, c.top) << c.name;
    }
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
    EXPECT_EQ(client.bottom, MulDiv(9120, dpiY, 1440));
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_NE(GetClassLongPtrA(hwnd, GCLP_HICON), 0u) << "no window icon";

    HMENU menu = GetMenu(hwnd);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    char text[64] = {};
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Help");
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
}

TEST_F(WindowTest, EveryControlMatchesItsRow) {
    EXPECT_EQ(SendMessageA(window->tooltip(), TTM_GETTOOLCOUNT, 0, 0),
              static_cast<LRESULT>(controlRows().size()));
    for (const ControlRow& row : controlRows()) {
        SCOPED_TRACE(row.name);
        HWND c = window->control(row.name);
        ASSERT_NE(c, nullptr);
        expectPlace(c, absoluteControlPlace(row), "place");
        // The first values are the record's.
        const AddinProject fresh;
        if (row.member) {
            EXPECT_EQ(windowText(c), fresh.*row.member);
        }
        if (row.kind == ControlKind::Button || row.kind == ControlKind::CheckBox) {
            EXPECT_EQ(windowText(c), row.caption);
        }
        EXPECT_EQ(IsWindowEnabled(c) != FALSE, row.enabledFrom == EnabledFrom::Start);
        if (row.kind == ControlKind::CheckBox) {
            ASSERT_NE(row.flag, nullptr);
            EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), fresh.*row.flag ? BST_CHECKED : BST_UNCHECKED);
        }
        if (row.kind == ControlKind::TextBox) {
            EXPECT_EQ((GetWindowLongA(c, GWL_STYLE) & ES_READONLY) != 0,
                      (row.look & kLookReadOnly) != 0);
        }
        if (row.kind == ControlKind::PictureButton) {
            EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & BS_ICON);
            EXPECT_NE(SendMessageA(c, BM_GETIMAGE, IMAGE_ICON, 0), 0);
        }
        EXPECT_EQ(tooltipOf(c), row.tooltip);

        HWND caption = window->captionLabel(row.name);
        if (row.captionPlace == CaptionPlace::Left || row.captionPlace == CaptionPlace::Above) {
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(windowText(caption), row.caption);
            const RECT label = placeInParent(caption), field = placeInParent(c);
            if (row.captionPlace == CaptionPlace::Left) {
                EXPECT_TRUE(GetWindowLongA(caption, GWL_STYLE) & SS_RIGHT);
                EXPECT_LE(label.right, field.left);
                EXPECT_EQ(label.top, field.top);
                EXPECT_EQ(label.bottom, field.bottom);
            } else {
                EXPECT_EQ(GetWindowLongA(caption, GWL_STYLE) & (SS_RIGHT | SS_CENTER), 0);
                EXPECT_LE(label.bottom, field.top);
                EXPECT_EQ(label.left, field.left);
            }
        } else {
            EXPECT_EQ(caption, nullptr);
        }
    }
}

TEST_F(WindowTest, OnlyBrowseAndCancelAreUsableAtStart) {
    const std::pair<const char*, bool> buttons[] = {
        {"cmdBrowseDll", true}, {"cmdReadMe", false},     {"cmdLicenseFile", false},
        {"cmdBuildScript", false}, {"cmdMakeExe", false}, {"Command5", true},
    };
    for (const auto& [name, enabled] : buttons)
        EXPECT_EQ(IsWindowEnabled(window->control(name)) != FALSE, enabled) << name;
}

TEST_F(WindowTest, GroupsAndStepNumeralsStandWhereTheyBelong) {
    for (const GroupRow& g : groupRows()) {
        SCOPED_TRACE(g.name);
        HWND frame = window->group(g.name);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(windowText(frame), g.caption);
        expectPlace(frame, absoluteGroupPlace(g), "group");
        HWND numeral = window->numeral(g.name);
        EXPECT_EQ(numeral != nullptr, g.numeral != nullptr);
        if (!numeral) continue;
        EXPECT_EQ(windowText(numeral), g.numeral);
        const LOGFONTA font = fontOf(numeral);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(font.lfHeight, -MulDiv(24, dpiY, 72));
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
    }
    // "1" beyond the right end of the first group's fields; "2" and "3"
    // left of every caption beside them.
    EXPECT_GE(placeInParent(window->numeral("fraDll")).left,
              placeInParent(window->control("lblClassName")).right);
    EXPECT_LE(placeInParent(window->numeral("fraAddinInfo")).right,
              placeInParent(window->captionLabel("tbMenu")).left);
    EXPECT_LE(placeInParent(window->numeral("fraInstall")).right,
              placeInParent(window->captionLabel("txtInstallDir")).left);
}

TEST_F(WindowTest, ControlsKeepTheirPlacesWhenTheWindowIsResized) {
    const RECT before = placeInParent(window->control("Command5"));
    SetWindowPos(hwnd, nullptr, 0, 0, 900, 900, SWP_NOMOVE | SWP_NOZORDER);
    const RECT after = placeInParent(window->control("Command5"));
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
}

TEST_F(WindowTest, InfoColoursMarkLookupAndDerivedFields) {
    const HBRUSH info = GetSysColorBrush(COLOR_INFOBK);
    EXPECT_EQ(colourOf(window->control("lblClassName"), WM_CTLCOLORSTATIC), info);
    EXPECT_EQ(colourOf(window->control("lblClsId"), WM_CTLCOLORSTATIC), info);
    EXPECT_EQ(colourOf(window->control("tbxInProcServer"), WM_CTLCOLORSTATIC), info);
    EXPECT_EQ(colourOf(window->control("txtLicenseFile"), WM_CTLCOLORSTATIC),
              GetSysColorBrush(COLOR_3DHILIGHT));
    EXPECT_NE(colourOf(window->control("txtAddinDll"), WM_CTLCOLORSTATIC), info);
    EXPECT_NE(colourOf(window->control("tbRegFileName"), WM_CTLCOLOREDIT), info);

    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->control("cmdBrowseDll"));
    EXPECT_EQ(colourOf(window->control("txtAddinDll"), WM_CTLCOLORSTATIC), info);
    for (const char* name : {"tbRegFileName", "tbUnRegFileName", "txtInstall", "txtUnInstall"})
        EXPECT_EQ(colourOf(window->control(name), WM_CTLCOLOREDIT), info) << name;
    EXPECT_NE(colourOf(window->control("tbMenu"), WM_CTLCOLOREDIT), info);
}

TEST_F(WindowTest, FieldsAndRecordStayEqual) {
    const AddinProject& p = window->project();
    test::type(window->control("tbMenu"), "Widget");
    test::type(window->control("txtDescription"), "Widget tools");
    EXPECT_EQ(p.menuName, "Widget");
    EXPECT_EQ(p.description, "Widget tools");
    test::click(window->control("chkR6"));
    EXPECT_FALSE(p.r6Category);

    // Choosing the DLL derives the names and the matching fills the lookup fields.
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->control("cmdBrowseDll"));
    const std::pair<const char*, const char*> shown[] = {
        {"txtAddinDll", "C:\\Addins\\Widget.dll"},
        {"tbRegFileName", "C:\\Addins\\Reg-Widget.reg"},
        {"tbUnRegFileName", "C:\\Addins\\UnReg-Widget.reg"},
        {"txtInstall", "InstWidget.exe"},
        {"txtUnInstall", "UninstWidget.exe"},
        {"lblClassName", "Fake.Widget"},
        {"lblClsId", "{11111111-2222-3333-4444-555555555555}"},
        {"tbxInProcServer", "C:\\Addins\\Widget.dll"},
        {"tbMenu", "Widget"},
    };
    for (const auto& [name, text] : shown) {
        EXPECT_EQ(windowText(window->control(name)), text) << name;
        EXPECT_EQ(p.*findControl(name)->member, text) << name;
    }
    for (const char* name : {"cmdBuildScript", "cmdReadMe", "cmdLicenseFile"})
        EXPECT_TRUE(IsWindowEnabled(window->control(name))) << name;
    EXPECT_FALSE(IsWindowEnabled(window->control("cmdMakeExe")));

    // An edited derived name is overwritten by the next choice; a cancelled
    // dialog changes nothing.
    test::type(window->control("txtInstall"), "Setup.exe");
    EXPECT_EQ(p.installerName, "Setup.exe");
    app.dialog.replies.push_back({std::nullopt, nullptr});
    test::click(window->control("cmdBrowseDll"));
    EXPECT_EQ(p.installerName, "Setup.exe");
    EXPECT_EQ(p.dllPath, "C:\\Addins\\Widget.dll");
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->control("cmdBrowseDll"));
    EXPECT_EQ(windowText(window->control("txtInstall")), "InstWidget.exe");
    EXPECT_EQ(p.installerName, "InstWidget.exe");
    EXPECT_TRUE(app.prompt.asked.empty());
}

TEST_F(WindowTest, FileDialogsAreShownWithTheirSettings) {
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->control("cmdBrowseDll"));
    app.dialog.replies.push_back({std::string("C:\\Addins\\ReadMe.txt"), nullptr});
    test::click(window->control("cmdReadMe"));
    app.dialog.replies.push_back({std::string("C:\\Lic\\License.txt"), nullptr});
    test::click(window->control("cmdLicenseFile"));
    app.dialog.replies.push_back({std::nullopt, nullptr});
    test::click(window->control("cmdReadMe"));
    app.dialog.replies.push_back({std::nullopt, nullptr});
    test::click(window->control("cmdLicenseFile"));

    FileDialogSettings dll;
    dll.title = "Select Inventor Addin Dll";
    dll.filter = "DLL (*.dll) | *.dll";
    dll.defaultExt = "dll";
    dll.flags = 4;
    FileDialogSettings readMe;
    readMe.title = "Select Read Me File";
    readMe.filter = "All Doc (*.Txt,*.Doc,*.PDF)|*.txt;*.doc;*.pdf|Text (*.txt) |*.txt|Doc (*.doc)|*.doc| PDF (*.pdf)|*.pdf|All Files(*.*)|*.*";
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
    EXPECT_EQ(windowText(window->control("txtReadMe")), "C:\\Addins\\ReadMe.txt");
    EXPECT_EQ(window->project().readmePath, "C:\\Addins\\ReadMe.txt");
    EXPECT_EQ(windowText(window->control("txtLicenseFile")), "C:\\Lic\\License.txt");
    EXPECT_EQ(window->project().licensePath, "C:\\Lic\\License.txt");
}

TEST_F(WindowTest, BuildScriptWithTheDefaultFolderExplainsAndChangesNothing) {
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), nullptr});
    test::click(window->control("cmdBrowseDll"));
    test::click(window->control("cmdBuildScript"));
    test::type(window->control("txtInstallDir"), "C:\\Widget");
    test::click(window->control("cmdBuildScript"));
    const std::vector<test::Asked> expected = {
        test::okBox("The install directory needs to be something other than:\r"
                    "\"C:\\Program Files\\Autodesk\\Macros\\MyAddin\""),
        test::okBox("Missing inputs, please fill in all values"),
    };
    EXPECT_EQ(app.prompt.asked, expected);
    EXPECT_FALSE(IsWindowEnabled(window->control("cmdMakeExe")));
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
    for (const auto& [name, text] : texts) EXPECT_EQ(windowText(AboutBox::control(name)), text) << name;

    for (const AboutRow& row : aboutRows()) {
        SCOPED_TRACE(row.name);
        HWND c = AboutBox::control(row.name);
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
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
            about, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link)));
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
