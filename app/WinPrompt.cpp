#include "app/WinPrompt.h"

namespace vantrel {

Answer WinPrompt::ask(const std::string& text, const std::string& title, Buttons buttons,
                      Icon icon) {
    UINT type = buttons == Buttons::YesNo ? MB_YESNO : MB_OK;
    if (icon == Icon::Critical) type |= MB_ICONSTOP;
    // A closed owner must not be used; the box then stands on its own.
    HWND owner = (owner_ && IsWindow(owner_)) ? owner_ : nullptr;
    int r = MessageBoxA(owner, text.c_str(), title.c_str(), type);
    if (buttons == Buttons::Ok) return Answer::Ok;
    return r == IDYES ? Answer::Yes : Answer::No;
}

}  // namespace vantrel
