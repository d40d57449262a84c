// The sign command as makensis's command line gets it, and the NSIS
// versions that sign both the installer and the uninstaller.
#include "external/SignCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PeImages.h"

namespace vantrel {
namespace {

struct Options {
    const char* command;
    SignCommandProblem problem;
    const char* arguments;
};

TEST(SignCommand, IsEnclosedInAQuoteItDoesNotHoldAndFailsTheBuildWhenItFails) {
    const std::vector<Options> cases = {
        {"", SignCommandProblem::None, ""},
        {"  \t ", SignCommandProblem::None, ""},
        {"signtool sign /fd sha256 /f cert.pfx \"%1\"", SignCommandProblem::None,
         "\"/X!finalize 'signtool sign /fd sha256 /f cert.pfx \\\"%1\\\"' = 0\" "
         "\"/X!uninstfinalize 'signtool sign /fd sha256 /f cert.pfx \\\"%1\\\"' = 0\" "},
        // Blanks around it are dropped; a single quote inside takes the backquote.
        {"  sign 'it' %1 ", SignCommandProblem::None,
         "\"/X!finalize `sign 'it' %1` = 0\" \"/X!uninstfinalize `sign 'it' %1` = 0\" "},
        // Both other quotes inside: the double quote encloses it.
        {"sign 'a' `b` %1", SignCommandProblem::None,
         "\"/X!finalize \\\"sign 'a' `b` %1\\\" = 0\" "
         "\"/X!uninstfinalize \\\"sign 'a' `b` %1\\\" = 0\" "},
        // Backslashes stay as they are, but doubled before a quote.
        {"\"C:\\Sign Tools\\\" %1 C:\\keys\\", SignCommandProblem::None,
         "\"/X!finalize '\\\"C:\\Sign Tools\\\\\\\" %1 C:\\keys\\' = 0\" "
         "\"/X!uninstfinalize '\\\"C:\\Sign Tools\\\\\\\" %1 C:\\keys\\' = 0\" "},
        // makensis would expand $%TEMP%, ${NSISDIR} and $\n and keep $$ as two:
        // each dollar goes in as a code that gives one dollar.
        {"s $%TEMP% ${NSISDIR}$\\n $$ %1", SignCommandProblem::None,
         "\"/X!finalize 's ${U+24}%TEMP% ${U+24}{NSISDIR}${U+24}\\n ${U+24}${U+24} %1' = 0\" "
         "\"/X!uninstfinalize 's ${U+24}%TEMP% ${U+24}{NSISDIR}${U+24}\\n ${U+24}${U+24} %1' = "
         "0\" "},
        // Refused: nothing goes to makensis.
        {"signtool sign /f cert.pfx \"file\"", SignCommandProblem::NoFileMark, ""},
        {"signtool sign \"%1\"\r\ndel *", SignCommandProblem::LineBreak, ""},
        {"signtool sign \"%1\"\n", SignCommandProblem::LineBreak, ""},
        // All three quote characters: NSIS has no quote left to enclose it.
        {"sign '%1' `b` \"c\"", SignCommandProblem::NoQuote, ""},
    };
    for (const Options& c : cases) {
        const SignOptions options = makensisSignOptions(c.command);
        EXPECT_EQ(options.problem, c.problem) << c.command;
        EXPECT_EQ(options.arguments, c.arguments) << c.command;
    }
}

TEST(SignCommand, CommandLineArgumentsFollowTheRuntimesRules) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\a\\b", "\"C:\\a\\b\""},
        {"C:\\a\\", "\"C:\\a\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(commandLineArgument(text), quoted) << text;
}

TEST(NsisVersion, 308AndLaterSignTheUninstaller) {
    struct Case {
        const char* output;
        bool parsed;
        int major, minor;
        bool signs;
    };
    const std::vector<Case> cases = {
        {"v3.08", true, 3, 8, true},
        {"v3.08-3+deb12u1", true, 3, 8, true},
        {"v3.10\r\n", true, 3, 10, true},
        {"\r\n v4.0", true, 4, 0, true},
        {"3.09", true, 3, 9, true},
        {"v3.07", true, 3, 7, false},
        {"v3.04", true, 3, 4, false},
        {"v3.0b1", true, 3, 0, false},
        {"v2.51", true, 2, 51, false},
        {"", false, 0, 0, false},
        {"v", false, 0, 0, false},
        {"v3", false, 0, 0, false},
        {"v3.", false, 0, 0, false},
        {"Usage: makensis [ option | script.nsi | - ] [...]", false, 0, 0, false},
        {"v99999999999999999999.1", false, 0, 0, false},
        {"v3.99999999999999999999", true, 3, 9999, true},
    };
    for (const Case& c : cases) {
        const auto version = parseNsisVersion(c.output);
        ASSERT_EQ(version.has_value(), c.parsed) << c.output;
        if (!version) continue;
        EXPECT_EQ(version->major, c.major) << c.output;
        EXPECT_EQ(version->minor, c.minor) << c.output;
        EXPECT_EQ(signsUninstallers(*version), c.signs) << c.output;
    }
}

TEST(SignedImage, IsAWholePeWithItsSignatureInsideTheFileAtItsEnd) {
    using test::signedImage;
    const std::string good = signedImage(0x200, 0x40);
    std::string noDirectory = good.substr(0, 0x200);
    noDirectory.replace(0xB8 + 4 * 8, 8, std::string(8, '\0'));
    const struct {
        const char* what;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"signed", good, ""},
        {"padded to eight bytes after the table", good + std::string(7, '\0'), ""},
        {"three bytes", "abc", kSignedNoProgram},
        {"empty", "", kSignedNoProgram},
        {"text", std::string(400, 'x'), kSignedNoProgram},
        {"never signed", noDirectory, kSignedNoSignature},
        {"cut inside the signature", good.substr(0, 0x220), kSignedCut},
        {"cut before the signature", good.substr(0, 0x200), kSignedCut},
        {"data appended after signing", good + std::string(64, 'x'), kSignedNotLast},
        {"a table of another kind", signedImage(0x200, 0x40, 1), kSignedDamaged},
        {"a table too short for its header", signedImage(0x200, 4), kSignedDamaged},
    };
    for (const auto& c : cases) EXPECT_EQ(signedImageProblem(c.bytes), c.problem) << c.what;
}

}  // namespace
}  // namespace vantrel
