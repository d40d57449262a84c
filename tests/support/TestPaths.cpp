#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantrel::test {

namespace fs = std::filesystem;

std::string toNativePath(const std::string& unixPath) {
#ifdef _WIN32
    std::string p = "Z:" + unixPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
#else
    return unixPath;
#endif
}

std::string joinPath(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

std::string sourcePath(const std::string& relative) {
    return toNativePath(std::string(VANTREL_SOURCE_DIR) + "/" + relative);
}

std::string binaryPath(const std::string& relative) {
    return toNativePath(std::string(VANTREL_BINARY_DIR) + "/" + relative);
}

std::string scratchFolder(const std::string& name) {
    // Each test gets folders of its own: CTest runs tests side by side.
    std::string owner = "no-test";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        owner = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : owner)
        if (c == '/') c = '_';
    const std::string folder = binaryPath("scratch/" + owner + "/" + name);
    std::error_code ec;
    fs::remove_all(fs::u8path(folder), ec);
    fs::create_directories(fs::u8path(folder));
    return folder;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

}  // namespace vantrel::test
