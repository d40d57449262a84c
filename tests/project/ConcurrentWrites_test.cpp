// Two real processes writing the same files many times over at once, while
// this test reads them: every read finds one writer's text whole, never a
// mix of both nor a tail of zeros, and no temporary file stays behind.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "project/FileSystem.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

HANDLE start(const std::string& commandLine) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// The whole file, or nothing when it is being replaced at this moment.
bool readNow(const std::string& path, std::string& data) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    data.clear();
    char buffer[8192];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n) data.append(buffer, n);
    CloseHandle(f);
    return true;
}

std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*" + kTemporarySuffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST(ConcurrentWrites, TwoRunsNeverMixTheirBytes) {
    const std::string folder = test::scratchFolder("targets");
    const std::string script = folder + "\\Gizmo.nsi", reg = folder + "\\Reg-Gizmo.reg";
    // Texts of different lengths, so that a longer one's tail would show.
    const std::string first(3000, 'A'), second(41, 'B');
    const std::string tool = "\"" + test::binaryPath("tests/tools/rewriter.exe") + "\"";
    const std::string targets = " \"" + script + "\" \"" + reg + "\"";
    HANDLE runs[] = {start(tool + " 150 A 3000" + targets), start(tool + " 150 B 41" + targets)};
    ASSERT_TRUE(runs[0] && runs[1]);

    int reads = 0;
    std::string data;
    while (WaitForMultipleObjects(2, runs, TRUE, 0) == WAIT_TIMEOUT) {
        for (const std::string& path : {script, reg}) {
            if (!readNow(path, data)) continue;
            ++reads;
            ASSERT_TRUE(data == first || data == second)
                << path << ": " << data.size() << " bytes, starting " << data.substr(0, 8);
        }
    }
    for (HANDLE run : runs) {
        DWORD code = 99;
        GetExitCodeProcess(run, &code);
        EXPECT_EQ(code, 0u) << "a write failed";
        CloseHandle(run);
    }
    for (const std::string& path : {script, reg}) {
        ASSERT_TRUE(readNow(path, data));
        EXPECT_TRUE(data == first || data == second) << path << ": " << data.size() << " bytes";
    }
    EXPECT_EQ(leftovers(folder), std::vector<std::string>());
    std::printf("%d reads while both runs wrote\n", reads);
}

}  // namespace
}  // namespace vantrel
