// libxml2's streaming reader: the host build's twin of XmlLite.
#include "dllreader/XmlElements.h"

#include <libxml/xmlreader.h>

#include <climits>
#include <memory>

namespace vantrel {

namespace {

struct ReaderFreer {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

std::string text(const xmlChar* value) {
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

// Errors are the answer (nullopt), not something to print.
void quiet(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

}  // namespace

std::optional<std::vector<XmlElement>> readXmlElements(std::string_view bytes) {
    const XmlText read = xmlText(bytes);
    if (!read.problem.empty()) return std::nullopt;
    const std::string& xml = read.utf8;
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    if (!rootElementCloses(xml)) return std::nullopt;
    // No network, no entity substitution, no external DTD: as XmlLite's
    // defaults, and a document type declaration is refused below like there.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlTextReader, ReaderFreer> reader(
        xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, options));
    if (!reader) return std::nullopt;
    xmlTextReaderSetErrorHandler(reader.get(), quiet, nullptr);

    std::vector<XmlElement> elements;
    std::vector<std::size_t> open;  // by depth: the element that text there belongs to
    int result = 0;
    while ((result = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) return std::nullopt;
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
            type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            const int depth = xmlTextReaderDepth(reader.get());
            if (depth >= 1 && static_cast<std::size_t>(depth) <= open.size())
                elements[open[depth - 1]].text += text(xmlTextReaderConstValue(reader.get()));
            continue;
        }
        if (type != XML_READER_TYPE_ELEMENT) continue;
        XmlElement element;
        element.depth = xmlTextReaderDepth(reader.get());
        if (element.depth < 0 || element.depth >= kMaxXmlDepth) return std::nullopt;
        open.resize(static_cast<std::size_t>(element.depth) + 1);
        open[element.depth] = elements.size();
        element.localName = text(xmlTextReaderConstLocalName(reader.get()));
        while (xmlTextReaderMoveToNextAttribute(reader.get()) == 1) {
            if (xmlTextReaderIsNamespaceDecl(reader.get()) == 1) continue;
            element.attributes.emplace_back(text(xmlTextReaderConstLocalName(reader.get())),
                                            text(xmlTextReaderConstValue(reader.get())));
        }
        elements.push_back(std::move(element));
    }
    if (result != 0) return std::nullopt;
    return elements;
}

}  // namespace vantrel
