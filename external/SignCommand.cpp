#include "external/SignCommand.h"

#include <cctype>
#include <cstdint>

#include "common/Text.h"
#include "dllreader/PeImage.h"

namespace vantrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The security directory holds a file offset, not an address.
constexpr std::size_t kSecurityDirectory = 4;
constexpr std::uint16_t kCertificateRevision = 0x0200;
constexpr std::uint16_t kPkcsSignedData = 0x0002;
constexpr std::uint32_t kCertificateHeader = 8;

}  // namespace

SignOptions makensisSignOptions(const std::string& signCommand) {
    SignOptions options;
    const std::string command(trimmed(signCommand, kBlanks));
    if (command.empty()) return options;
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
    // makensis reads the line for ${define}, $%variable% and $\ escapes and
    // keeps a $$ as two: each dollar goes in as a character code, which gives
    // one dollar that is not read again, so the command processor gets the
    // command as typed.
    std::string typed;
    for (char c : command) typed += c == '$' ? std::string("${U+24}") : std::string(1, c);
    // "= 0": a command that fails fails the build; without it makensis
    // carries on and the file stays unsigned.
    const std::string word = quote + typed + quote + " = 0";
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

std::string signedImageProblem(std::string_view bytes) {
    const PeImage image(bytes);
    if (!image.valid()) return kSignedNoProgram;
    const DataDirectory security = image.directory(kSecurityDirectory);
    if (security.rva == 0 || security.size == 0) return kSignedNoSignature;
    const std::uint64_t end = std::uint64_t(security.rva) + security.size;
    if (end > bytes.size()) return kSignedCut;
    // Signers pad the table to eight bytes; anything longer after it is not signed.
    if (bytes.size() - end >= kCertificateHeader) return kSignedNotLast;
    std::uint32_t length = 0;
    std::uint16_t revision = 0, type = 0;
    if (security.size < kCertificateHeader || !readU32(bytes, security.rva, length) ||
        !readU16(bytes, security.rva + 4, revision) || !readU16(bytes, security.rva + 6, type) ||
        length <= kCertificateHeader || length > security.size ||
        revision != kCertificateRevision || type != kPkcsSignedData)
        return kSignedDamaged;
    return std::string();
}

std::string signCommandLine(const std::string& systemFolder, const std::string& command,
                            const std::string& file) {
    std::string line;
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (command.compare(i, 2, kSignFileMark) == 0) {
            line += file;
            ++i;
        } else {
            line += command[i];
        }
    }
    // As makensis runs it for the installers: the command processor, which
    // reads %NAME% too.
    return "\"" + systemFolder + "\\cmd.exe\" /s /c \"" + line + "\"";
}

bool signsUninstallers(const NsisVersion& version) {
    return version.major > 3 || (version.major == 3 && version.minor >= 8);
}

}  // namespace vantrel
