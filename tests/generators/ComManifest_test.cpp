// The manifest that makes a registered native add-in registry-free, and the
// class added to a manifest the DLL already has: read back through the same
// reader that finds a DLL's declared class.
#include "generators/ComManifest.h"

#include <gtest/gtest.h>

#include "dllreader/AddinDeclaration.h"
#include "dllreader/XmlElements.h"

namespace vantrel {
namespace {

const char* const kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";

ComClassFacts gadget() {
    ComClassFacts facts;
    facts.dllFileName = "Gadget.dll";
    facts.assemblyName = "Gadget";
    facts.version = "2.3.4.5";
    facts.clsid = kClsid;
    facts.progid = "Gadget.Addin";
    facts.description = "Gadget \"tools\" & more";
    return facts;
}

const AnsiToUtf8 k1252 = windows1252ToUtf8;

// The element with this local name, or null.
const XmlElement* find(const std::vector<XmlElement>& elements, const std::string& name) {
    for (const XmlElement& element : elements)
        if (element.localName == name) return &element;
    return nullptr;
}

TEST(ComManifest, NewManifestDeclaresTheRegistrysClass) {
    ComClassFacts facts = gadget();
    facts.description = "Gadget \"tools\" & caf\xE9";
    const std::string manifest = comClassManifest(facts, k1252);
    const auto declared = manifestClass(manifest, "GADGET.DLL");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->clsid, kClsid);
    EXPECT_EQ(declared->className, "Gadget.Addin");

