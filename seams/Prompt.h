// Every message box of the program goes through this seam, so tests can
// answer them and read back exactly what was asked.
#pragma once

#include <string>

namespace vantrel {

inline constexpr const char* kAppTitle = "Vantrel";
// The title of both questions that add to the registry: registering the DLL
// and merging its registration file.
inline constexpr const char* kTitleAddToRegistry = "Add to Registry";

enum class Buttons { Ok, YesNo };
enum class Icon { None, Critical };
enum class Answer { Ok, Yes, No };

class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows a modal message box and returns the button the user chose.
    virtual Answer ask(const std::string& text, const std::string& title, Buttons buttons,
                       Icon icon) = 0;

    void tell(const std::string& text, const std::string& title = kAppTitle,
              Icon icon = Icon::None) {
        ask(text, title, Buttons::Ok, icon);
    }
    bool yes(const std::string& text, const std::string& title = kAppTitle) {
        return ask(text, title, Buttons::YesNo, Icon::None) == Answer::Yes;
    }
};

}  // namespace vantrel
