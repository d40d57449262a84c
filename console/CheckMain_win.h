// vantrelc --check with the real machine behind it.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Whether the command line asks for the check (or is the check's own child).
bool isCheckMain(const std::vector<std::string>& args);
int runCheckMain(const std::string& program, const std::vector<std::string>& args);

}  // namespace vantrel
