#include "dllreader/XmlElements.h"

#include <cstdio>

#include "common/Text.h"

namespace vantrel {

std::string XmlElement::attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes)
        if (key == name) return value;
    return std::string();
}

namespace {

// The document's code units: bytes, or UTF-16 units in either byte order
// (with a byte-order mark, or told by a first '<' as XmlLite tells it).
class CodeUnits {
public:
    explicit CodeUnits(std::string_view bytes) : bytes_(bytes) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
        if (bytes.size() >= 2 &&
            ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) != 0 && byte(1) == 0))) {
            width_ = 2;
            littleEndian_ = true;
        } else if (bytes.size() >= 2 &&
                   ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0 && byte(1) != 0))) {
            width_ = 2;
        }
    }
    size_t size() const { return bytes_.size() / width_; }
    size_t width() const { return width_; }
    bool bigEndian() const { return width_ == 2 && !littleEndian_; }
    unsigned operator[](size_t i) const {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes_[k]); };
        if (width_ == 1) return byte(i);
        const unsigned low = byte(2 * i + (littleEndian_ ? 0 : 1));
        const unsigned high = byte(2 * i + (littleEndian_ ? 1 : 0));
        return high << 8 | low;
    }
    bool startsWith(size_t i, std::string_view text) const {
        if (i + text.size() > size()) return false;
        for (size_t k = 0; k < text.size(); ++k)
            if ((*this)[i + k] != static_cast<unsigned char>(text[k])) return false;
        return true;
    }
    // The index just past the first `text` from i on; size() + 1 when there is none.
    size_t after(size_t i, std::string_view text) const {
        for (; i + text.size() <= size(); ++i)
            if (startsWith(i, text)) return i + text.size();
        return size() + 1;
    }

private:
    std::string_view bytes_;
    size_t width_ = 1;
    bool littleEndian_ = false;
};

}  // namespace


namespace {

void appendUtf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// What windows-1252 puts at 0x80 to 0x9F; the five it leaves out map to the
// control character of the same number, as Windows converts them.
const unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Encoding { Utf8, Utf16Little, Utf16Big, Windows1252, Latin1, Ascii };

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the encoding pseudo-attribute of an XML declaration that
// begins at `at` in ASCII-compatible bytes; empty when there is none.
std::string declaredEncoding(std::string_view bytes, std::size_t at) {
    if (bytes.compare(at, 5, "<?xml") != 0 || at + 5 >= bytes.size() || !isSpace(bytes[at + 5]))
        return std::string();
    const auto end = bytes.find("?>", at);
    const std::string_view declaration =
        bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    const auto name = declaration.find("encoding");
    if (name == std::string_view::npos) return std::string();
    std::size_t i = name + 8;
    while (i < declaration.size() && isSpace(declaration[i])) ++i;
    if (i >= declaration.size() || declaration[i] != '=') return std::string();
    ++i;
    while (i < declaration.size() && isSpace(declaration[i])) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return "?";
    const auto close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos) return "?";
    return std::string(declaration.substr(i + 1, close - i - 1));
}

std::string hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04lX", value);
    return text;
}

}  // namespace

