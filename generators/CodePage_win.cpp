#include "generators/CodePage.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

CodePage windowsCodePage(unsigned int id) {
    CodePage page;
    for (int b = 0; b < 256; ++b)
        page.leadBytes[b] = IsDBCSLeadByteEx(id, static_cast<BYTE>(b)) != FALSE;
    return page;
}

CodePage systemCodePage() { return windowsCodePage(GetACP()); }

}  // namespace vantrel
