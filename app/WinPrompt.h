// Message boxes through MessageBoxA, owned by the main window when it exists.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "seams/Prompt.h"

namespace vantrel {

class WinPrompt : public Prompt {
public:
    void setOwner(HWND owner) { owner_ = owner; }
    Answer ask(const std::string& text, const std::string& title, Buttons buttons,
               Icon icon) override;

private:
    HWND owner_ = nullptr;
};

}  // namespace vantrel
