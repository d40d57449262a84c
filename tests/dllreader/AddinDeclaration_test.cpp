// The class an embedded application manifest declares, read with the
// platform's XML parser (libxml2 on the host, XmlLite under Wine: the same
// table runs against both).
#include "dllreader/AddinDeclaration.h"

#include <gtest/gtest.h>

#include "dllreader/XmlElements.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

const char kClsid[] = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";

// A manifest in the shape the platform documents, around one `file` element.
std::string manifest(const std::string& file) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
           "  <assemblyIdentity type=\"win32\" name=\"Gadget\" version=\"1.0.0.0\"/>\r\n" +
           file + "</assembly>\r\n";
}

TEST(ManifestClass, TakesTheFirstClassOfTheFileThatNamesTheDll) {
    const struct {
        const char* what;
        std::string xml;
        std::optional<ManifestClass> expected;
    } cases[] = {
        {"comClass with progid",
         manifest(
             "<file name=\"Gadget.dll\"><comClass clsid=\"{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}\""
             " progid=\"Gadget.Addin\" threadingModel=\"Apartment\"/></file>"),
         ManifestClass{"Gadget.Addin", kClsid}},
        {"file name in another letter case, clsid without braces",
         manifest(
             "<file name=\"GADGET.DLL\"><comClass clsid=\"7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9\""
             " progid=\"Gadget.Addin\"/></file>"),
         ManifestClass{"Gadget.Addin", kClsid}},
        {"a file name with a folder",
         manifest("<file name=\"bin\\gadget.dll\"><comClass clsid=\"" + std::string(kClsid) +
                  "\" progid=\"P\"/></file>"),
         ManifestClass{"P", kClsid}},
        {"clrClass without progid: its name",
         manifest("<file name=\"Gadget.dll\"><clrClass clsid=\"" + std::string(kClsid) +
                  "\" name=\"Gadget.Net.Addin\"/></file>"),
         ManifestClass{"Gadget.Net.Addin", kClsid}},
        {"neither progid nor name: the CLSID",
         manifest("<file name=\"Gadget.dll\"><comClass clsid=\"" + std::string(kClsid) +
                  "\"/></file>"),
         ManifestClass{kClsid, kClsid}},
        {"prefixed elements in the namespace",
         "<asmv1:assembly xmlns:asmv1=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
         "<asmv1:file name=\"Gadget.dll\"><asmv1:comClass clsid=\"" +
             std::string(kClsid) + "\" progid=\"Gadget.Addin\"/></asmv1:file></asmv1:assembly>",
         ManifestClass{"Gadget.Addin", kClsid}},
        {"another DLL's file first, then this one's second class after a broken one",
         manifest(
             "<file name=\"Other.dll\"><comClass clsid=\"{11111111-2222-3333-4444-555555555555}\""
             " progid=\"Other\"/></file>"
             "<file name=\"Gadget.dll\"><typelib tlbid=\"{1}\"/>"
             "<comClass clsid=\"not a guid\" progid=\"Broken\"/>"
             "<comClass progid=\"NoClsid\"/>"
             "<comClass clsid=\"" +
             std::string(kClsid) +
             "\" progid=\"Second\"/>"
             "<comClass clsid=\"{11111111-2222-3333-4444-555555555555}\" progid=\"Third\"/>"
             "</file>"),
         ManifestClass{"Second", kClsid}},
        {"only another DLL's classes",
         manifest("<file name=\"Other.dll\"><comClass clsid=\"" + std::string(kClsid) +
                  "\" progid=\"Other\"/></file>"),
         std::nullopt},
        {"a class nested deeper than the file's children",
         manifest("<file name=\"Gadget.dll\"><x><comClass clsid=\"" + std::string(kClsid) +
                  "\" progid=\"Deep\"/></x></file>"),
         std::nullopt},
        {"a class after the file element ended",
         manifest("<file name=\"Gadget.dll\"/><comClass clsid=\"" + std::string(kClsid) +
                  "\" progid=\"Outside\"/>"),
         std::nullopt},
        {"no file element", manifest(""), std::nullopt},
        {"malformed: unclosed file element",
         manifest("<file name=\"Gadget.dll\"><comClass clsid=\"" + std::string(kClsid) +
                  "\" progid=\"Gadget.Addin\"/>"),
         std::nullopt},
        {"malformed: garbage after the root",
         manifest("<file name=\"Gadget.dll\"><comClass clsid=\"" + std::string(kClsid) +
                  "\" progid=\"Gadget.Addin\"/></file>") +
             "<",
         std::nullopt},
        {"a document type declaration",
         "<!DOCTYPE assembly [<!ENTITY e \"Gadget.dll\">]><assembly><file name=\"&e;\">"
         "<comClass clsid=\"" +
             std::string(kClsid) + "\" progid=\"P\"/></file></assembly>",
         std::nullopt},
        {"no XML at all", "MZ\x90\x00 not xml", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = manifestClass(c.xml, "C:\\Addins\\Gadget.dll");
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (!found) continue;
        EXPECT_EQ(found->className, c.expected->className) << c.what;
        EXPECT_EQ(found->clsid, c.expected->clsid) << c.what;
    }
}

TEST(ManifestClass, SurvivesHostileDocuments) {
    const std::string clsid = kClsid;
    // Nested past the parser's limit, a billion-laughs entity, a huge attribute,
    // a document cut at every length.
    std::string deep;
    for (int i = 0; i < kMaxXmlDepth + 10; ++i) deep += "<a>";
    for (int i = 0; i < kMaxXmlDepth + 10; ++i) deep += "</a>";
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><l>&d;&d;&d;&d;&d;&d;&d;&d;</l>";
    const auto withProgId = [&](std::size_t length) {
        return manifest("<file name=\"Gadget.dll\"><comClass clsid=\"" + clsid + "\" progid=\"" +
                        std::string(length, 'P') + "\"/></file>");
    };
    // Up to the limit the parser reads it; past it, or with a comment of half
    // a megabyte (which Wine's XmlLite dies on), it is not handed over.
    const std::string large = withProgId(kMaxManifestBytes - 1000);
    ASSERT_LE(large.size(), kMaxManifestBytes);
    const std::string huge = withProgId(1 << 20);
    const std::string comment = manifest("<!--" + std::string(512 * 1024, 'x') +
                                         "--><file name=\"Gadget.dll\"><comClass clsid=\"" + clsid +
                                         "\" progid=\"P\"/></file>");
    EXPECT_FALSE(manifestClass(deep, "Gadget.dll"));
    EXPECT_FALSE(readXmlElements(deep));
    EXPECT_FALSE(manifestClass(laughs, "Gadget.dll"));
    const auto big = manifestClass(large, "Gadget.dll");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->className.size(), kMaxManifestBytes - 1000);
    EXPECT_FALSE(manifestClass(huge, "Gadget.dll"));
    EXPECT_FALSE(manifestClass(comment, "Gadget.dll"));

    const std::string whole = manifest("<file name=\"Gadget.dll\"><comClass clsid=\"" + clsid +
                                       "\" progid=\"Gadget.Addin\"/></file>");
    for (size_t length = 0; length < whole.size(); ++length) {
        // A copy of exactly that length, so a read past its end shows under the sanitizers.
        const std::string cut = whole.substr(0, length);
        const auto found = manifestClass(cut, "Gadget.dll");
        if (found) {
            EXPECT_EQ(found->clsid, clsid) << length;
        }
    }
    EXPECT_TRUE(manifestClass(whole, "Gadget.dll"));

    // Bytes the system's parser may never return from are refused before it
    // sees them: a NUL, another control character, a lone UTF-16 surrogate.
    const std::string where = "<file name=\"Gadget.dll\">";
    for (const std::string& bad : {std::string(1, '\0'), std::string("\x01"), std::string("\x1F")}) {
        std::string hostile = whole;
        hostile.insert(hostile.find(where) + where.size(), bad);
        EXPECT_FALSE(manifestClass(hostile, "Gadget.dll"));
        EXPECT_FALSE(xmlText(hostile).problem.empty());
    }
    std::string surrogate = "\xFF\xFE";
    for (const char c : std::string("<a>")) surrogate += std::string{c, '\0'};
    surrogate += std::string("\x00\xD8", 2);
    for (const char c : std::string("</a>")) surrogate += std::string{c, '\0'};
    EXPECT_FALSE(readXmlElements(surrogate));
}

