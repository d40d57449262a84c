#include "project/XmlElements.h"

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
