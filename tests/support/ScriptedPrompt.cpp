#include "tests/support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vantrel::test {

std::ostream& operator<<(std::ostream& os, const Asked& a) {
    return os << "{\"" << a.text << "\", \"" << a.title << "\", "
              << (a.buttons == Buttons::Ok ? "OK" : "YesNo") << ", "
              << (a.icon == Icon::Critical ? "critical" : "no icon") << "}";
}

Answer ScriptedPrompt::ask(const std::string& text, const std::string& title, Buttons buttons,
                           Icon icon) {
    asked.push_back({text, title, buttons, icon});
    if (buttons == Buttons::Ok) return Answer::Ok;
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << asked.back();
        return Answer::No;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

}  // namespace vantrel::test
