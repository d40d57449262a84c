#include "generators/ComManifest.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/Paths.h"
#include "common/Text.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/XmlElements.h"

namespace vantrel {

namespace {

constexpr const char* kAsmNamespace = "urn:schemas-microsoft-com:asm.v1";

// The next code point of UTF-8 text; U+FFFD for a byte that starts none.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        point = point << 6 | (byte(i + k) & 0x3F);
    }
    i += length;
    return point;
}

bool xmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// An attribute value in ASCII alone: the markup characters as entities and
// every other character beyond ASCII as a character reference, so that the
// text fits any encoding the manifest is in. A character XML cannot hold at
// all becomes '?'.
std::string attributeText(const std::string& ansi, const AnsiToUtf8& toUtf8) {
    const std::string utf8 = toUtf8 ? toUtf8(ansi) : ansi;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t c = nextCodePoint(utf8, i);
        if (!xmlCharacter(c))
            out += '?';
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else if (c < 0x20 || c >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            std::string digits;
            for (std::uint32_t v = c; v; v >>= 4) digits.insert(digits.begin(), hex[v & 0xF]);
            out += "&#x" + digits + ";";
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::string attribute(const char* name, const std::string& value, const AnsiToUtf8& toUtf8) {
    return std::string(" ") + name + "=\"" + attributeText(value, toUtf8) + "\"";
}

std::string identityElement(const std::string& prefix, const ComClassFacts& facts,
                            const AnsiToUtf8& toUtf8) {
    return "<" + prefix + "assemblyIdentity type=\"win32\"" +
           attribute("name", facts.assemblyName, toUtf8) +
           attribute("version", manifestVersion(facts.version), toUtf8) + "/>";
}

std::string comClassElement(const std::string& prefix, const ComClassFacts& facts,
                            const AnsiToUtf8& toUtf8) {
    std::string element = "<" + prefix + "comClass" + attribute("clsid", facts.clsid, toUtf8);
    if (!facts.progid.empty()) element += attribute("progid", facts.progid, toUtf8);
    element += attribute("threadingModel", manifestThreadingModel(facts.threadingModel), toUtf8);
    if (!facts.description.empty()) element += attribute("description", facts.description, toUtf8);
    return element + "/>";
}

std::string fileStartTag(const std::string& prefix, const ComClassFacts& facts,
                         const AnsiToUtf8& toUtf8) {
    return "<" + prefix + "file" + attribute("name", facts.dllFileName, toUtf8) + ">";
}

std::string prefixOf(const std::string& qualifiedName) {
    const std::size_t colon = qualifiedName.find(':');
    return colon == std::string::npos ? std::string() : qualifiedName.substr(0, colon + 1);
}

bool namesDll(const XmlElement& file, const std::string& dllFileName) {
    return equalsNoCase(fileNameOf(trimmed(file.attribute("name"))), dllFileName);
}

// ASCII text in the document's code units.
std::string encoded(const std::string& ascii, const XmlMarkup& markup) {
    if (markup.unitBytes == 1) return ascii;
    std::string out;
    out.reserve(ascii.size() * 2);
    for (char c : ascii) {
        if (markup.bigEndian) out += '\0';
        out += c;
        if (!markup.bigEndian) out += '\0';
    }
    return out;
}

struct Edit {
    std::size_t at;
    std::size_t removed;
    std::string text;  // ASCII, encoded when applied
};

}  // namespace

std::string comAssemblyName(const std::string& dllBaseName) {
    std::string name = dllBaseName;
    for (char& c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!kept) c = '_';
    }
    return name.empty() ? std::string("Addin") : name;
}

std::string manifestVersion(const std::string& fileVersion) {
    int parts = 0;
    std::size_t digits = 0;
    long value = 0;
    for (std::size_t i = 0; i <= fileVersion.size(); ++i) {
        const char c = i < fileVersion.size() ? fileVersion[i] : '.';
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (++digits > 5 || value > 65535) return "1.0.0.0";
        } else if (c == '.' && digits > 0) {
            ++parts;
            digits = 0;
            value = 0;
        } else {
            return "1.0.0.0";
        }
    }
    return parts == 4 ? fileVersion : "1.0.0.0";
}

std::string manifestThreadingModel(const std::string& registryValue) {
    const std::string_view model = trimmed(registryValue, kBlanks);
    return model.empty() ? "Apartment" : std::string(model);
}

