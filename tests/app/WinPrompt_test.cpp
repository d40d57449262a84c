// Real message boxes through WinPrompt, answered from a watcher thread that
// reads back what the box shows.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <mutex>

#include "app/WinPrompt.h"
#include "tests/app/AppTestKit.h"

namespace vantrel {
namespace {

// Windows numbers the icon control 20, Wine 0x440; the text is 0xFFFF on both.
constexpr int kIconIds[] = {20, 0x440};
constexpr int kTextId = 0xFFFF;

struct Seen {
    std::string text;
    bool hasIcon = false;  // the critical (stop) icon
    bool hasOk = false, hasYes = false, hasNo = false;
};

TEST(WinPrompt, ShowsTextTitleButtonsAndIconAndReturnsTheAnswer) {
    struct Case {
        const char* text;
        const char* title;
        Buttons buttons;
        Icon icon;
        int press;
        Answer expected;
    };
    const Case cases[] = {
        {"regsvr32 failed to execute", "Vantrel", Buttons::Ok, Icon::None, IDOK, Answer::Ok},
        {"Not Found or Empty file: C:\\x\\AddInTemplate.Reg\r\nusing built in default", "Vantrel",
         Buttons::Ok, Icon::Critical, IDOK, Answer::Ok},
        {"Add to Registry?", "Add to Registry", Buttons::YesNo, Icon::None, IDYES, Answer::Yes},
        {"Add to Registry?", "Add to Registry", Buttons::YesNo, Icon::None, IDNO, Answer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + std::to_string(c.press));
        std::mutex lock;
        Seen seen;
        test::WindowWatcher watcher(c.title, "#32770", [&](HWND box) {
            Sleep(100);  // let the box finish building its controls
            Seen s;
            s.text = test::windowText(GetDlgItem(box, kTextId));
            // The control may be there, hidden and empty, when the box has no icon.
            for (int id : kIconIds) {
                HWND icon = GetDlgItem(box, id);
                if (icon && IsWindowVisible(icon) &&
                    reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)) ==
                        LoadIconA(nullptr, IDI_HAND))
                    s.hasIcon = true;
            }
            s.hasOk = GetDlgItem(box, IDOK) != nullptr;
            s.hasYes = GetDlgItem(box, IDYES) != nullptr;
            s.hasNo = GetDlgItem(box, IDNO) != nullptr;
            {
                std::lock_guard<std::mutex> g(lock);
                seen = s;
            }
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, c.press)));
        });
        WinPrompt prompt;
        const Answer answer = prompt.ask(c.text, c.title, c.buttons, c.icon);
        ASSERT_TRUE(watcher.found());
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.hasIcon, c.icon == Icon::Critical);
        EXPECT_EQ(seen.hasOk, c.buttons == Buttons::Ok);
        EXPECT_EQ(seen.hasYes, c.buttons == Buttons::YesNo);
        EXPECT_EQ(seen.hasNo, c.buttons == Buttons::YesNo);
    }
}

}  // namespace
}  // namespace vantrel
