// The window shown during a wait: it names the program, holds the main
// window still, and is the user's way to stop waiting for a hung program.
#include "app/WaitWindow.h"

#include <gtest/gtest.h>

#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

// A plain top-level window standing for the main window.
HWND makeOwner() {
    return CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                           300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Pumps through the wait window until it answers something but Waiting.
WaitUi::State pumpUntilAnswer(WaitWindowUi& wait, DWORD timeoutMs = 5000) {
    const DWORD start = GetTickCount();
    WaitUi::State state = WaitUi::State::Waiting;
    while ((state = wait.pump()) == WaitUi::State::Waiting && GetTickCount() - start < timeoutMs)
        Sleep(10);
    return state;
}

class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::initControls();
        owner_ = makeOwner();
        ASSERT_NE(owner_, nullptr);
        wait_.setOwner(owner_);
    }
    void TearDown() override {
        wait_.end();
        if (IsWindow(owner_)) DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
    AppLifetime lifetime_{[] {}};
    WaitWindowUi wait_{lifetime_};
};

TEST_F(WaitWindowTest, ShowsTheProgramHoldsTheOwnerAndStopsOnTheButton) {
    wait_.begin("regsvr32.exe");
    ASSERT_NE(wait_.hwnd(), nullptr);
    EXPECT_EQ(lifetime_.openWindows(), 1);
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetWindow(wait_.hwnd(), GW_OWNER), owner_);
    EXPECT_EQ(test::windowText(wait_.hwnd()), "Vantrel");
    EXPECT_EQ(test::windowText(GetDlgItem(wait_.hwnd(), 100)),
              "Waiting for regsvr32.exe to finish...");
    EXPECT_EQ(test::windowText(wait_.stopButton()), "Stop Waiting");

    // A short wait never shows the window; a longer one does.
    EXPECT_EQ(wait_.pump(), WaitUi::State::Waiting);
    EXPECT_FALSE(IsWindowVisible(wait_.hwnd()));
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            wait_.pump();
            return IsWindowVisible(wait_.hwnd()) != FALSE;
        },
        3000));

    test::click(wait_.stopButton());
    EXPECT_EQ(pumpUntilAnswer(wait_), WaitUi::State::Stopped);
    wait_.end();
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(wait_.hwnd(), nullptr);
    EXPECT_EQ(lifetime_.openWindows(), 0);
}

TEST_F(WaitWindowTest, ItsCloseBoxAndEscapeStopTheWaitToo) {
    for (const auto press :
         {+[](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); },
          +[](HWND w) { PostMessageA(GetDlgItem(w, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); }}) {
        wait_.begin("makensis.exe");
        press(wait_.hwnd());
        EXPECT_EQ(pumpUntilAnswer(wait_), WaitUi::State::Stopped);
        wait_.end();
    }
}

// Without a wait window the pump still dispatches input: the owner must
// not take it.
TEST_F(WaitWindowTest, WithoutAWaitWindowTheOwnerIsHeldAllTheSame) {
    {
        test::CreationFault fault("VantrelWait", test::CreationFault::BeforeBinding);
        wait_.begin("regsvr32.exe");
    }
    EXPECT_EQ(wait_.hwnd(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_EQ(wait_.pump(), WaitUi::State::Waiting);
    wait_.end();
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(lifetime_.openWindows(), 0);
}

TEST_F(WaitWindowTest, ClosingTheOwnerEndsTheWait) {
    wait_.begin("makensis.exe");
    PostMessageA(owner_, WM_CLOSE, 0, 0);
    EXPECT_EQ(pumpUntilAnswer(wait_), WaitUi::State::OwnerClosed);
    wait_.end();
    EXPECT_FALSE(IsWindow(owner_));
    // The wait window went with its owner.
    EXPECT_EQ(wait_.hwnd(), nullptr);
    EXPECT_EQ(lifetime_.openWindows(), 0);
}

// The real launcher with the real window: a hung program is ended at the
// user's word, and the wait counts as failed.
TEST_F(WaitWindowTest, StoppingAHungProgramEndsIt) {
    WinLauncher launcher;
    launcher.setWaitUi(&wait_);
    const std::string out = test::joinPath(test::scratchFolder("wait-window"), "hung.txt");
    // Stop as soon as the window shows.
    std::thread user([] {
        for (int i = 0; i < 300; ++i) {
            HWND w = FindWindowA("VantrelWait", nullptr);
            if (w && IsWindowVisible(w)) {
                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            Sleep(20);
        }
    });
    const DWORD before = GetTickCount();
    const ProgramRun run = runAndWait(
        launcher,
        "\"" + test::binaryPath("tests/tools/argrecorder.exe") + "\" \"" + out + "\" /sleep:60000",
        kStyleMinimizedFocus, Elevation::AsManifested);
    ASSERT_TRUE(run.started);
    user.join();
    EXPECT_LT(GetTickCount() - before, 30000u);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(run.outcome.problem, LaunchProblem::Stopped);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
}  // namespace vantrel