std::string comClassManifest(const ComClassFacts& facts, const AnsiToUtf8& toUtf8) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
           "<assembly xmlns=\"" + kAsmNamespace + "\" manifestVersion=\"1.0\">\r\n  " +
           identityElement("", facts, toUtf8) + "\r\n  " + fileStartTag("", facts, toUtf8) +
           "\r\n    " + comClassElement("", facts, toUtf8) + "\r\n  </file>\r\n</assembly>\r\n";
}

ManifestMerge mergeComClass(std::string_view existing, const ComClassFacts& facts,
                            const AnsiToUtf8& toUtf8) {
    ManifestMerge merge;
    // Far larger than any real manifest: kept from the system's parser,
    // which under Wine does not survive every such document.
    if (existing.size() > kMaxManifestBytes) {
        merge.end = ManifestMergeEnd::TooLarge;
        return merge;
    }
    const auto elements = readXmlElements(existing);
    const auto markup = elements ? xmlMarkup(existing) : std::nullopt;
    if (!elements || !markup || elements->empty()) return merge;
    std::vector<const XmlTag*> starts;
    for (const XmlTag& tag : markup->tags)
        if (!tag.endTag) starts.push_back(&tag);
    // The parser and the markup must see the same elements, or an edit at
    // the markup's places could land elsewhere than the parser says.
    if (starts.size() != elements->size()) return merge;
    const XmlElement& root = elements->front();
    if (root.localName != "assembly") {
        merge.end = ManifestMergeEnd::NotAnAssembly;
        return merge;
    }
    if (const auto declared = manifestClass(existing, facts.dllFileName)) {
        if (sameClsid(declared->clsid, facts.clsid)) {
            merge.end = ManifestMergeEnd::AlreadyDeclared;
        } else {
            merge.end = ManifestMergeEnd::OtherClass;
            merge.otherClsid = declared->clsid;
        }
        return merge;
    }

    const std::string prefix = prefixOf(starts.front()->qualifiedName);
    const XmlTag& rootTag = *starts.front();
    bool hasIdentity = false;
    std::size_t fileIndex = 0;  // 0: none names the DLL
    for (std::size_t i = 1; i < elements->size(); ++i) {
        const XmlElement& element = (*elements)[i];
        if (element.depth != 1) continue;
        if (element.localName == "assemblyIdentity") hasIdentity = true;
        if (!fileIndex && element.localName == "file" && namesDll(element, facts.dllFileName))
            fileIndex = i;
    }

    std::vector<Edit> edits;
    const std::size_t unit = markup->unitBytes;
    const std::string identity = hasIdentity ? "" : identityElement(prefix, facts, toUtf8);
    const std::string comClass = comClassElement(prefix, facts, toUtf8);
    const std::string newFile =
        fileIndex ? "" : fileStartTag(prefix, facts, toUtf8) + comClass + "</" + prefix + "file>";
    if (rootTag.empty) {
        // <assembly .../> opens up around what it now holds.
        edits.push_back({rootTag.end - 2 * unit, 2 * unit,
                         ">" + identity + newFile + "</" + rootTag.qualifiedName + ">"});
    } else {
        // Edits at one place apply in the order given, each before the one
        // applied earlier: the file first, so that the identity leads.
        if (!newFile.empty()) {
            // The root's end tag is the document's last.
            const XmlTag& rootEnd = markup->tags.back();
            edits.push_back({rootEnd.begin, 0, newFile});
        }
        if (!identity.empty()) edits.push_back({rootTag.end, 0, identity});
    }
    if (fileIndex) {
        const XmlTag& fileTag = *starts[fileIndex];
        if (fileTag.empty)
            edits.push_back({fileTag.end - 2 * unit, 2 * unit,
                             ">" + comClass + "</" + fileTag.qualifiedName + ">"});
        else
            edits.push_back({fileTag.end, 0, comClass});
    }

    std::string result(existing);
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.at > b.at; });
    for (const Edit& edit : edits) {
        if (edit.at > result.size() || edit.removed > result.size() - edit.at) return merge;
        result.replace(edit.at, edit.removed, encoded(edit.text, *markup));
    }

    // Whatever the edit made must read back as this class, from a document
    // the parser takes whole.
    const auto declared = manifestClass(result, facts.dllFileName);
    if (!declared || !sameClsid(declared->clsid, facts.clsid)) return merge;
    merge.end = ManifestMergeEnd::Merged;
    merge.manifest = std::move(result);
    return merge;
}

}  // namespace vantrel
