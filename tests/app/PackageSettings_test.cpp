// Package Settings over the real main window: the sheet shows the record's
// values, OK (button or Enter) puts the changed ones back into the record
// and the window's line of settings, Cancel and Escape leave the record as
// it was, and each further build's problem stands beside it.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include "app/MainWindow.h"
#include "app/PackageSettings.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::settingsControl;
using test::windowText;
using S = SettingsPage;

constexpr const char* kClsid = "{11111111-2222-3333-4444-555555555555}";

// Where a key the user presses goes: the control with the focus.
HWND keyTarget(HWND sheet) {
    HWND focus = test::focusOf(sheet);
    return focus ? focus : sheet;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        folder = test::scratchFolder("app-settings");
        dll = test::joinPath(folder, "Widget.dll");
        later = test::joinPath(folder, "Widget8.dll");
        test::writeFile(dll, "MZ");
        test::writeFile(later, "MZ");
        registry.addClass("Fake.Widget", kClsid, dll);
        window = MainWindow::create(app.services(registry, app.winLauncher, app.dialog,
                                                 test::scratchFolder("app-settings-exe")));
        ASSERT_NE(window, nullptr);
        ShowWindow(window->hwnd(), SW_SHOWNORMAL);
        UpdateWindow(window->hwnd());
        app.dialog.replies.push_back({dll, nullptr});
        test::click(window->button(Action::BrowseDll));
        test::type(window->field(&AddinProject::firstRelease), "2022");
    }
    void TearDown() override {
        if (IsWindow(window->hwnd())) DestroyWindow(window->hwnd());
        test::pumpUntil([&] { return app.ended; }, 2000);
    }
    // Every value of the sheet, changed; a further build added with Browse.
    void changeEverything(HWND sheet) {
        test::type(settingsControl(sheet, S::Releases, kIdLastRelease), "2024");
        test::type(settingsControl(sheet, S::Releases, kIdBuildReleases), "2025-");
        test::click(settingsControl(sheet, S::Releases, kIdBuildBrowse));
        test::click(settingsControl(sheet, S::Releases, kIdBuildAdd));
        test::type(settingsControl(sheet, S::Signing, kIdSignCommand), "sign.exe \"%1\"");
        test::type(settingsControl(sheet, S::Msi, kIdPublisher), "Widget Works");
        test::type(settingsControl(sheet, S::Msi, kIdUpgradeCode), kClsid);
        test::click(settingsControl(sheet, S::RegistryFree, kIdMakeRegistryFree));
    }
    HWND line() const { return window->button(Action::ShowsSettings); }

    std::string folder, dll, later;
    test::AppServices app;
    test::FakeRegistry registry;
    MainWindow* window = nullptr;
};

TEST_F(Settings, OkPutsEveryValueIntoTheRecordAndTheWindowsLine) {
    const AddinProject before = window->project();
    EXPECT_EQ(windowText(line()), "Inventor 2022 and later");
    app.dialog.replies.push_back({later, nullptr});
    std::string releasesLine;
    ASSERT_TRUE(test::useSettings(*window, [&](HWND sheet) {
        EXPECT_EQ(windowText(sheet), "Package Settings");
        changeEverything(sheet);
        releasesLine = windowText(settingsControl(sheet, S::Releases, kIdReleasesLine));
        test::pressOk(sheet);
    }));
    const AddinProject& p = window->project();
    EXPECT_EQ(releasesLine, "Inventor 2022 to 2024 (versions 26 to 28)");
    EXPECT_EQ(p.lastRelease, "2024");
    EXPECT_EQ(p.furtherBuilds, (std::vector<FurtherBuild>{{"2025-", later}}));
    EXPECT_EQ(p.signCommand, "sign.exe \"%1\"");
    EXPECT_EQ(p.publisher, "Widget Works");
    EXPECT_EQ(p.upgradeCode, kClsid);
    EXPECT_TRUE(p.makeRegistryFree);
    // Nothing else of the record moved.
    EXPECT_EQ(p.menuName, before.menuName);
    EXPECT_EQ(p.firstRelease, "2022");
    EXPECT_EQ(p.clsid, kClsid);
    EXPECT_EQ(windowText(line()),
              "Inventor 2022 to 2024, 1 more build, signed, made registry-free");
    // The Browse dialog opened in the DLL's folder, over the sheet.
    ASSERT_EQ(app.dialog.shown.size(), 2u);
    EXPECT_EQ(app.dialog.shown[1].title, kTitleSelectBuildDll);
    EXPECT_EQ(app.dialog.shown[1].initialFolder, folder + "\\");

    // Opened again, from the menu this time, the sheet shows the record's values.
    ASSERT_TRUE(test::useSettings(
        *window,
        [&](HWND sheet) {
            EXPECT_EQ(windowText(settingsControl(sheet, S::Releases, kIdLastRelease)), "2024");
            EXPECT_EQ(test::buildsColumn(sheet, kColumnDll), std::vector<std::string>{later});
            EXPECT_EQ(windowText(settingsControl(sheet, S::Signing, kIdSignCommand)),
                      "sign.exe \"%1\"");
            EXPECT_EQ(windowText(settingsControl(sheet, S::Msi, kIdPublisher)), "Widget Works");
            EXPECT_EQ(SendMessageA(settingsControl(sheet, S::RegistryFree, kIdMakeRegistryFree),
                                   BM_GETCHECK, 0, 0),
                      BST_CHECKED);
            test::pressCancel(sheet);
        },
        test::OpenedBy::Menu));
}

