// A log viewer that records what it was asked to show, and how many
// questions the prompt had asked before.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "seams/LogViewer.h"
#include "tests/support/ScriptedPrompt.h"

namespace vantrel::test {

class RecordingLogViewer : public LogViewer {
public:
    explicit RecordingLogViewer(const ScriptedPrompt& prompt) : prompt_(prompt) {}
    void show(const std::string& title, const std::string& log,
              std::size_t firstErrorLine) override {
        shown.push_back({title, log, firstErrorLine, prompt_.asked.size()});
    }
    struct Shown {
        std::string title, log;
        std::size_t firstErrorLine;
        std::size_t questionsBefore;
    };
    std::vector<Shown> shown;

private:
    const ScriptedPrompt& prompt_;
};

}  // namespace vantrel::test
