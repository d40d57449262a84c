// Small text helpers the whole tree shares. Letter case here is ASCII only:
// keys, names, GUIDs and paths compare as Windows compares their ASCII
// letters, and bytes of a code page stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

char lowerAscii(char c);
char upperAscii(char c);
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

// Blanks within a line, and blanks with line ends: what is trimmed from
// values typed in a field, and from values read from files.
inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

// The text without the given characters at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = kBlanksAndLineEnds);

// The text in double quotes, as a command line or a message shows a path.
std::string quoted(std::string_view text);

}  // namespace vantrel
