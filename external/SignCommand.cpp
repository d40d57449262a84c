#include "external/SignCommand.h"

#include <cctype>

namespace vantrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

SignOptions makensisSignOptions(const std::string& signCommand) {
    SignOptions options;
    const std::size_t first = signCommand.find_first_not_of(" \t");
    if (first == std::string::npos) return options;
    const std::size_t last = signCommand.find_last_not_of(" \t");
    const std::string command = signCommand.substr(first, last - first + 1);
    if (command.find_first_of("\r\n") != std::string::npos) {
        options.problem = SignCommandProblem::LineBreak;
        return options;
    }
    if (command.find(kSignFileMark) == std::string::npos) {
        options.problem = SignCommandProblem::NoFileMark;
        return options;
    }
    // NSIS has no escape inside a quoted word: the word is enclosed in a
    // quote character it does not hold.
    char quote = 0;
    for (char candidate : {'\'', '`', '"'})
        if (command.find(candidate) == std::string::npos) {
            quote = candidate;
            break;
        }
    if (!quote) {
        options.problem = SignCommandProblem::NoQuote;
        return options;
    }
    // "= 0": a command that fails fails the build; without it makensis
    // carries on and the file stays unsigned.
    const std::string word = quote + command + quote + " = 0";
    options.arguments = commandLineArgument("/X!finalize " + word) + " " +
                        commandLineArgument("/X!uninstfinalize " + word) + " ";
    return options;
}

std::string commandLineArgument(const std::string& text) {
    // Backslashes are plain unless a quote follows them: before a quote,
    // and before the closing one, each is doubled.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::optional<NsisVersion> parseNsisVersion(const std::string& output) {
    std::size_t i = 0;
    while (i < output.size() && (isBlank(output[i]) || output[i] == '\r' || output[i] == '\n')) ++i;
    if (i < output.size() && (output[i] == 'v' || output[i] == 'V')) ++i;
    const auto number = [&](int& value) {
        const std::size_t start = i;
        value = 0;
        // Four digits are more than any NSIS version has; more would overflow.
        while (i < output.size() && i - start < 4 &&
               std::isdigit(static_cast<unsigned char>(output[i])))
            value = value * 10 + (output[i++] - '0');
        return i > start;
    };
    NsisVersion version;
    if (!number(version.major) || i >= output.size() || output[i] != '.') return std::nullopt;
    ++i;
    if (!number(version.minor)) return std::nullopt;
    return version;
}

bool signsUninstallers(const NsisVersion& version) {
    return version.major > 3 || (version.major == 3 && version.minor >= 8);
}

}  // namespace vantrel
