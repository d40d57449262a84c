// The code-page adapter that the registration file's escaping is given on
// Windows: the lead bytes Windows itself reports.
#include "generators/CodePage.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "generators/TemplateStore.h"

namespace vantrel {
namespace {

TEST(WindowsCodePage, LeadBytesAreThoseOfIsDBCSLeadByteEx) {
    const CodePage shiftJis = windowsCodePage(932);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(shiftJis.isLeadByte(static_cast<unsigned char>(b)),
                  IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != FALSE)
            << "byte " << b;
    // Not two empty sets: 0x95 0x5C is one character, kept whole.
    EXPECT_TRUE(shiftJis.isLeadByte(0x95));
    EXPECT_FALSE(shiftJis.isLeadByte('\\'));
    EXPECT_EQ(regedit4Quoted("\x95\x5C\\", shiftJis), "\x95\x5C\\\\");
}

TEST(WindowsCodePage, SystemOneIsTheAnsiCodePage) {
    const CodePage system = systemCodePage();
    const UINT ansi = GetACP();
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(system.isLeadByte(static_cast<unsigned char>(b)),
                  IsDBCSLeadByteEx(ansi, static_cast<BYTE>(b)) != FALSE)
            << "byte " << b << " of code page " << ansi;
}

}  // namespace
}  // namespace vantrel
