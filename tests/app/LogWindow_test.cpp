// The real log window, created in-process with a real makensis log.
#include "app/LogWindow.h"

#include <gtest/gtest.h>

#include "external/CompilerLog.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

// A log of 96 lines whose error is line 94 (counted from 0): out of view
// in a window of ordinary size.
std::string verboseLog() {
    return test::readFile(test::joinPath(test::sourcePath("tests/external/fixtures/makensis"),
                                         "verbose-invalid-command.log"));
}
constexpr std::size_t kErrorLine = 94;
const char* const kErrorText = "Invalid command: \"ThisIsNoNsisCommand\"";

class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        if (LogWindow::current()) DestroyWindow(LogWindow::current());
        DestroyWindow(owner_);
    }
    HWND item(int id) const { return GetDlgItem(LogWindow::current(), id); }
    std::string selected() const {
        DWORD start = 0, end = 0;
        SendMessageA(item(kLogEditId), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return test::windowText(item(kLogEditId)).substr(start, end - start);
    }

    HWND owner_ = nullptr;
    AppLifetime lifetime_{[] {}};
    LogWindowViewer viewer_{lifetime_, nullptr};
};

TEST_F(LogWindowTest, ShowsTheLogReadOnlyWithTheErrorLineSelectedAndInView) {
    LogWindowViewer viewer(lifetime_, owner_);
    viewer.show("InstWidget.log - makensis log", verboseLog(), kErrorLine);
    HWND hwnd = LogWindow::current();
    ASSERT_NE(hwnd, nullptr);
    test::pumpUntil([] { return false; }, 200);

    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(test::windowText(hwnd), "InstWidget.log - makensis log");
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), owner_);
    HWND edit = item(kLogEditId);
    EXPECT_EQ(test::windowText(edit), withCrLf(verboseLog()));
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(selected(), kErrorText);

    // The selected line is between the first and the last visible ones...
    const LRESULT first = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    RECT client;
    GetClientRect(edit, &client);
    const LRESULT lastChar =
        SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(2, client.bottom - 2));
    const LRESULT last = HIWORD(lastChar);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, static_cast<LRESULT>(kErrorLine));
    // ...and so is the line after it, which says where.
    EXPECT_GE(last, static_cast<LRESULT>(kErrorLine + 1));

    EXPECT_EQ(test::windowText(item(kLogCopyAllId)), "Copy All");
    EXPECT_EQ(test::windowText(item(kLogCloseId)), "Close");
}

TEST_F(LogWindowTest, CopyAllPutsTheWholeLogOnTheClipboard) {
    viewer_.show("log", verboseLog(), kErrorLine);
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    CloseClipboard();
    test::click(item(kLogCopyAllId));
    EXPECT_EQ(test::clipboardText(owner_), withCrLf(verboseLog()));
    // Copying leaves the selection where it was.
    EXPECT_EQ(selected(), kErrorText);
}

TEST_F(LogWindowTest, ResizingMovesTheButtonsAndGrowsTheLog) {
    viewer_.show("log", verboseLog(), kErrorLine);
    HWND hwnd = LogWindow::current();
    ASSERT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_THICKFRAME);
    for (const SIZE size : {SIZE{900, 600}, SIZE{500, 300}}) {
        SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(hwnd, &client);
        const RECT edit = test::placeInParent(item(kLogEditId));
        const RECT copy = test::placeInParent(item(kLogCopyAllId));
        const RECT close = test::placeInParent(item(kLogCloseId));
        SCOPED_TRACE(size.cx);
        // The close button in the bottom-right corner, Copy All left of it,
        // and the log filling the rest.
        EXPECT_GT(close.right, client.right - 20);
        EXPECT_GT(close.bottom, client.bottom - 20);
        EXPECT_LT(copy.right, close.left);
        EXPECT_EQ(copy.top, close.top);
        EXPECT_LT(edit.bottom, close.top);
        EXPECT_GT(edit.right, client.right - 20);
        EXPECT_GT(edit.bottom - edit.top, client.bottom - 80);
    }
}

TEST_F(LogWindowTest, ANewLogReplacesTheOpenOneAndCloseEndsIt) {
    viewer_.show("first", verboseLog(), kErrorLine);
    HWND hwnd = LogWindow::current();
    viewer_.show(
        "second",
        "Processing config: x\nCan't open output file\nError - aborting creation process\n", 1);
    EXPECT_EQ(LogWindow::current(), hwnd);
    EXPECT_EQ(test::windowText(hwnd), "second");
    EXPECT_EQ(selected(), "Can't open output file");
    EXPECT_EQ(lifetime_.openWindows(), 1);

    test::click(item(kLogCloseId));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(LogWindow::current(), nullptr);
    EXPECT_EQ(lifetime_.openWindows(), 0);
}

}  // namespace
}  // namespace vantrel
