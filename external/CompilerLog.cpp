#include "external/CompilerLog.h"
#include "common/Sentence.h"

#include <vector>

namespace vantrel {

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// The lines with which makensis gives up; only the script's one says where.
bool isAbortLine(const std::string& line) {
    return startsWith(line, "Error in script ") || startsWith(line, "Error in config ") ||
           startsWith(line, "Error in macro ") || startsWith(line, "Error - aborting");
}

bool isLocationLine(const std::string& line) {
    return startsWith(line, "Error in script ") || startsWith(line, "Error in config ");
}

// Lines that say outright that something is wrong.
bool isErrorLine(const std::string& line) {
    return (startsWith(line, "Error") && !isAbortLine(line)) || startsWith(line, "!error:") ||
           startsWith(line, "Invalid command:") || startsWith(line, "Can't open script");
}

// Between a command's complaint and the abort, makensis prints the
// command's usage (indented when it runs on) and notes.
bool isCommentary(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos || line[0] == ' ' ||
           line[0] == '\t' || startsWith(line, "Usage:") || startsWith(line, "Note:") ||
           startsWith(line, "Error in macro ");
}

// Progress lines, never the complaint.
bool isProgress(const std::string& line) {
    return startsWith(line, "Processing ") || startsWith(line, "Processed ") ||
           startsWith(line, "Changing directory") || startsWith(line, "Command line defined");
}

void appendUtf16Unit(std::string& out, unsigned unit) {
    out += unit < 0x100 ? static_cast<char>(unit) : '?';
}

}  // namespace

std::string compilerLogText(const std::string& bytes) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return bytes.substr(3);
    if (bytes.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        std::string out;
        out.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const unsigned unit = little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1);
            // Surrogate pairs are beyond Latin-1 anyway: one '?' for both.
            if (unit >= 0xDC00 && unit < 0xE000) continue;
            appendUtf16Unit(out, unit);
        }
        return out;
    }
    return bytes;
}

CompilerError firstCompilerError(const std::string& log) {
    const std::vector<std::string> lines = splitLines(log);
    std::size_t abort = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isAbortLine(lines[i])) {
            abort = i;
            break;
        }
    }

    CompilerError error;
    for (std::size_t i = 0; i < abort; ++i) {
        if (isErrorLine(lines[i])) {
            error.line = i;
            break;
        }
    }
    // With /WX the warning is what the user has to fix.
    if (error.line != CompilerError::npos && error.line > 0 &&
        lines[error.line] == "Error: warning treated as error" &&
        startsWith(lines[error.line - 1], "warning"))
        --error.line;

    if (error.line == CompilerError::npos && abort < lines.size()) {
        std::size_t k = abort;
        while (k > 0 && isCommentary(lines[k - 1])) --k;
        error.line = k > 0 && !isProgress(lines[k - 1]) ? k - 1 : abort;
    }
    if (error.line == CompilerError::npos) return error;
    error.what = lines[error.line];

    for (std::size_t i = abort; i < lines.size(); ++i) {
        if (isLocationLine(lines[i])) {
            if (i != error.line) error.where = lines[i];
            break;
        }
    }
    return error;
}

std::string compilerFailureText(const std::string& question, const CompilerError& error,
                                const std::string& logPath, bool logRead) {
    std::string text = question + "\r\n\r\n";
    if (!logRead) return text + fill(kMsgNoCompilerLog, {{"log", logPath}});
    if (error.line != CompilerError::npos) {
        text += fill(kMsgCompilerSays, {{"error", error.what}});
        if (!error.where.empty()) text += error.where + "\r\n";
        text += "\r\n";
    }
    return text + fill(kMsgWholeLogIn, {{"log", logPath}});
}

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace vantrel
