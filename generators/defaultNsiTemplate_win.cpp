#include "generators/NsiScriptWriter.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "resources/nsitemplate.h"

namespace vantrel {

namespace {

std::string nsiTextResource(int id) {
    HRSRC found = FindResourceExA(nullptr, "NSITEXT", MAKEINTRESOURCEA(id),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!found) return std::string();
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return std::string();
    // Raw bytes, no conversion: the template is ANSI text with CRLF already.
    return std::string(static_cast<const char*>(bytes), size);
}

}  // namespace

std::string defaultNsiTemplate() { return nsiTextResource(IDR_NSI_TEMPLATE); }

std::string defaultNetNsiTemplate() { return nsiTextResource(IDR_NET_NSI_TEMPLATE); }

}  // namespace vantrel
