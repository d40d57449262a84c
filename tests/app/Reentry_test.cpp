// Clicks and closes that arrive while the DLL selection, the wait for the
// class table or a registration attempt lets the window's waiting events
// run: the handlers run nested,
// a closed window is never touched, and the program ends only once the
// suspended handlers have returned and the About box is closed too.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <deque>
#include <functional>

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/FakeLauncher.h"
#include "tests/support/FakeWatch.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

// Stands in for regsvr32: records the command line and runs an action
// (posting the user's clicks) before it reports its end.
using PostingLauncher = test::FakeLauncher;

class Reentry : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        registry.addClass("Fake.Widget", "{11111111-2222-3333-4444-555555555555}",
                          "C:\\Addins\\Widget.dll");
        window = MainWindow::create(
            app.services(registry, launcher, app.dialog, test::scratchFolder("app-reentry")));
        ASSERT_NE(window, nullptr);
        main = window->hwnd();
        ShowWindow(main, SW_SHOWNORMAL);
        UpdateWindow(main);
    }
    void TearDown() override {
        if (HWND about = AboutBox::current()) DestroyWindow(about);
        if (IsWindow(main)) DestroyWindow(main);
    }

    test::AppServices app;
    test::FakeRegistry registry;
    PostingLauncher launcher;
    MainWindow* window = nullptr;  // gone once the window is closed
    HWND main = nullptr;
};

TEST_F(Reentry, CloseWhileTheSelectionRepaintsStopsItAndTheAboutBoxStays) {
    HWND cancel = window->button(Action::Cancel);
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), [&] {
                                      // The user chooses Help and then Cancel before the window has repainted.
                                      PostMessageA(main, WM_COMMAND, kMenuHelpId, 0);
                                      PostMessageA(cancel, BM_CLICK, 0, 0);
                                  }});
    const int queries = registry.queries;
    test::click(window->button(Action::BrowseDll));

    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(registry.queries, queries) << "the class matching ran on a closed window";
    HWND about = AboutBox::current();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(app.ended);
    EXPECT_EQ(app.lifetime.openWindows(), 1);

    SendMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(app.ended);
    EXPECT_TRUE(app.prompt.asked.empty());
}

TEST_F(Reentry, ClicksAndCloseDuringARegistrationAttemptRunNestedAndEndTheProgram) {
    HWND browse = window->button(Action::BrowseDll);
    app.prompt.answer({Answer::Yes});
    app.dialog.replies.push_back({std::string("C:\\Addins\\Gadget.dll"), nullptr});
    app.dialog.replies.push_back({std::nullopt, nullptr});  // the nested selection
    launcher.whileRunning = [&] {
        PostMessageA(browse, BM_CLICK, 0, 0);
        PostMessageA(main, WM_CLOSE, 0, 0);
    };
    const int enumerations = registry.enumerations;
    test::click(browse);

    EXPECT_EQ(app.dialog.shown.size(), 2u) << "the click during the attempt did not run";
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(app.ended);
    EXPECT_EQ(app.lifetime.openWindows(), 0);
    EXPECT_EQ(registry.enumerations, enumerations) << "the class list was read for a closed window";
    const std::vector<std::string> started = {
        "\"C:\\windows\\system32\\regsvr32.exe\" /s \"C:\\Addins\\Gadget.dll\""};
    EXPECT_EQ(launcher.commandLines(), started);
    const std::vector<test::Asked> asked = {
        test::yesNoBox("DLL not found\r\nDo you want to register the Dll?", "Add to Registry")};
    EXPECT_EQ(app.prompt.asked, asked);
}

TEST_F(Reentry, AttemptThatSurvivesEnablesTheButtonsAndShowsTheRecord) {
    HWND readMe = window->browseButton(&AddinProject::readmePath);
    app.prompt.answer({Answer::Yes, Answer::No});
    app.dialog.replies.push_back({std::string("C:\\Addins\\Gadget.dll"), nullptr});
    launcher.whileRunning = [&] {
        // The user edits a field while the tool runs; the record follows.
        for (char c : std::string("Gadget"))
            PostMessageA(window->field(&AddinProject::menuName), WM_CHAR, c, 1);
    };
    test::click(window->button(Action::BrowseDll));
    ASSERT_TRUE(IsWindow(main));
    EXPECT_TRUE(IsWindowEnabled(readMe));
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));
    EXPECT_EQ(window->project().menuName, "Gadget");
    EXPECT_EQ(test::windowText(window->field(&AddinProject::regFilePath)),
              "C:\\Addins\\Reg-Gadget.reg");
    EXPECT_EQ(app.prompt.asked.size(), 2u);
}