TEST(XmlElements, GivesDepthsLocalNamesAndAttributesWithoutNamespaceDeclarations) {
    const auto elements = readXmlElements(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r xmlns=\"urn:x\" xmlns:p=\"urn:p\" a=\"1\">"
        "<p:c p:b=\"&amp;&lt;2\"/><d><e/></d></r>");
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 4u);
    const struct {
        int depth;
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
    } expected[] = {{0, "r", {{"a", "1"}}}, {1, "c", {{"b", "&<2"}}}, {1, "d", {}}, {2, "e", {}}};
    for (size_t i = 0; i < elements->size(); ++i) {
        EXPECT_EQ((*elements)[i].depth, expected[i].depth) << i;
        EXPECT_EQ((*elements)[i].localName, expected[i].name) << i;
        EXPECT_EQ((*elements)[i].attributes, expected[i].attributes) << i;
    }
    EXPECT_EQ((*elements)[1].attribute("b"), "&<2");
    EXPECT_EQ((*elements)[1].attribute("missing"), "");
}

// Documents that end inside their root element never reach the parser
// (Wine's XmlLite aborts or hangs on them); closed ones do, whatever else is
// wrong with them.
TEST(RootElementCloses, FollowsTheMarkupToTheRootsEnd) {
    const auto utf16 = [](const std::string& text, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : text) {
            out += little ? c : '\0';
            out += little ? '\0' : c;
        }
        return out;
    };
    const struct {
        std::string xml;
        bool closes;
    } cases[] = {
        {"<a/>", true},
        {"<?xml version=\"1.0\"?>\r\n<a x=\"1>2\" y='/>'><b/>t<!-- </a> --><![CDATA[</a>]]></a "
         ">\r\n",
         true},
        {"<a/><!-- after -->  <?p x?>", true},
        {"<a></b>", true},  // closed by markup; the parser refuses it
        {"<a/>x", true},
        {"<a>text", false},
        {"<a><b/>", false},
        {"<a>t<!-- </a> -->", false},
        {"<a><![CDATA[</a>]]>", false},
        {"<a x=\"/>\"", false},
        {"<?xml version=\"1.0\"?>", false},
        {"<?x", false},
        {"<a/><!-- open", false},
        {"</a>", false},
        {"<!DOCTYPE a><a/>", false},
        {"", false},
        {"no markup", false},
        {utf16("<a><b/></a>", true), true},
        {utf16("<a><b/></a>", false), true},
        {utf16("<a><b/>", true), false},
    };
    for (const auto& c : cases) EXPECT_EQ(rootElementCloses(c.xml), c.closes) << c.xml;
    EXPECT_TRUE(readXmlElements(utf16("<a><b/></a>", true)));
}

