// Text in the ANSI code page the program's fields and files are typed in,
// and the same text in Unicode: UTF-8 for the files that must be UTF-8 (the
// add-in manifest) and for project files an editor saved as UTF-8 or UTF-16.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

using AnsiToUtf8 = std::function<std::string(const std::string&)>;
// Nothing when the text holds a character the code page has no place for.
using Utf8ToAnsi = std::function<std::optional<std::string>(const std::string&)>;

// Both ways through one code page.
struct AnsiText {
    AnsiToUtf8 toUtf8;
    Utf8ToAnsi fromUtf8;
};

// Windows-1252, the ANSI code page of western Windows, to UTF-8. The five
// bytes it leaves undefined become the C1 controls of the same number, as
// Windows converts them.
std::string windows1252ToUtf8(const std::string& text);
// And back; nothing for invalid UTF-8 or a character outside the code page.
std::optional<std::string> utf8ToWindows1252(const std::string& utf8);
// The two together: the host build's stand-in for the system's code page.
AnsiText windows1252Text();

// Windows builds only: the system's ANSI code page to UTF-8, and back.
std::string systemAnsiToUtf8(const std::string& text);
std::optional<std::string> utf8ToSystemAnsi(const std::string& utf8);
AnsiText systemAnsiText();

// Unicode's own forms. Strict UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool isUtf8(std::string_view bytes);
// UTF-16 in either byte order to UTF-8; nothing for an odd length or a
// surrogate without its partner.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian);
// Valid UTF-8 to UTF-16 in either byte order.
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian);

}  // namespace vantrel
