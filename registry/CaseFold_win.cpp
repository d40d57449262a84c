#include "registry/CaseFold.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vantrel {

namespace {

CaseRules makeLocaleRules() {
    CaseRules rules{};
    for (int b = 0; b < 256; ++b) {
        // One byte at a time: a lead byte of a double-byte code page alone
        // has no upper case and stays as it is.
        char c = static_cast<char>(b);
        if (b != 0 && CharUpperBuffA(&c, 1) != 1) c = static_cast<char>(b);
        rules.upper[b] = static_cast<unsigned char>(c);
    }
    return rules;
}

}  // namespace

const CaseRules& localeCaseRules() {
    static const CaseRules rules = makeLocaleRules();
    return rules;
}

}  // namespace vantrel
