// The REGEDIT4, NSIS and XML escaping of typed values: each result holds
// nothing its format would read as the end of the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// One reading of a line by makensis: ${U+XXXX} gives its character, which is
// not read again; $\" gives a quote. False where it would expand something:
// another ${name}, a $%variable%, or one of $\r $\n $\t $\' $\`.
bool readOnce(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        if (in[i] != '$' || (next != '{' && next != '%' && next != '\\')) {
            out += in[i];
            continue;
        }
        if (next == '%') return false;
        if (next == '\\') {
            const char e = i + 2 < in.size() ? in[i + 2] : '\0';
            if (e == '"') {
                out += '"';
                i += 2;
                continue;
            }
            if (e == 'r' || e == 'n' || e == 't' || e == '\'' || e == '`') return false;
            out += in[i];
            continue;
        }
        const std::size_t close = in.find('}', i);
        if (in.compare(i, 4, "${U+") != 0 || close == std::string::npos) return false;
        out +=
            static_cast<char>(std::strtoul(in.substr(i + 4, close - i - 4).c_str(), nullptr, 16));
        i = close;
    }
    return true;
}

// What an installer makes of a string at run time: $$ is one dollar.
std::string atRunTime(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') ++i;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrel;
    const std::string value(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(regedit4Unquoted(regedit4Quoted(value)) == value);
    static const CodePage doubleByte = shiftJis();
    regedit4Quoted(value, doubleByte);

    // Read as makensis reads it (twice in a !define), the value is back as
    // typed: plain text once the installer has read its $$, a path at once,
    // with ".\" after each "$\".
    if (value.find('\0') == std::string::npos) {
        std::string path;
        for (std::size_t i = 0; i < value.size(); ++i) {
            path += value[i];
            if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '\\') path += "\\.";
        }
        for (const NsisPlace place : {NsisPlace::Direct, NsisPlace::InDefine}) {
            std::string once, twice;
            const int readings = place == NsisPlace::InDefine ? 2 : 1;
            for (const NsisDollar dollar : {NsisDollar::Escaped, NsisDollar::Path}) {
                std::string read = nsisQuoted(value, dollar, place);
                for (int r = 0; r < readings; ++r) {
                    FUZZ_CHECK(readOnce(read, once));
                    read = once;
                }
                if (dollar == NsisDollar::Escaped)
                    FUZZ_CHECK(atRunTime(read) == value);
                else if (value.find('"') == std::string::npos)
                    FUZZ_CHECK(read == path);
            }
        }
    }

    for (const NsisDollar dollar : {NsisDollar::Escaped, NsisDollar::Kept, NsisDollar::Path})
        for (const NsisPlace place : {NsisPlace::Direct, NsisPlace::InDefine}) {
            const std::string quoted = nsisQuoted(value, dollar, place);
            // A double quote only ever as $\".
            for (std::size_t i = 0; i < quoted.size(); ++i)
                if (quoted[i] == '"')
                    FUZZ_CHECK(i >= 2 && quoted[i - 1] == '\\' && quoted[i - 2] == '$');
            // No ${ or $% that makensis could expand, in plain text.
            if (dollar == NsisDollar::Escaped && place == NsisPlace::Direct)
                for (std::size_t i = 0; i + 1 < quoted.size(); ++i)
                    if (quoted[i] == '$' && (quoted[i + 1] == '{' || quoted[i + 1] == '%'))
                        FUZZ_CHECK(quoted.compare(i, 6, "${U+7B") == 0 ||
                                   quoted.compare(i, 6, "${U+25") == 0 ||
                                   quoted.compare(i, 6, "${U+5C") == 0);
        }

    const std::string utf8 = windows1252ToUtf8(value);
    const std::string xml = xmlEscaped(utf8);
    for (const char c : xml) FUZZ_CHECK(c != '<' && c != '>' && c != '"' && c != '\'');
    return 0;
}
