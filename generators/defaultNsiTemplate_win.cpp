#include "generators/modWriteNSIscript.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

std::string defaultNsiTemplate() {
    HRSRC found = FindResourceExA(nullptr, "NSITEXT", MAKEINTRESOURCEA(103),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!found) return std::string();
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return std::string();
    // Raw bytes, no conversion: the template is ANSI text with CRLF already.
    return std::string(static_cast<const char*>(bytes), size);
}

}  // namespace vantrel