    const auto elements = readXmlElements(manifest);
    ASSERT_TRUE(elements);
    const XmlElement* identity = find(*elements, "assemblyIdentity");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->attribute("type"), "win32");
    EXPECT_EQ(identity->attribute("name"), "Gadget");
    EXPECT_EQ(identity->attribute("version"), "2.3.4.5");
    const XmlElement* comClass = find(*elements, "comClass");
    ASSERT_TRUE(comClass);
    EXPECT_EQ(comClass->attribute("threadingModel"), "Apartment");
    // What the platform's parser gives for the same text written by hand;
    // the character reference keeps the file's text ASCII.
    const auto reference = readXmlElements("<x d=\"Gadget &quot;tools&quot; &amp; caf&#xE9;\"/>");
    ASSERT_TRUE(reference);
    EXPECT_EQ(comClass->attribute("description"), reference->front().attribute("d"));
    EXPECT_EQ(manifest.find("caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(manifest.find("\r\n</assembly>\r\n"), std::string::npos);
}

TEST(ComManifest, FactsMadeFitForAManifest) {
    struct Case {
        const char* given;
        const char* version;
    } versions[] = {
        {"2.3.4.5", "2.3.4.5"},     {"", "1.0.0.0"},          {"1.2.3", "1.0.0.0"},
        {"1.2.3.65536", "1.0.0.0"}, {"1.2.3.4.5", "1.0.0.0"}, {"1..3.4", "1.0.0.0"},
        {"0.0.0.0", "0.0.0.0"},     {"1.2.3.x", "1.0.0.0"},   {"65535.0.0.1", "65535.0.0.1"},
    };
    for (const Case& c : versions) EXPECT_EQ(manifestVersion(c.given), c.version) << c.given;
    EXPECT_EQ(comAssemblyName("My Gadget+"), "My_Gadget_");
    EXPECT_EQ(comAssemblyName("Gadget.Core-2_x"), "Gadget.Core-2_x");
    EXPECT_EQ(manifestThreadingModel(""), "Apartment");
    EXPECT_EQ(manifestThreadingModel(" Both "), "Both");

    ComClassFacts facts = gadget();
    facts.progid.clear();
    facts.threadingModel = "Free";
    const auto elements = readXmlElements(comClassManifest(facts, k1252));
    ASSERT_TRUE(elements);
    const XmlElement* comClass = find(*elements, "comClass");
    ASSERT_TRUE(comClass);
    EXPECT_EQ(comClass->attribute("threadingModel"), "Free");
    EXPECT_EQ(comClass->attribute("progid"), "");
}

// A common-controls manifest as many DLLs carry at id 2.
const char kCommonControls[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<!-- keep me -->\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "  <dependency><dependentAssembly>\r\n"
    "    <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
    "version=\"6.0.0.0\" processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" "
    "language=\"*\"/>\r\n"
    "  </dependentAssembly></dependency>\r\n"
    "  <![CDATA[ <file name=\"Gadget.dll\"/> ]]>\r\n"
    "</assembly>\r\n";

TEST(ComManifest, MergeKeepsEverythingElse) {
    const ManifestMerge merge = mergeComClass(kCommonControls, gadget(), k1252);
    ASSERT_EQ(merge.end, ManifestMergeEnd::Merged);
    const auto declared = manifestClass(merge.manifest, "Gadget.dll");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->clsid, kClsid);
    // Nothing removed: the old text is the new one less what was inserted.
    const std::string& out = merge.manifest;
    const std::size_t identity = out.find("<assemblyIdentity type=\"win32\" name=\"Gadget\"");
    const std::size_t file = out.find("<file name=\"Gadget.dll\">");
    ASSERT_NE(identity, std::string::npos);
    ASSERT_NE(file, std::string::npos);
    const std::size_t fileEnd = out.find("</file>", file) + 7;
    std::string rest = out;
    rest.erase(file, fileEnd - file);
    rest.erase(identity, out.find("/>", identity) + 2 - identity);
    EXPECT_EQ(rest, kCommonControls);
    // The own identity leads the root; the dependency's is kept.
    EXPECT_LT(identity, out.find("<dependency>"));
    EXPECT_NE(out.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST(ComManifest, MergeCases) {
    const std::string open =
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
    const std::string identity =
        "<assemblyIdentity type=\"win32\" name=\"Old\" version=\"9.0.0.0\"/>";
    struct Case {
        const char* what;
        std::string manifest;
        ManifestMergeEnd end;
        const char* otherClsid;
    } cases[] = {
        {"empty root", "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"/>",
         ManifestMergeEnd::Merged, ""},
        {"own identity kept", open + identity + "</assembly>", ManifestMergeEnd::Merged, ""},
        {"file of the DLL without a class",
         open + identity + "<file name=\"gadget.DLL\"/></assembly>", ManifestMergeEnd::Merged, ""},
        {"file with a hash child",
         open + identity +
             "<file name=\"Gadget.dll\" hash=\"00\"><typelib "
             "tlbid=\"{00000000-0000-0000-0000-000000000001}\" "
             "version=\"1.0\" helpdir=\"\"/></file></assembly>",
         ManifestMergeEnd::Merged, ""},
        {"prefixed",
         "<a:assembly xmlns:a=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
         "</a:assembly>",
         ManifestMergeEnd::Merged, ""},
        {"same class",
         open + identity +
             "<file name=\"Gadget.dll\"><comClass clsid=\"{6b1e2c3d-4f50-"
             "4a61-9b72-8c93d4e5f607}\"/></file></assembly>",
         ManifestMergeEnd::AlreadyDeclared, ""},
        {"another class",
         open + identity +
             "<file name=\"Gadget.dll\"><comClass clsid=\"{11111111-2222-"
             "3333-4444-555555555555}\" progid=\"Old.Addin\"/></file></assembly>",
         ManifestMergeEnd::OtherClass, "{11111111-2222-3333-4444-555555555555}"},
        {"another DLL's class stays",
         open + identity +
             "<file name=\"Other.dll\"><comClass clsid=\"{11111111-"
             "2222-3333-4444-555555555555}\"/></file></assembly>",
         ManifestMergeEnd::Merged, ""},
        {"not an assembly", "<application/>", ManifestMergeEnd::NotAnAssembly, ""},
        {"not well-formed", open + "<file></assembly>", ManifestMergeEnd::NotReadable, ""},
        {"cut short", open, ManifestMergeEnd::NotReadable, ""},
        {"document type", "<!DOCTYPE assembly []><assembly/>", ManifestMergeEnd::NotReadable, ""},
        {"empty", "", ManifestMergeEnd::NotReadable, ""},
        // A well-formed document of a size no real manifest has: never
        // parsed, and said to be too large rather than malformed.
        {"larger than any real manifest",
         open + "<!--" + std::string(kMaxManifestBytes, ' ') + "-->" + identity + "</assembly>",
         ManifestMergeEnd::TooLarge, ""},
        // A NUL byte, which the system's parser does not return from: refused before it.
        {"a NUL byte", open + std::string(1, '\0') + identity + "</assembly>",
         ManifestMergeEnd::NotReadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ManifestMerge merge = mergeComClass(c.manifest, gadget(), k1252);
        EXPECT_EQ(merge.end, c.end);
        EXPECT_EQ(merge.otherClsid, c.otherClsid);
        if (c.end != ManifestMergeEnd::Merged) {
            EXPECT_TRUE(merge.manifest.empty());
            continue;
        }
        const auto declared = manifestClass(merge.manifest, "Gadget.dll");
        ASSERT_TRUE(declared) << merge.manifest;
        EXPECT_EQ(declared->clsid, kClsid);
        const auto elements = readXmlElements(merge.manifest);
        ASSERT_TRUE(elements);
        // One identity, first in the root; one file element for the DLL.
        int identities = 0, files = 0;
        for (const XmlElement& element : *elements) {
            if (element.depth == 1 && element.localName == "assemblyIdentity") ++identities;
            if (element.localName == "file" && element.attribute("name") != "Other.dll") ++files;
        }
        EXPECT_EQ(identities, 1);
        EXPECT_EQ(files, 1);
        EXPECT_EQ((*elements)[1].localName, "assemblyIdentity");
    }
}

// UTF-16 in both byte orders: the inserted text takes the document's encoding.
TEST(ComManifest, MergeIntoUtf16) {
    const std::string text =
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
        "<assemblyIdentity type=\"win32\" name=\"Old\" version=\"1.0.0.0\"/></assembly>";
    for (bool bigEndian : {false, true}) {
        std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : text) {
            if (bigEndian) utf16 += '\0';
            utf16 += c;
            if (!bigEndian) utf16 += '\0';
        }
        const ManifestMerge merge = mergeComClass(utf16, gadget(), k1252);
        // Wine's XmlLite does not read UTF-16 with the high byte first as
        // libxml2 does: there such a document is refused, never mangled.
        if (bigEndian && merge.end != ManifestMergeEnd::Merged) {
            EXPECT_TRUE(merge.manifest.empty());
            continue;
        }
        ASSERT_EQ(merge.end, ManifestMergeEnd::Merged) << bigEndian;
        EXPECT_EQ(merge.manifest.compare(0, 2, utf16, 0, 2), 0);
        const auto declared = manifestClass(merge.manifest, "Gadget.dll");
        ASSERT_TRUE(declared);
        EXPECT_EQ(declared->clsid, kClsid);
    }
}

}  // namespace
}  // namespace vantrel
