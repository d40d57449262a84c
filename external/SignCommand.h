// Signing what makensis writes: the user's sign command handed to makensis
// as !finalize and !uninstfinalize on its command line, so the template
// stays as it is, and the NSIS version that can do both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Stands for the file to sign in a sign command.
inline constexpr const char* kSignFileMark = "%1";

enum class SignCommandProblem {
    None,
    NoFileMark,  // no %1: the command would not know what to sign
    LineBreak,   // a command line holds one line
    NoQuote,     // it holds all three of NSIS's quote characters
};

struct SignOptions {
    SignCommandProblem problem = SignCommandProblem::None;
    // Two arguments for makensis's Windows command line, each followed by a
    // blank; empty for an empty command.
    std::string arguments;
};

// An empty or blank command signs nothing and gives no options.
SignOptions makensisSignOptions(const std::string& signCommand);

// One argument of a Windows command line, quoted so that the C runtime's
// argv gives it back unchanged.
std::string commandLineArgument(const std::string& text);

struct NsisVersion {
    int major = 0;
    int minor = 0;
};

// What `makensis /VERSION` prints: "v3.08", "v3.08-3+deb12u1", "v3.10".
std::optional<NsisVersion> parseNsisVersion(const std::string& output);

// The sign command as the command processor runs it, each %1 replaced by
// the file: for what Vantrel signs itself (a DLL made registry-free, a
// Windows Installer package).
std::string signCommandLine(const std::string& systemFolder, const std::string& command,
                            const std::string& file);

// 3.08 was the first to run a command on the uninstaller it writes.
bool signsUninstallers(const NsisVersion& version);

// What is wrong with a file that a sign command left as a signed program:
// empty when it is a PE image whose signature (the security directory) is
// there, whole, inside the file and at its end; otherwise the words that
// follow the file's path ("carries no signature").
std::string signedImageProblem(std::string_view bytes);
inline constexpr const char* kSignedNoProgram = "is no program file";
inline constexpr const char* kSignedNoSignature = "carries no signature";
inline constexpr const char* kSignedCut = "has a signature that runs past the end of the file";
inline constexpr const char* kSignedDamaged = "has a damaged signature";
inline constexpr const char* kSignedNotLast = "has data after its signature";

}  // namespace vantrel
