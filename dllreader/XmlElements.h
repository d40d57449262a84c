// The start tags of an XML document, read by the platform's own XML parser
// (XmlLite on Windows, libxml2 elsewhere): enough for the rules that pick a
// class out of an application manifest, which then need no parser of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct XmlElement {
    int depth = 0;          // 0 for the root element
    std::string localName;  // without its prefix, whatever namespace it is in
    // Attributes by local name, in document order; namespace declarations
    // are left out. Values in the program's code page (ANSI on Windows).
    std::vector<std::pair<std::string, std::string>> attributes;
    // The text and CDATA directly inside the element, white space included,
    // in the same code page; the text of its child elements is theirs.
    std::string text;

    // The value of the attribute with this local name; empty when it has none.
    std::string attribute(std::string_view name) const;
};

// A document's text as the parsers are given it: UTF-8, without a byte-order
// mark, the white space before its first markup, or its XML declaration.
// Read from UTF-8, UTF-16 (either byte order, with or without a mark) and
// the 8-bit encodings an .addin is seen declaring (windows-1252, ISO-8859-1,
// US-ASCII). `problem` says, as the end of a sentence about the file, why it
// cannot be read: bytes that are not the encoding it declares, an encoding not
// read here, or a character XML does not allow (NUL, other control
// characters), which some system parsers never return from. Empty otherwise.
struct XmlText {
    std::string utf8;
    std::string problem;
};
XmlText xmlText(std::string_view xml);

// Every element of the document in document order, or nullopt when xmlText
// finds a problem, it is not well-formed XML, carries a document type declaration, or nests deeper than
// kMaxXmlDepth. Never reads outside `xml`.
std::optional<std::vector<XmlElement>> readXmlElements(std::string_view xml);

inline constexpr int kMaxXmlDepth = 256;

// Whether the root element of the document closes before its end, judged by
// its markup alone (tags, quoted attribute values, comments, CDATA sections,
// processing instructions), in UTF-8 or UTF-16. Not a well-formedness check:
// Wine's XmlLite aborts the process or hangs on a document that ends inside
// its root element, so readXmlElements gives such input to no parser. A
// document type declaration counts as not closing: it is refused anyway.
bool rootElementCloses(std::string_view xml);

// One tag of a document's markup, by byte offsets into it.
struct XmlTag {
    std::size_t begin = 0;  // its '<'
    std::size_t end = 0;    // just past its '>'
    bool endTag = false;    // </name>
    bool empty = false;     // <name/>
    // The name as written, prefix included; characters beyond ASCII as '?'.
    std::string qualifiedName;
};

// The markup that rootElementCloses judges, for editing a document in place
// where the parser has said what it holds: the start tags come in the order
// of readXmlElements' elements.
struct XmlMarkup {
    std::vector<XmlTag> tags;   // comments, CDATA and processing instructions left out
    std::size_t unitBytes = 1;  // 2 for UTF-16
    bool bigEndian = false;     // UTF-16 with the high byte first
};

// Nullopt where rootElementCloses says false.
std::optional<XmlMarkup> xmlMarkup(std::string_view xml);

}  // namespace vantrel