// Holds the class table's worker at its first read until the test lets it go.
class GatedRegistry : public test::FakeRegistry {
public:
    GatedRegistry() : gate_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~GatedRegistry() override { CloseHandle(gate_); }
    std::vector<std::string> enumSubKeys(RegRoot root, const std::string& subKey) override {
        if (GetCurrentThreadId() != owner_) WaitForSingleObject(gate_, 30000);
        return FakeRegistry::enumSubKeys(root, subKey);
    }
    void open() { SetEvent(gate_); }
    void hold() { ResetEvent(gate_); }

private:
    const DWORD owner_ = GetCurrentThreadId();
    HANDLE gate_;
};

// What the test saw while the pick waited, from a timer on the window's thread.
struct WhileWaiting {
    static WhileWaiting* current;
    std::string classField;
    bool close = false;
    MainWindow* window = nullptr;
    GatedRegistry* registry = nullptr;
    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        WhileWaiting& w = *current;
        // The pick lets events run once before it waits (to repaint); on a
        // busy machine the timer can come then: look again at the next tick.
        const std::string field = test::windowText(w.window->field(&AddinProject::className));
        if (field.empty()) return;
        KillTimer(nullptr, id);
        w.classField = field;
        if (w.close) PostMessageA(w.window->hwnd(), WM_CLOSE, 0, 0);
        w.registry->open();
    }
};
WhileWaiting* WhileWaiting::current = nullptr;

class ClassTableWait : public ::testing::TestWithParam<bool> {};

TEST_P(ClassTableWait, APickBeforeTheTableIsReadSaysItIsLookingAndKeepsTheWindowAnswering) {
    const bool closeMeanwhile = GetParam();
    test::initControls();
    test::AppServices app;
    GatedRegistry registry;
    registry.addClass("Fake.Widget", "{11111111-2222-3333-4444-555555555555}",
                      "C:\\Addins\\Widget.dll");
    PostingLauncher launcher;
    MainWindow* window = MainWindow::create(
        app.services(registry, launcher, app.dialog, test::scratchFolder("app-table")));
    ASSERT_NE(window, nullptr);
    HWND main = window->hwnd();
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);

    WhileWaiting seen;
    seen.close = closeMeanwhile;
    seen.window = window;
    seen.registry = &registry;
    WhileWaiting::current = &seen;
    app.dialog.replies.push_back({std::string("C:\\Addins\\Widget.dll"), [&] {
                                      // Fires only while the pick lets the window's events run.
                                      SetTimer(nullptr, 0, 300, &WhileWaiting::tick);
                                  }});
    test::click(window->button(Action::BrowseDll));

    EXPECT_EQ(seen.classField, kLookingForClass);
    EXPECT_TRUE(app.prompt.asked.empty());
    if (closeMeanwhile) {
        EXPECT_FALSE(IsWindow(main));
        EXPECT_TRUE(app.ended);
        return;
    }
    EXPECT_EQ(test::windowText(window->field(&AddinProject::className)), "Fake.Widget");
    EXPECT_EQ(window->project().clsid, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));
    DestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(OpenOrClosed, ClassTableWait, ::testing::Bool());

// Runs the test's steps one by one from a timer on the window's thread,
// which fires only while a pick lets the window's events run, and only
// while the window says it is looking for the class.
struct Meanwhile {
    static MainWindow* window;
    static std::deque<std::function<void()>> steps;
    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (steps.empty()) return;
        if (test::windowText(window->field(&AddinProject::className)) == kLookingForClass) {
            const std::function<void()> step = steps.front();
            steps.pop_front();
            step();
        }
        SetTimer(nullptr, 0, 100, &tick);
    }
    static void start(MainWindow* w, std::initializer_list<std::function<void()>> list) {
        window = w;
        steps = list;
        SetTimer(nullptr, 0, 100, &tick);
    }
};
MainWindow* Meanwhile::window = nullptr;
std::deque<std::function<void()>> Meanwhile::steps;

