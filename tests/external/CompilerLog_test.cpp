// Finding the first error in logs written by the real makensis, and the
// words of the failed-build question.
#include "external/CompilerLog.h"

#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

std::string fixture(const std::string& name) {
    return test::readFile(
        test::joinPath(test::sourcePath("tests/external/fixtures/makensis"), name));
}

const char* const kQuestion = "The installer failed to be created, do you want to edit the Script?";

TEST(FirstCompilerError, FindsWhatIsWrongAndWhereInRealLogs) {
    const struct {
        const char* log;
        std::size_t line;
        const char* what;
        const char* where;
    } table[] = {
        {"invalid-command.log", 2, "Invalid command: \"ThisIsNoNsisCommand\"",
         "Error in script \"bad1.nsi\" on line 3 -- aborting creation process"},
        // -V4 lists every command before the bad one.
        {"verbose-invalid-command.log", 94, "Invalid command: \"ThisIsNoNsisCommand\"",
         "Error in script \"Widget.nsi\" on line 13 -- aborting creation process"},
        {"error-directive.log", 2, "!error: custom stop",
         "Error in script \"bad2.nsi\" on line 3 -- aborting creation process"},
        // The command's complaint, not the usage printed after it.
        {"file-not-found.log", 2, "File: \"C:\\\\nothere\\\\x.dll\" -> no files found.",
         "Error in script \"bad3.nsi\" on line 4 -- aborting creation process"},
        // Inside macros: the complaint, then the script line that inserted them.
        {"licence-in-macro.log", 2, "LicenseData: open failed \"C:\\\\nothere\\\\lic.txt\"",
         "Error in script \"bad8.nsi\" on line 4 -- aborting creation process"},
        {"invalid-command-in-macro.log", 2, "Invalid command: \"BogusCmd\"",
         "Error in script \"bad10.nsi\" on line 7 -- aborting creation process"},
        // Failures while writing the installer have no script line.
        {"unresolved-function.log", 4,
         "Error: resolving install function \"nothere\" in unnamed install section (0)", ""},
        {"output-not-writable.log", 6, "Can't open output file", ""},
        // /WX: the warning is what to fix.
        {"warning-as-error.log", 2, "warning: !warning: careful (w1.nsi:4)", ""},
        // A sign command that failed (the uninstaller is signed first).
        {"sign-command-failed.log", 5, "UninstFinalize command returned 32512, aborting", ""},
    };
    for (const auto& c : table) {
        const CompilerError error = firstCompilerError(fixture(c.log));
        EXPECT_EQ(error.line, c.line) << c.log;
        EXPECT_EQ(error.what, c.what) << c.log;
        EXPECT_EQ(error.where, c.where) << c.log;
    }
}

TEST(FirstCompilerError, ASuccessfulLogWithWarningsHasNone) {
    const CompilerError error = firstCompilerError(fixture("success-with-warnings.log"));
    EXPECT_EQ(error.line, CompilerError::npos);
    EXPECT_EQ(error.what, "");
    EXPECT_EQ(firstCompilerError("").line, CompilerError::npos);
}

TEST(FirstCompilerError, AnAbortWithNothingBeforeItIsItsOwnError) {
    const CompilerError error = firstCompilerError(
        "Processing config: /etc/nsisconf.nsh\r\n"
        "Processing script file: \"Widget.nsi\" (ACP)\r\n"
        "Error in script \"C:\\addin\\Widget.nsi\" on line 1 -- aborting creation process\r\n");
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.what,
              "Error in script \"C:\\addin\\Widget.nsi\" on line 1 -- aborting creation process");
    EXPECT_EQ(error.where, "");
}

// Unicode makensis on Windows writes its log as UTF-16 with CR LF.
TEST(CompilerLogText, ReadsUtf16AndUtf8LogsAsTheyWereWritten) {
    const std::string plain = withCrLf(fixture("invalid-command.log")) + "Caf\xE9\r\n";
    std::string utf16le = "\xFF\xFE";
    for (char ch : plain) utf16le += std::string{ch, '\0'};
    utf16le += std::string("\x3D\xD8\x00\xDE", 4);  // one character beyond the BMP
    EXPECT_EQ(compilerLogText(utf16le), plain + "?");

    std::string utf16be = "\xFE\xFF";
    for (char ch : plain) utf16be += std::string{'\0', ch};
    EXPECT_EQ(compilerLogText(utf16be), plain);

    EXPECT_EQ(compilerLogText("\xEF\xBB\xBF" + plain), plain);
    EXPECT_EQ(compilerLogText(plain), plain);

    const CompilerError error = firstCompilerError(compilerLogText(utf16le));
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.what, "Invalid command: \"ThisIsNoNsisCommand\"");
}

TEST(CompilerLogName, IsTheInstallersNameWithLogForItsExtension) {
    EXPECT_EQ(compilerLogName("InstWidget.exe"), "InstWidget.log");
    EXPECT_EQ(compilerLogName("Setup.v2.EXE"), "Setup.v2.log");
    EXPECT_EQ(compilerLogName("Setup"), "Setup.log");
    EXPECT_EQ(compilerLogName("out.d\\Setup"), "out.d\\Setup.log");
}

TEST(CompilerFailureText, KeepsTheQuestionFirstThenQuotesTheErrorAndTheLog) {
    const std::string log = "C:\\addin\\InstWidget.log";
    CompilerError error;
    error.line = 2;
    error.what = "Invalid command: \"Bogus\"";
    error.where = "Error in script \"Widget.nsi\" on line 3 -- aborting creation process";
    EXPECT_EQ(compilerFailureText(kQuestion, error, log, true),
              std::string(kQuestion) +
                  "\r\n\r\nmakensis says:\r\nInvalid command: \"Bogus\"\r\n"
                  "Error in script \"Widget.nsi\" on line 3 -- aborting creation process\r\n"
                  "\r\nThe whole log is in C:\\addin\\InstWidget.log");

    error.where.clear();
    EXPECT_EQ(compilerFailureText(kQuestion, error, log, true),
              std::string(kQuestion) +
                  "\r\n\r\nmakensis says:\r\nInvalid command: \"Bogus\"\r\n"
                  "\r\nThe whole log is in C:\\addin\\InstWidget.log");

    EXPECT_EQ(compilerFailureText(kQuestion, CompilerError(), log, true),
              std::string(kQuestion) + "\r\n\r\nThe whole log is in C:\\addin\\InstWidget.log");
    EXPECT_EQ(compilerFailureText(kQuestion, CompilerError(), log, false),
              std::string(kQuestion) + "\r\n\r\nmakensis left no log in C:\\addin\\InstWidget.log");
}

TEST(WithCrLf, EndsEveryLineWithCrLfOnce) {
    EXPECT_EQ(withCrLf("a\nb\r\nc\n\nd"), "a\r\nb\r\nc\r\n\r\nd");
    EXPECT_EQ(withCrLf("\n"), "\r\n");
}

}  // namespace
}  // namespace vantrel