XmlText xmlText(std::string_view xml) {
    XmlText text;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(xml[i]); };
    Encoding encoding = Encoding::Utf8;
    std::size_t start = 0;
    if (xml.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        start = 3;
    } else if (xml.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        encoding = Encoding::Utf16Little;
        start = 2;
    } else if (xml.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        encoding = Encoding::Utf16Big;
        start = 2;
    } else if (xml.size() >= 2 && byte(0) != 0 && byte(1) == 0) {
        encoding = Encoding::Utf16Little;
    } else if (xml.size() >= 2 && byte(0) == 0 && byte(1) != 0) {
        encoding = Encoding::Utf16Big;
    }
    const bool utf16 = encoding == Encoding::Utf16Little || encoding == Encoding::Utf16Big;
    if (!utf16) {
        // Bytes that start like ASCII say in their declaration what they are.
        std::size_t at = start;
        while (at < xml.size() && isSpace(xml[at])) ++at;
        const std::string declared = lowerAscii(declaredEncoding(xml, at));
        if (declared == "windows-1252" || declared == "cp1252" || declared == "x-cp1252") {
            encoding = Encoding::Windows1252;
        } else if (declared == "iso-8859-1" || declared == "iso8859-1" ||
                   declared == "iso_8859-1" || declared == "latin1" || declared == "l1") {
            encoding = Encoding::Latin1;
        } else if (declared == "us-ascii" || declared == "ascii") {
            encoding = Encoding::Ascii;
        } else if (declared == "utf-16" || declared == "unicode" || declared == "utf-16le" ||
                   declared == "utf-16be") {
            text.problem = "declares the encoding " + declared +
                           ", and its bytes are not UTF-16 (a byte-order mark, two bytes a "
                           "character)";
            return text;
        } else if (!declared.empty() && declared != "utf-8" && declared != "utf8") {
            text.problem = "declares the encoding \"" + declared +
                           "\", which is not read here (UTF-8, UTF-16, windows-1252 and "
                           "ISO-8859-1 are)";
            return text;
        }
    } else if ((xml.size() - start) % 2 != 0) {
        text.problem = "is UTF-16, and ends in half a character";
        return text;
    }

    std::string& out = text.utf8;
    out.reserve(xml.size());
    std::size_t i = start;
    while (i < xml.size()) {
        unsigned long c = 0;
        const std::size_t at = i;
        if (utf16) {
            const auto unit = [&](std::size_t k) -> unsigned long {
                return encoding == Encoding::Utf16Little ? byte(k) | byte(k + 1) << 8
                                                         : byte(k) << 8 | byte(k + 1);
            };
            c = unit(i);
            i += 2;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < xml.size() && unit(i) >= 0xDC00 &&
                unit(i) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i) - 0xDC00);
                i += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                text.problem = "is UTF-16 with a broken surrogate pair at byte " +
                               std::to_string(at);
                return text;
            }
        } else if (encoding == Encoding::Windows1252 || encoding == Encoding::Latin1) {
            c = byte(i++);
            if (encoding == Encoding::Windows1252 && c >= 0x80 && c < 0xA0)
                c = kCp1252High[c - 0x80];
        } else {
            c = byte(i++);
            if (c >= 0x80 && encoding == Encoding::Ascii) {
                text.problem = "declares US-ASCII, and holds the byte " + std::to_string(c) +
                               " at byte " + std::to_string(at) + ", which is not ASCII";
                return text;
            }
            if (c >= 0x80) {
                // UTF-8: the shortest form of a scalar value, nothing else.
                const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
                const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
                bool good = more > 0 && c < 0xF5 && i + more <= xml.size();
                if (good) {
                    c &= 0x3F >> more;
                    for (int k = 0; k < more; ++k) {
                        if ((byte(i + k) & 0xC0) != 0x80) good = false;
                        c = c << 6 | (byte(i + k) & 0x3F);
                    }
                    good = good && c >= least[more] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
                }
                if (!good) {
                    text.problem = "is meant to be UTF-8, and its bytes from byte " +
                                   std::to_string(at) + " on are not UTF-8";
                    return text;
                }
                i += more;
            }
        }
        // XML 1.0's characters: a control character other than tab and the
        // line ends is refused here, before a system parser sees it.
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF) {
            text.problem = "holds the character " + hex(c) +
                           (c == 0 ? std::string(" (a NUL byte)") : std::string()) + " at byte " +
                           std::to_string(at) + ", which XML does not allow";
            return text;
        }
        appendUtf8(out, c);
    }
    // The white space before the first markup, and the declaration, which
    // would now name the wrong encoding.
    std::size_t first = 0;
    while (first < out.size() && isSpace(out[first])) ++first;
    if (out.compare(first, 5, "<?xml") == 0 && first + 5 < out.size() && isSpace(out[first + 5])) {
        const auto end = out.find("?>", first);
        if (end != std::string::npos) first = end + 2;
    }
    out.erase(0, first);
    return text;
}

std::optional<XmlMarkup> xmlMarkup(std::string_view xml) {
    const CodeUnits units(xml);
    const size_t n = units.size();
    XmlMarkup markup;
    markup.unitBytes = units.width();
    markup.bigEndian = units.bigEndian();
    long depth = 0;
    bool rootSeen = false;
    size_t i = 0;
    while (i < n) {
        if (units[i] != '<') {
            ++i;
            continue;
        }
        size_t next = 0;
        if (units.startsWith(i, "<!--")) {
            next = units.after(i + 4, "-->");
        } else if (units.startsWith(i, "<![CDATA[")) {
            next = units.after(i + 9, "]]>");
        } else if (units.startsWith(i, "<?")) {
            next = units.after(i + 2, "?>");
        } else if (units.startsWith(i, "<!")) {
            return std::nullopt;
        } else {
            // A tag, to its '>' outside quoted values.
            XmlTag tag;
            tag.endTag = units.startsWith(i, "</");
            unsigned quote = 0;
            size_t k = i + 1;
            for (; k < n; ++k) {
                const unsigned c = units[k];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (k >= n) return std::nullopt;
            if (tag.endTag) {
                if (--depth < 0) return std::nullopt;
            } else {
                rootSeen = true;
                tag.empty = units[k - 1] == '/';
                if (!tag.empty) ++depth;
            }
            for (size_t c = i + (tag.endTag ? 2 : 1); c < k; ++c) {
                const unsigned unit = units[c];
                if (unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n' || unit == '/' ||
                    unit == '>')
                    break;
                tag.qualifiedName += unit < 0x80 ? static_cast<char>(unit) : '?';
            }
            tag.begin = i * markup.unitBytes;
            tag.end = (k + 1) * markup.unitBytes;
            markup.tags.push_back(std::move(tag));
            next = k + 1;
        }
        if (next > n) return std::nullopt;
        i = next;
    }
    if (!rootSeen || depth != 0) return std::nullopt;
    return markup;
}

bool rootElementCloses(std::string_view xml) { return xmlMarkup(xml).has_value(); }

}  // namespace vantrel