constexpr const char* kWidgetClsid = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* kGizmoClsid = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";

// While a pick waits for the class table, the user picks, drops, or clicks
// Build Script: the record holds the newest pick's DLL and class, never a
// mix, and an older pick that ends later changes and asks nothing.
class OnePick : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        folder = test::scratchFolder("app-one-pick");
        widget = test::joinPath(folder, "Widget.dll");
        gizmo = test::joinPath(folder, "Gizmo.dll");
        gadget = test::joinPath(folder, "Gadget.dll");  // no class knows it
        for (const std::string* dll : {&widget, &gizmo, &gadget}) test::writeFile(*dll, "MZ");
        registry.addClass("Fake.Widget", kWidgetClsid, widget);
        registry.addClass("Fake.Gizmo", kGizmoClsid, gizmo);
    }
    void TearDown() override {
        Meanwhile::steps.clear();
        registry.open();
        if (window && IsWindow(main)) DestroyWindow(main);
    }
    void create(std::vector<std::string> handedOver = {}) {
        WindowServices services{app.prompt,
                                app.files,
                                registry,
                                launcher,
                                app.shell,
                                app.dialog,
                                app.lifetime,
                                test::scratchFolder("app-one-pick-exe"),
                                watch,
                                localeCaseRules(),
                                app.signApprovals};
        services.msiWriter = &app.msiWriter;
        window = MainWindow::create(services, std::move(handedOver));
        ASSERT_NE(window, nullptr);
        main = window->hwnd();
        ShowWindow(main, SW_SHOWNORMAL);
        UpdateWindow(main);
    }
    void pick(const std::string& dll) {
        app.dialog.replies.push_back({dll, nullptr});
        test::click(window->button(Action::BrowseDll));
    }
    // The class fields all name one class: the one of this DLL.
    void expectClassOf(const std::string& dll, const char* className, const char* clsid) {
        const AddinProject& p = window->project();
        EXPECT_EQ(p.dllPath, dll);
        EXPECT_EQ(p.className, className);
        EXPECT_EQ(p.clsid, clsid);
        EXPECT_EQ(p.serverPath, dll);
        EXPECT_EQ(test::windowText(window->field(&AddinProject::className)), className);
        EXPECT_EQ(test::windowText(window->field(&AddinProject::clsid)), clsid);
    }
    // The next pick waits: the table is stale and its worker held.
    void holdTheTable() {
        registry.hold();
        watch.signal();
    }
    // A click on the button as one queued before it went grey: the command
    // reaches the window whatever the button's state.
    void postClick(Action action) {
        HWND button = window->button(action);
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    // Picked, every value typed, and Build Script run: Create Installer and
    // Create MSI are usable.
    void buildWidget() {
        app.dialog.replies.push_back(
            {widget, [&] { Meanwhile::start(window, {[&] { registry.open(); }}); }});
        test::click(window->button(Action::BrowseDll));
        expectClassOf(widget, "Fake.Widget", kWidgetClsid);
        test::type(window->field(&AddinProject::menuName), "Gizmo");
        test::type(window->field(&AddinProject::description), "Gizmo tools");
        test::type(window->field(&AddinProject::installDir), "C:\\Gizmo");
        test::type(window->field(&AddinProject::productName), "Gizmo");
        app.prompt.answer({Answer::No});  // the merge
        test::click(window->button(Action::BuildScript));
        ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateInstaller)));
    }

    test::AppServices app;
    GatedRegistry registry;
    test::FakeWatch watch;
    PostingLauncher launcher;
    MainWindow* window = nullptr;
    HWND main = nullptr;
    std::string folder, widget, gizmo, gadget;
};

