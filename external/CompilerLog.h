// Reading makensis's log: the text of the file, the line that says what
// went wrong, and the words the user reads when the build fails.
#pragma once

#include <cstddef>
#include <string>

#include "project/AddinProject.h"  // the log's name and path

namespace vantrel {

// The log file's bytes as text: a UTF-8 byte order mark is dropped and a
// UTF-16 log (Unicode makensis on Windows writes one) is narrowed, characters
// beyond Latin-1 becoming '?'.
std::string compilerLogText(const std::string& bytes);

struct CompilerError {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t line = npos;  // of `what`, counted from 0; npos: none found
    std::string what;         // the first line that says what is wrong
    std::string where;        // "Error in script "..." on line N ...", when separate
};

// The first error makensis reports in its log.
CompilerError firstCompilerError(const std::string& log);

// The text of the failed-build question: the question itself first, then
// makensis's words and where the whole log is. logRead false: no log came.
std::string compilerFailureText(const std::string& question, const CompilerError& error,
                                const std::string& logPath, bool logRead);
inline constexpr const char* kMsgNoCompilerLog = "makensis left no log in {log}";
inline constexpr const char* kMsgCompilerSays = "makensis says:\r\n{error}\r\n";
inline constexpr const char* kMsgWholeLogIn = "The whole log is in {log}";

// The log with every line ending as CR LF, as an edit control wants it.
std::string withCrLf(const std::string& text);

}  // namespace vantrel
