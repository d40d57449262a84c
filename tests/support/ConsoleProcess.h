// Runs a console program with each argument quoted as the C library splits
// them, its output and errors going to files, and reads them back.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel::test {

// One argument as the C library splits a command line: in quotes, a quote
// escaped, the backslashes before a quote doubled.
inline std::string quoteArg(const std::string& arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

inline std::string plain(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

struct Ran {
    DWORD code = 0xFFFFFFFF;
    std::string out, err;  // with CR removed
};

struct ConsoleStart {
    std::string exe;
    std::vector<std::string> args;
    std::string io;                                          // the folder for the output files
    std::string cwd;                                         // empty: the test's own
    std::function<void(const PROCESS_INFORMATION&)> during;  // once it has started
    DWORD flags = CREATE_NO_WINDOW;
};

// Files of their own for each run (the console's host may hold the last
// run's a moment longer); standard input is NUL, so nothing waits on it.
inline Ran runConsole(const ConsoleStart& run) {
    static int runs = 0;
    Ran ran;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const std::string number = std::to_string(++runs);
    const std::string outPath = run.io + "\\out" + number + ".txt";
    const std::string errPath = run.io + "\\err" + number + ".txt";
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE out =
        CreateFileA(outPath.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err =
        CreateFileA(errPath.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_NE(err, INVALID_HANDLE_VALUE);
    HANDLE in = CreateFileA("NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    std::string commandLine = quoteArg(run.exe);
    for (const std::string& a : run.args) commandLine += " " + quoteArg(a);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    // Wine has been seen, rarely and only inside a long suite, to refuse one
    // start of the program that is there; the refusal is said, and the start
    // tried again twice before the test fails on it.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt) {
            std::fprintf(stderr, "CreateProcess failed with error %lu; starting again\n",
                         static_cast<unsigned long>(error));
            Sleep(250);
        }
        started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, run.flags,
                                 nullptr, run.cwd.empty() ? nullptr : run.cwd.c_str(), &si, &pi);
        if (!started) error = GetLastError();
    }
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
    if (!started) {
        ADD_FAILURE() << "cannot start (error " << error << ") " << commandLine;
        return ran;
    }
    if (run.during) run.during(pi);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 180000), WAIT_OBJECT_0) << commandLine;
    GetExitCodeProcess(pi.hProcess, &ran.code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    ran.out = plain(readFile(outPath));
    ran.err = plain(readFile(errPath));
    return ran;
}

}  // namespace vantrel::test