TEST_F(OnePick, APickDuringAnotherTakesTheRecordAndTheOlderOneSaysNothing) {
    create();
    // Gadget's pick, were it to go on, would ask to register it.
    app.dialog.replies.push_back(
        {gadget, [&] {
             Meanwhile::start(
                 window, {[&] { PostMessageA(window->button(Action::BrowseDll), BM_CLICK, 0, 0); },
                          [&] { registry.open(); }});
         }});
    app.dialog.replies.push_back({widget, nullptr});
    test::click(window->button(Action::BrowseDll));

    EXPECT_EQ(app.dialog.shown.size(), 2u) << "the second pick did not run";
    expectClassOf(widget, "Fake.Widget", kWidgetClsid);
    EXPECT_TRUE(app.prompt.asked.empty());
    EXPECT_TRUE(launcher.runs.empty());
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));
}

TEST_F(OnePick, BuildScriptWaitsForThePicksClass) {
    create();
    app.dialog.replies.push_back(
        {widget, [&] { Meanwhile::start(window, {[&] { registry.open(); }}); }});
    test::click(window->button(Action::BrowseDll));
    expectClassOf(widget, "Fake.Widget", kWidgetClsid);
    test::type(window->field(&AddinProject::menuName), "Gizmo");
    test::type(window->field(&AddinProject::description), "Gizmo tools");
    test::type(window->field(&AddinProject::installDir), "C:\\Gizmo");
    test::type(window->field(&AddinProject::productName), "Gizmo");
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::BuildScript)));

    holdTheTable();
    bool enabledMeanwhile = true;
    app.dialog.replies.push_back(
        {gizmo, [&] {
             Meanwhile::start(window, {[&] {
                                           HWND build = window->button(Action::BuildScript);
                                           enabledMeanwhile = IsWindowEnabled(build) != FALSE;
                                           postClick(Action::BuildScript);
                                       },
                                       [&] { registry.open(); }});
         }});
    test::click(window->button(Action::BrowseDll));
    EXPECT_FALSE(enabledMeanwhile);
    expectClassOf(gizmo, "Fake.Gizmo", kGizmoClsid);
    const std::string reg = test::joinPath(folder, "Reg-Gizmo.reg");
    EXPECT_FALSE(test::fileExists(reg)) << "Build Script ran during the wait";
    EXPECT_TRUE(app.prompt.asked.empty());

    // Once the class is there, Build Script writes Gizmo's files with Gizmo's class.
    app.prompt.answer({Answer::No});  // the merge
    test::click(window->button(Action::BuildScript));
    const std::string text = test::readFile(reg);
    EXPECT_NE(text.find(kGizmoClsid), std::string::npos) << text;
    EXPECT_EQ(text.find(kWidgetClsid), std::string::npos) << text;
}

TEST_F(OnePick, CreateInstallerWaitsForThePicksClass) {
    create();
    app.dialog.replies.push_back(
        {widget, [&] { Meanwhile::start(window, {[&] { registry.open(); }}); }});
    test::click(window->button(Action::BrowseDll));
    expectClassOf(widget, "Fake.Widget", kWidgetClsid);
    test::type(window->field(&AddinProject::menuName), "Gizmo");
    test::type(window->field(&AddinProject::description), "Gizmo tools");
    test::type(window->field(&AddinProject::installDir), "C:\\Gizmo");
    test::type(window->field(&AddinProject::productName), "Gizmo");
    app.prompt.answer({Answer::No});  // the merge
    test::click(window->button(Action::BuildScript));
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateInstaller)));
    const size_t askedBefore = app.prompt.asked.size();

    holdTheTable();
    bool enabledMeanwhile = true;
    app.dialog.replies.push_back(
        {gizmo, [&] {
             Meanwhile::start(window, {[&] {
                                           HWND build = window->button(Action::CreateInstaller);
                                           enabledMeanwhile = IsWindowEnabled(build) != FALSE;
                                           postClick(Action::CreateInstaller);
                                       },
                                       [&] { registry.open(); }});
         }});
    test::click(window->button(Action::BrowseDll));
    EXPECT_FALSE(enabledMeanwhile);
    expectClassOf(gizmo, "Fake.Gizmo", kGizmoClsid);
    for (const std::string& name : test::filesIn(folder))
        EXPECT_EQ(name.find(".nsi"), std::string::npos) << name << ": built during the wait";
    EXPECT_EQ(app.prompt.asked.size(), askedBefore);
    EXPECT_TRUE(app.shell.opened.empty());

    // Once the class is there, Create Installer writes Gizmo's script with Gizmo's class.
    app.prompt.answer({Answer::Yes});  // to the editor, not the compiler
    test::click(window->button(Action::CreateInstaller));
    const std::string script = test::joinPath(folder, "Gizmo.nsi");
    EXPECT_EQ(app.shell.opened, std::vector<std::string>{script});
    const std::string text = test::readFile(script);
    EXPECT_NE(text.find(kGizmoClsid), std::string::npos) << text;
    EXPECT_EQ(text.find(kWidgetClsid), std::string::npos) << text;
}

