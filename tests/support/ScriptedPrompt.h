// A Prompt that answers from a script and records every question asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "seams/Prompt.h"

namespace vantrel::test {

struct Asked {
    std::string text;
    std::string title;
    Buttons buttons;
    Icon icon;
    bool operator==(const Asked& o) const {
        return text == o.text && title == o.title && buttons == o.buttons && icon == o.icon;
    }
};

std::ostream& operator<<(std::ostream& os, const Asked& a);

class ScriptedPrompt : public Prompt {
public:
    // Answers for Yes/No questions, in order; OK boxes need no answer.
    // A Yes/No question with no scripted answer fails the test and answers No.
    void answer(std::initializer_list<Answer> answers) {
        answers_.insert(answers_.end(), answers.begin(), answers.end());
    }
    Answer ask(const std::string& text, const std::string& title, Buttons buttons,
               Icon icon) override;

    std::vector<Asked> asked;
    std::size_t unusedAnswers() const { return answers_.size(); }

private:
    std::deque<Answer> answers_;
};

// Shorthands for expected questions.
inline Asked okBox(const std::string& text, const std::string& title = kAppTitle,
                   Icon icon = Icon::None) {
    return {text, title, Buttons::Ok, icon};
}
inline Asked yesNoBox(const std::string& text, const std::string& title = kAppTitle) {
    return {text, title, Buttons::YesNo, Icon::None};
}

}  // namespace vantrel::test
