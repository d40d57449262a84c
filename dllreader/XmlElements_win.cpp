// XmlLite, the platform's own XML reader. Debian's mingw-w64 has its header
// but no import library, so CreateXmlReader is looked up in xmllite.dll.
#include "dllreader/XmlElements.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <climits>

#include "common/Handles_win.h"

namespace vantrel {

namespace {

struct LibraryFreer {
    using Handle = HMODULE;
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

struct ComReleaser {
    using Handle = IUnknown*;
    void operator()(IUnknown* object) const { object->Release(); }
};

using OwnedLibrary = UniqueHandle<LibraryFreer>;
using OwnedComObject = UniqueHandle<ComReleaser>;

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// In the program's code page, as every other text the program holds.
std::string narrow(const WCHAR* text, UINT length) {
    if (!text || length == 0 || length > INT_MAX) return std::string();
    const int wide = static_cast<int>(length);
    const int size = WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, wide, &out[0], size, nullptr, nullptr);
    return out;
}

std::string localName(IXmlReader* reader) {
    const WCHAR* name = nullptr;
    UINT length = 0;
    if (FAILED(reader->GetLocalName(&name, &length))) return std::string();
    return narrow(name, length);
}

const WCHAR kXmlnsNamespace[] = L"http://www.w3.org/2000/xmlns/";

}  // namespace

std::optional<std::vector<XmlElement>> readXmlElements(std::string_view bytes) {
    // UTF-8 with nothing XmlLite cannot take: it does not return from a NUL.
    const XmlText read = xmlText(bytes);
    if (!read.problem.empty()) return std::nullopt;
    // With its byte-order mark: Wine's XmlLite does not take bare UTF-8 as such.
    const std::string xml = "\xEF\xBB\xBF" + read.utf8;
    if (xml.size() > static_cast<size_t>(UINT_MAX)) return std::nullopt;
    if (!rootElementCloses(read.utf8)) return std::nullopt;
    // Loaded once and kept: a folder of .addin files is read one file after another.
    static const OwnedLibrary library(LoadLibraryA("xmllite.dll"));
    if (!library) return std::nullopt;
    static const auto create = reinterpret_cast<CreateXmlReaderFunction>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "CreateXmlReader")));
    if (!create) return std::nullopt;

    // The stream keeps a copy of the bytes.
    OwnedComObject stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()),
                                            static_cast<UINT>(xml.size())));
    if (!stream) return std::nullopt;
    IXmlReader* rawReader = nullptr;
    if (FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&rawReader), nullptr)) ||
        !rawReader)
        return std::nullopt;
    OwnedComObject readerOwner(rawReader);
    IXmlReader* reader = rawReader;
    // A document type declaration is an error (XmlLite's default, said
    // again), and so is nesting past the limit.
    if (FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxXmlDepth)) ||
        FAILED(reader->SetInput(stream.get())))
        return std::nullopt;

    std::vector<XmlElement> elements;
    std::vector<size_t> open;  // by depth: the element that text there belongs to
    XmlNodeType type = XmlNodeType_None;
    HRESULT result = S_OK;
    while ((result = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_DocumentType) return std::nullopt;
        if (type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
            type == XmlNodeType_Whitespace) {
            UINT depth = 0;
            const WCHAR* value = nullptr;
            UINT valueLength = 0;
            if (FAILED(reader->GetDepth(&depth)) || FAILED(reader->GetValue(&value, &valueLength)))
                return std::nullopt;
            if (depth >= 1 && depth <= open.size())
                elements[open[depth - 1]].text += narrow(value, valueLength);
            continue;
        }
        if (type != XmlNodeType_Element) continue;
        XmlElement element;
        UINT depth = 0;
        if (FAILED(reader->GetDepth(&depth)) || depth >= static_cast<UINT>(kMaxXmlDepth))
            return std::nullopt;
        element.depth = static_cast<int>(depth);
        open.resize(depth + 1);
        open[depth] = elements.size();
        element.localName = localName(reader);
        for (HRESULT moved = reader->MoveToFirstAttribute(); moved == S_OK;
             moved = reader->MoveToNextAttribute()) {
            const WCHAR* uri = nullptr;
            UINT uriLength = 0;
            if (SUCCEEDED(reader->GetNamespaceUri(&uri, &uriLength)) && uri &&
                lstrcmpW(uri, kXmlnsNamespace) == 0)
                continue;
            const WCHAR* value = nullptr;
            UINT valueLength = 0;
            if (FAILED(reader->GetValue(&value, &valueLength))) return std::nullopt;
            element.attributes.emplace_back(localName(reader), narrow(value, valueLength));
        }
        elements.push_back(std::move(element));
    }
    // S_FALSE: the end of the document; anything else is malformed input.
    if (result != S_FALSE) return std::nullopt;
    return elements;
}

}  // namespace vantrel