TEST_F(Settings, CancelAndEscapeLeaveTheRecordAsItWasAndEnterIsOk) {
    const AddinProject before = window->project();
    const struct {
        const char* how;
        void (*end)(HWND sheet);
        bool taken;
    } cases[] = {
        {"Cancel", test::pressCancel, false},
        {"Escape", [](HWND sheet) { PostMessageA(keyTarget(sheet), WM_KEYDOWN, VK_ESCAPE, 1); },
         false},
        {"Enter", [](HWND sheet) { PostMessageA(keyTarget(sheet), WM_KEYDOWN, VK_RETURN, 1); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(test::useSettings(*window, [&](HWND sheet) {
            HWND publisher = settingsControl(sheet, S::Msi, kIdPublisher);
            test::type(publisher, "Widget Works");
            test::type(settingsControl(sheet, S::Releases, kIdLastRelease), "2024");
            // The key goes to the field with the focus, on the sheet's thread.
            SendMessageA(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(publisher), TRUE);
            c.end(sheet);
        }));
        const AddinProject& p = window->project();
        EXPECT_EQ(p.publisher, c.taken ? "Widget Works" : before.publisher);
        EXPECT_EQ(p.lastRelease, c.taken ? "2024" : before.lastRelease);
    }
}

// Each row's problem beside it; the whole table's once every row is sound.
TEST_F(Settings, EachFurtherBuildShowsItsOwnProblem) {
    const std::string missing = test::joinPath(folder, "Gone.dll");
    struct Row {
        const char* releases;
        std::string dll;
        std::string problem;
    };
    const Row rows[] = {
        {"2025-", later, ""},
        {"twenty", later, "Its releases are not years: give them as 2022-2024, 2025- or 2025."},
        {"2026", "", "It has no DLL yet: choose one with Browse."},
        {"2026", missing, "Its DLL is not there."},
        {"2023-2024", later,
         "The DLL of step 1 serves Inventor 2023 too: give each release one build."},
        {"2027-", later,
         "The build in row 1 serves Inventor 2027 too: give each release one build."},
    };
    ASSERT_TRUE(test::useSettings(*window, [&](HWND sheet) {
        test::type(settingsControl(sheet, S::Releases, kIdLastRelease), "2023");
        for (const Row& row : rows) {
            test::type(settingsControl(sheet, S::Releases, kIdBuildReleases), row.releases);
            test::type(settingsControl(sheet, S::Releases, kIdBuildDll), row.dll);
            test::click(settingsControl(sheet, S::Releases, kIdBuildAdd));
        }
        std::vector<std::string> expected;
        for (const Row& row : rows) expected.push_back(row.problem);
        EXPECT_EQ(test::buildsColumn(sheet, kColumnProblem), expected);

        // Removing every row but the first leaves a gap the table tells.
        while (test::buildsColumn(sheet, kColumnReleases).size() > 1) {
            test::selectBuild(sheet, 1);
            test::click(settingsControl(sheet, S::Releases, kIdBuildRemove));
        }
        EXPECT_EQ(test::buildsColumn(sheet, kColumnReleases), std::vector<std::string>{"2025-"});
        const std::string table = windowText(settingsControl(sheet, S::Releases, kIdBuildsProblem));
        EXPECT_NE(table.find("No build serves Inventor 2024"), std::string::npos) << table;
        test::pressOk(sheet);
    }));
    EXPECT_EQ(window->project().furtherBuilds, (std::vector<FurtherBuild>{{"2025-", later}}));
}

// Tab goes through the page's fields in reading order, and each label's
// letter takes the focus to its field.
TEST_F(Settings, TabOrderAndMnemonicsReachEveryField) {
    ASSERT_TRUE(test::useSettings(*window, [&](HWND sheet) {
        const int order[] = {kIdLastRelease, kIdBuildsList,  kIdBuildReleases,
                             kIdBuildDll,    kIdBuildBrowse, kIdBuildAdd};
        HWND page = GetParent(settingsControl(sheet, S::Releases, kIdLastRelease));
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            HWND next = GetNextDlgTabItem(page, GetDlgItem(page, order[i]), FALSE);
            EXPECT_EQ(GetDlgCtrlID(next), order[i + 1]) << "after " << order[i];
        }
        const struct {
            SettingsPage page;
            char letter;
            int field;
        } mnemonics[] = {
            {S::Releases, 'l', kIdLastRelease}, {S::Releases, 'b', kIdBuildsList},
            {S::Releases, 'd', kIdBuildDll},    {S::Signing, 'c', kIdSignCommand},
            {S::Msi, 'u', kIdUpgradeCode},      {S::Msi, 'p', kIdPublisher},
        };
        for (const auto& m : mnemonics) {
            HWND field = settingsControl(sheet, m.page, m.field);
            PostMessageA(keyTarget(sheet), WM_SYSCHAR, m.letter, 1 << 29);
            for (int i = 0; i < 40 && test::focusOf(sheet) != field; ++i) Sleep(25);
            EXPECT_EQ(test::focusOf(sheet), field) << "Alt+" << m.letter;
        }
        test::pressCancel(sheet);
    }));
}

}  // namespace
}  // namespace vantrel
