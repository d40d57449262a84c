// Paths of the source and build trees as the running test sees them
// (under Wine, a Unix path /a/b is Z:\a\b).
#pragma once

#include <string>

namespace vantrel::test {

std::string sourcePath(const std::string& relative);  // e.g. "tests/fixtures/x.reg"
std::string binaryPath(const std::string& relative);  // e.g. "tests/tools/testaddin.dll"
std::string toNativePath(const std::string& unixPath);

// A fresh, empty folder of the running test (under the build tree), ending
// without a separator. Emptied again by the next call with the same name.
std::string scratchFolder(const std::string& name);
// Joins a folder and a name with the native separator.
std::string joinPath(const std::string& folder, const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool fileExists(const std::string& path);

}  // namespace vantrel::test
