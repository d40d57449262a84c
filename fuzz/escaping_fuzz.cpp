// The REGEDIT4, NSIS and XML escaping of typed values: each result holds
// nothing its format would read as the end of the value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "generators/CodePage.h"
#include "generators/TemplateStore.h"
#include "seams/AnsiText.h"
#include "generators/AddinManifestWriter.h"

namespace {

// REGEDIT4 reads \\ and \" inside a quoted string; undone, the value comes back.
std::string regedit4Unquoted(const std::string& quoted) {
    std::string value;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\') {
            FUZZ_CHECK(i + 1 < quoted.size() && (quoted[i + 1] == '\\' || quoted[i + 1] == '"'));
            ++i;
        } else {
            FUZZ_CHECK(quoted[i] != '"');
        }
        value += quoted[i];
    }
    return value;
}

vantrel::CodePage shiftJis() {
    vantrel::CodePage page;
    for (int b = 0x81; b <= 0x9F; ++b) page.leadBytes.set(b);
    for (int b = 0xE0; b <= 0xFC; ++b) page.leadBytes.set(b);
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrel;
    const std::string value(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(regedit4Unquoted(regedit4Quoted(value)) == value);
    static const CodePage doubleByte = shiftJis();
    regedit4Quoted(value, doubleByte);

    for (const NsisDollar dollar : {NsisDollar::Escaped, NsisDollar::Kept})
        for (const NsisPlace place : {NsisPlace::Direct, NsisPlace::InDefine}) {
            const std::string quoted = nsisQuoted(value, dollar, place);
            // A double quote only ever as $\".
            for (std::size_t i = 0; i < quoted.size(); ++i)
                if (quoted[i] == '"') FUZZ_CHECK(i >= 2 && quoted[i - 1] == '\\' && quoted[i - 2] == '$');
            // No ${ or $% that makensis could expand, in plain text.
            if (dollar == NsisDollar::Escaped && place == NsisPlace::Direct)
                for (std::size_t i = 0; i + 1 < quoted.size(); ++i)
                    if (quoted[i] == '$' && (quoted[i + 1] == '{' || quoted[i + 1] == '%'))
                        FUZZ_CHECK(quoted.compare(i, 6, "${U+7B") == 0 || quoted.compare(i, 6, "${U+25") == 0);
        }

    const std::string utf8 = windows1252ToUtf8(value);
    const std::string xml = xmlEscaped(utf8);
    for (const char c : xml) FUZZ_CHECK(c != '<' && c != '>' && c != '"' && c != '\'');
    return 0;
}
