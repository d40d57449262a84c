// The lead bytes of the ANSI code page that the add-in's values are in, so
// that escaping never splits a double-byte character: on code pages such as
// 932 the trail byte of a character can be a backslash.
#pragma once

#include <bitset>

namespace vantrel {

struct CodePage {
    // Empty for a single-byte code page.
    std::bitset<256> leadBytes;

    bool isLeadByte(unsigned char byte) const { return leadBytes[byte]; }
};

// Windows builds only. The lead bytes of code page id as IsDBCSLeadByteEx
// sees them, and those of the system's ANSI code page, which is what the
// program's windows and files use.
CodePage windowsCodePage(unsigned int id);
CodePage systemCodePage();

}  // namespace vantrel
