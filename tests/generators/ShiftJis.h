// A double-byte code page for the escaping tests, whatever the machine's own.
#pragma once

#include "generators/CodePage.h"

namespace vantrel::test {

// Shift-JIS (code page 932) lead bytes. Its trail bytes run from 0x40 to
// 0xFC, so a backslash can be one.
inline CodePage shiftJis() {
    CodePage page;
    for (int b = 0x81; b <= 0x9F; ++b) page.leadBytes[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b) page.leadBytes[b] = true;
    return page;
}

}  // namespace vantrel::test