TEST(ReadDeclaration, ADamagedOrForeignImageDeclaresNothing) {
    for (const std::string& image : {std::string(), std::string("MZ"), std::string(4096, '\0'),
                                     std::string("<file name=\"a.dll\"/>")}) {
        const AddinDeclaration declared = readDeclaration(image, "a.dll");
        EXPECT_FALSE(declared.found());
        EXPECT_TRUE(declared.clsid.empty());
        EXPECT_FALSE(declared.netCore);
    }
}

// The real fixtures: assemblies compiled by mcs against a stand-in interop
// assembly, and a native DLL whose manifests windres embedded.
TEST(ReadDeclaration, TheFixturesDeclareTheirOwnClasses) {
    const struct {
        const char* fixture;  // under the build tree
        const char* file;     // the name it is read as
        DeclarationSource source;
        const char* className;
        const char* clsid;
        bool netCore;
    } cases[] = {
        {"tests/netaddins/AddinProgId.dll", "AddinProgId.dll", DeclarationSource::NetMetadata,
         "VantrelTest.ProgIdAddin", "{3F2A9C4E-1B7D-4E60-A5C8-0D9E7F6B5A41}", false},
        {"tests/netaddins/AddinNoProgId.dll", "AddinNoProgId.dll", DeclarationSource::NetMetadata,
         "VantrelTest.Widgets.WidgetAddin", "{8D41B6F0-2C3E-4A57-9E18-B2C4D6E8FA03}", false},
        {"tests/netaddins/AddinSeveral.dll", "AddinSeveral.dll", DeclarationSource::NetMetadata,
         "VantrelTest.SecondAddin", "{A1B2C3D4-0000-4111-8222-333344445555}", false},
        {"tests/netaddins/AddinNet8.dll", "AddinNet8.dll", DeclarationSource::NetMetadata,
         "VantrelTest.Net8Addin", "{5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D}", true},
        {"tests/netaddins/AddinNone.dll", "AddinNone.dll", DeclarationSource::None, "", "", false},
        {"tests/pemanifest/PeManifest.dll", "C:\\Addins\\pemanifest.DLL",
         DeclarationSource::EmbeddedManifest, "VantrelTest.PeManifest",
         "{2E4F6A8C-0B1D-4F3E-9A5C-7E9B1D3F5A7C}", false},
        // Its manifest names another file.
        {"tests/pemanifest/PeManifest.dll", "Renamed.dll", DeclarationSource::None, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string image = test::readFile(test::binaryPath(c.fixture));
        ASSERT_FALSE(image.empty());
        const AddinDeclaration declared = readDeclaration(image, c.file);
        EXPECT_EQ(declared.source, c.source);
        EXPECT_EQ(declared.className, c.className);
        EXPECT_EQ(declared.clsid, c.clsid);
        EXPECT_EQ(declared.netCore, c.netCore);
    }
}

}  // namespace
}  // namespace vantrel