TEST_F(OnePick, CreateMsiAndPackageSettingsWaitForThePicksClass) {
    create();
    buildWidget();
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateMsi)));
    const size_t askedBefore = app.prompt.asked.size();

    holdTheTable();
    // A sheet opened during the wait would hold the test: it is cancelled.
    test::WindowWatcher sheet(kSettingsCaption, "#32770", test::pressCancel, 20000);
    bool enabledMeanwhile = true;
    app.dialog.replies.push_back(
        {gizmo, [&] {
             Meanwhile::start(window,
                              {[&] {
                                   enabledMeanwhile =
                                       IsWindowEnabled(window->button(Action::CreateMsi)) ||
                                       IsWindowEnabled(window->button(Action::PackageSettings));
                                   postClick(Action::CreateMsi);
                                   postClick(Action::PackageSettings);
                               },
                               [&] { registry.open(); }});
         }});
    test::click(window->button(Action::BrowseDll));
    EXPECT_FALSE(enabledMeanwhile);
    expectClassOf(gizmo, "Fake.Gizmo", kGizmoClsid);
    EXPECT_FALSE(test::fileExists(test::joinPath(folder, "Gizmo.msi"))) << "built during the wait";
    EXPECT_EQ(app.prompt.asked.size(), askedBefore);
    EXPECT_FALSE(sheet.found()) << "Package Settings opened during the wait";
    EXPECT_TRUE(IsWindowEnabled(window->button(Action::PackageSettings)));

    // Once the class is there, Create MSI answers.
    test::click(window->button(Action::CreateMsi));
    EXPECT_EQ(app.prompt.asked.size(), askedBefore + 1);
}

TEST_F(OnePick, ADropDuringTheHandedOverPickTakesTheRecord) {
    create({gadget});
    Meanwhile::start(window, {[&] { test::dropFiles(main, {gizmo}); }, [&] { registry.open(); }});
    EXPECT_TRUE(test::pumpUntil([&] { return window->project().className == "Fake.Gizmo"; }));
    expectClassOf(gizmo, "Fake.Gizmo", kGizmoClsid);
    EXPECT_TRUE(app.prompt.asked.empty());
    EXPECT_TRUE(launcher.runs.empty());
}

// A message box or a tool's wait disables the window: a drop that reaches
// it then is input it does not take.
TEST_F(OnePick, ADropOnTheDisabledWindowIsIgnored) {
    registry.open();
    create();
    EnableWindow(main, FALSE);
    test::dropFiles(main, {gizmo});
    test::pumpUntil([] { return false; }, 300);
    EnableWindow(main, TRUE);
    EXPECT_EQ(window->project().dllPath, AddinProject().dllPath);
    EXPECT_TRUE(app.prompt.asked.empty());
    test::dropFiles(main, {gizmo});
    EXPECT_TRUE(test::pumpUntil([&] { return window->project().className == "Fake.Gizmo"; }));
}

