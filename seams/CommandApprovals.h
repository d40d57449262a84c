// What the user has accepted to run. A command that comes with a file (a
// project file's sign command) runs only once the user has accepted that
// exact command for that file; the acceptance is kept per user.
#pragma once

#include <string>

namespace vantrel {

class CommandApprovals {
public:
    virtual ~CommandApprovals() = default;
    // Whether the user accepted exactly this command for this file.
    virtual bool accepted(const std::string& file, const std::string& command) = 0;
    // Remembers the acceptance; it replaces the one the file had before.
    virtual void accept(const std::string& file, const std::string& command) = 0;
};

}  // namespace vantrel
