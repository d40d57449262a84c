// Text in the ANSI code page the program's fields are typed in, turned into
// UTF-8 for the files that must be UTF-8 (the add-in manifest).
#pragma once

#include <functional>
#include <string>

namespace vantrel {

using AnsiToUtf8 = std::function<std::string(const std::string&)>;

// Windows-1252, the ANSI code page of western Windows, to UTF-8. The five
// bytes it leaves undefined become the C1 controls of the same number, as
// Windows converts them.
std::string windows1252ToUtf8(const std::string& text);

// Windows builds only: the system's ANSI code page to UTF-8.
std::string systemAnsiToUtf8(const std::string& text);

}  // namespace vantrel
