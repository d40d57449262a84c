// Shows a compiler's log to the user, so Create Installer can say what went
// wrong without knowing about windows.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel {

class LogViewer {
public:
    virtual ~LogViewer() = default;
    // Shows the log without waiting for the user to close it. firstErrorLine
    // (counted from 0) is scrolled into view and selected; npos selects nothing.
    virtual void show(const std::string& title, const std::string& log,
                      std::size_t firstErrorLine) = 0;
};

}  // namespace vantrel