// Create Installer checks the typed values again: they may have changed
// since Build Script let them through.
TEST_F(OnePick, CreateInstallerRefusesWhatTheFilesCannotHoldAsTyped) {
    registry.open();
    create();
    pick(widget);
    test::type(window->field(&AddinProject::menuName), "Widget");
    test::type(window->field(&AddinProject::description), "Widget tools");
    test::type(window->field(&AddinProject::installDir), "C:\\Widget");
    test::type(window->field(&AddinProject::productName), "Widget");
    app.prompt.answer({Answer::No});  // the merge
    test::click(window->button(Action::BuildScript));
    ASSERT_TRUE(IsWindowEnabled(window->button(Action::CreateInstaller)));

    const struct {
        const wchar_t* menu;
        const char* said;
    } cases[] = {
        {L"Widget \x03A9", kMsgOutsideCodePage},
        {L"Tools\\Widget", kMsgBackslashInName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        SetWindowTextW(window->field(&AddinProject::menuName), c.menu);
        test::click(window->button(Action::CreateInstaller));
        ASSERT_FALSE(app.prompt.asked.empty());
        EXPECT_EQ(app.prompt.asked.back(),
                  test::okBox(std::string("Add-in Manager Menu: ") + c.said));
        EXPECT_FALSE(test::fileExists(test::joinPath(folder, "Widget.nsi")));
    }
}

// A DLL that declares its own class, then one that no class knows: nothing
// of the first DLL's class stays, its registry-free flag included.
TEST_F(OnePick, AFailedPickKeepsNothingOfThePreviousClass) {
    registry.open();
    create();
    const std::string declaring = test::joinPath(folder, "NetGizmo.dll");
    test::writeFile(declaring, test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll")));
    pick(declaring);
    ASSERT_TRUE(window->project().registryFree);
    ASSERT_FALSE(window->project().clsid.empty());

    app.prompt.answer({Answer::No});  // register Gadget.dll? No
    pick(gadget);
    const AddinProject& p = window->project();
    EXPECT_EQ(p.dllPath, gadget);
    EXPECT_FALSE(p.registryFree);
    EXPECT_EQ(p.className, "");
    EXPECT_EQ(p.clsid, "");
    EXPECT_EQ(p.serverPath, "");
    EXPECT_EQ(test::windowText(window->field(&AddinProject::clsid)), "");
}

// A main window that cannot be made gives back everything it took: the
// object (its count in the lifetime) and its menu.
TEST(FailedCreation, LeavesNeitherTheWindowObjectNorItsMenu) {
    test::initControls();
    for (const auto when :
         {test::CreationFault::BeforeBinding, test::CreationFault::AfterBinding}) {
        SCOPED_TRACE(when == test::CreationFault::BeforeBinding ? "before binding" : "after");
        test::AppServices app;
        test::FakeRegistry registry;
        PostingLauncher launcher;
        MainWindow* window = nullptr;
        HMENU menu = nullptr;
        {
            test::CreationFault fault("VantrelMain", when);
            window = MainWindow::create(
                app.services(registry, launcher, app.dialog, test::scratchFolder("app-failed")));
            menu = fault.menu();
        }
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(app.lifetime.openWindows(), 0);
        EXPECT_TRUE(app.ended);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(IsMenu(menu)) << "the menu was left behind";
    }
}

void CALLBACK quitStuckLoop(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); }

TEST(ProgramEnd, TheLoopEndsWhenTheMainWindowAndTheAboutBoxAreBothClosed) {
    test::initControls();
    test::AppServices app;
    AppLifetime lifetime;  // the real one: PostQuitMessage(0)
    test::FakeRegistry registry;
    PostingLauncher launcher;
    WindowServices services{
        app.prompt,        app.files,         registry,         launcher,
        app.shell,         app.dialog,        lifetime,         test::scratchFolder("app-end"),
        *app.classesWatch, localeCaseRules(), app.signApprovals};
    MainWindow* window = MainWindow::create(services);
    ASSERT_NE(window, nullptr);
    HWND main = window->hwnd();
    ShowWindow(main, SW_SHOWNORMAL);
    SendMessageA(main, WM_COMMAND, kMenuHelpId, 0);
    HWND about = AboutBox::current();
    ASSERT_NE(about, nullptr);

    PostMessageA(window->button(Action::Cancel), BM_CLICK, 0, 0);
    PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
    // A stuck loop ends with 99 instead of hanging the test.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10000, &quitStuckLoop);
    const int code = runMessageLoop();
    KillTimer(nullptr, timer);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(about));
    EXPECT_EQ(lifetime.openWindows(), 0);
}

}  // namespace
}  // namespace vantrel
