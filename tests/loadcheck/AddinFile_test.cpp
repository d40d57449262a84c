// The .addin reader: what it reads, and what makes a file one that no
// release loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadcheck/AddinFile.h"

namespace vantrel {
namespace {

const char kGood[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Addin Type=\"Standard\">\r\n"
    "  <ClassId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClassId>\r\n"
    "  <ClientId> {7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9} </ClientId>\r\n"
    "  <DisplayName>Widget &amp; Co</DisplayName>\r\n"
    "  <Description><![CDATA[Tools <b>]]></Description>\r\n"
    "  <Assembly>Widget.dll</Assembly>\r\n"
    "  <LoadOnStartUp>1</LoadOnStartUp>\r\n"
    "  <Hidden>0</Hidden>\r\n"
    "  <SupportedSoftwareVersionGreaterThan>16..</SupportedSoftwareVersionGreaterThan>\r\n"
    "  <SupportedSoftwareVersionNotEqualTo>27..;28..</SupportedSoftwareVersionNotEqualTo>\r\n"
    "</Addin>\r\n";

std::string withBody(const std::string& root, const std::string& body) {
    return "<?xml version=\"1.0\"?>" + root + body + "</Addin>";
}

const std::string kBody =
    "<ClassId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClassId>"
    "<ClientId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClientId>"
    "<Assembly>W.dll</Assembly>";

TEST(AddinFile, ReadsTheElementsInsideTheRoot) {
    const AddinRead read = readAddinFile(kGood);
    ASSERT_TRUE(read.file);
    EXPECT_TRUE(read.problems.empty());
    const AddinFile& f = *read.file;
    EXPECT_EQ(f.type, "Standard");
    EXPECT_EQ(f.clientId, "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}");
    EXPECT_EQ(f.displayName, "Widget & Co");
    EXPECT_EQ(f.description, "Tools <b>");
    EXPECT_EQ(f.assembly, "Widget.dll");
    EXPECT_TRUE(flagSet(f.loadOnStartUp));
    EXPECT_FALSE(flagSet(f.hidden));
    EXPECT_FALSE(f.loadAutomatically);
    ASSERT_EQ(f.tags.size(), 2u);
    EXPECT_EQ(f.tags[1].kind, TagKind::NotEqualTo);
    EXPECT_EQ(f.tags[1].versions.size(), 2u);
}

TEST(AddinFile, EachFaultHasItsCode) {
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> codes;
        bool read;  // a file comes back
    };
    const std::string root = "<Addin Type=\"Standard\">";
    const Case cases[] = {
        {"good", withBody(root, kBody), {}, true},
        {"translator", withBody("<Addin Type=\"Translator\">", kBody), {}, true},
        {"not closed", "<Addin Type=\"Standard\"><ClassId>", {"not-xml"}, false},
        {"not XML", "ClassId={7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}", {"not-xml"}, false},
        {"empty", "", {"not-xml"}, false},
        {"doctype",
         "<!DOCTYPE Addin [<!ENTITY x \"y\">]><Addin Type=\"Standard\">&x;</Addin>",
         {"not-xml"},
         false},
        {"other root", "<AddIn Type=\"Standard\"></AddIn>", {"root"}, false},
        {"no type", withBody("<Addin>", kBody), {"type"}, true},
        {"plugin", withBody("<Addin Type=\"Plugin\">", kBody), {"type"}, true},
        {"other type", withBody("<Addin Type=\"standard\">", kBody), {"type"}, true},
        {"no ClassId",
         withBody(root,
                  "<ClientId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClientId><Assembly>W.dll</"
                  "Assembly>"),
         {"missing-element"},
         true},
        {"no Assembly and no ClientId",
         withBody(root, "<ClassId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClassId>"),
         {"missing-element", "missing-element"},
         true},
        {"ClassId without braces",
         withBody(root,
                  "<ClassId>7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9</ClassId>"
                  "<ClientId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClientId><Assembly>W.dll</"
                  "Assembly>"),
         {"guid"},
         true},
        {"ClientId not hex",
         withBody(root,
                  "<ClassId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClassId>"
                  "<ClientId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8FG}</ClientId><Assembly>W.dll</"
                  "Assembly>"),
         {"guid"},
         true},
        {"elements one level down do not count",
         withBody(root, "<Inner>" + kBody + "</Inner>"),
         {"missing-element", "missing-element", "missing-element"},
         true},
        {"a tag that is no version",
         withBody(
             root,
             kBody +
                 "<SupportedSoftwareVersionGreaterThan>2025</SupportedSoftwareVersionGreaterThan>"
                 "<SupportedSoftwareVersionLessThan>v30</SupportedSoftwareVersionLessThan>"),
         {"tag-unreadable"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AddinRead read = readAddinFile(c.xml);
        std::vector<std::string> codes;
        for (const Finding& problem : read.problems) {
            codes.push_back(problem.code);
            EXPECT_FALSE(problem.words.empty());
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(read.file.has_value(), c.read);
    }
}

TEST(AddinFile, HostileBytesGiveAnAnswerAndNoCrash) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    const std::string inputs[] = {
        std::string("\0\0\0", 3), "<", "<Addin", deep, std::string("\xFF\xFE<\0A\0", 6),
        // Closed documents with a byte the system's parser may never return from.
        withBody("<Addin Type=\"Standard\">", kBody + std::string("\0", 1)),
        std::string("<Addin Type=\"Standard\"><ClassId>") + std::string(3, '\0') +
            "</ClassId></Addin>",
        withBody("<Addin Type=\"Standard\">", kBody + "\x01\x1B")};
    for (const std::string& input : inputs) {
        const AddinRead read = readAddinFile(input);
        EXPECT_FALSE(read.file);
        ASSERT_EQ(read.problems.size(), 1u);
        EXPECT_EQ(read.problems[0].code, "not-xml");
    }
}

// A file too large to read is not judged, and not called malformed: a
// well-formed one would load.
TEST(AddinFile, ALargeFileIsNotJudged) {
    const std::string large =
        withBody("<Addin Type=\"Standard\">",
                 kBody + "<!--" + std::string(kMaxAddinBytes, 'x') + "-->");
    const AddinRead read = readAddinFile(large);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_TRUE(read.aside);
    EXPECT_EQ(read.aside->code, "too-large");
    EXPECT_NE(read.aside->words.find("64 KB"), std::string::npos) << read.aside->words;
}

// Another product's manifest (Revit's are .addin files too) is set aside, not failed.
TEST(AddinFile, AnotherProductsManifestIsAside) {
    const AddinRead read = readAddinFile(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RevitAddIns><AddIn Type=\"Application\">"
        "<Assembly>R.dll</Assembly></AddIn></RevitAddIns>\r\n");
    EXPECT_FALSE(read.file);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_TRUE(read.aside);
    EXPECT_EQ(read.aside->code, "not-inventor");
    EXPECT_NE(read.aside->words.find("<RevitAddIns>"), std::string::npos);
}

std::string utf16(const std::string& text, bool little, bool mark = true) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : text) {
        out += little ? c : '\0';
        out += little ? '\0' : c;
    }
    return out;
}

// Each encoding read for what it is: leading white space is XML, the
// encodings .addin files declare are read, and bytes that are not the
// declared encoding are refused.
TEST(AddinFile, EachEncodingForWhatItIs) {
    const std::string body = "<Addin Type=\"Standard\">" + kBody +
                             "<DisplayName>Caf\xE9 \x80</DisplayName></Addin>";
    const std::string utf8Body = "<Addin Type=\"Standard\">" + kBody +
                                 "<DisplayName>Caf\xC3\xA9</DisplayName></Addin>";
    const std::string ascii = withBody("<Addin Type=\"Standard\">", kBody);
    const std::string bare = "<Addin Type=\"Standard\">" + kBody + "</Addin>";
    const struct {
        const char* what;
        std::string xml;
        bool read;
    } cases[] = {
        {"a blank line first", "\r\n" + std::string(kGood), true},
        {"spaces and a byte-order mark first", "\xEF\xBB\xBF  \n" + std::string(kGood), true},
        {"UTF-16 big-endian with its mark",
         utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n" + bare, false), true},
        {"UTF-16 little-endian with its mark",
         utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n" + bare, true), true},
        {"UTF-16 big-endian without a mark", utf16(ascii, false, false), true},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, true},
        {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n" + body, true},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8Body, true},
        {"UTF-8 declared, holding windows-1252",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body, false},
        {"nothing declared, holding windows-1252", body, false},
        {"an overlong UTF-8 form", "<?xml version=\"1.0\"?>" + withBody("<Addin Type=\"St\xC1\xA1ndard\">", kBody), false},
        {"UTF-16 declared, 8-bit bytes", "<?xml version=\"1.0\" encoding=\"utf-16\"?>" + ascii, false},
        {"an encoding not read", "<?xml version=\"1.0\" encoding=\"EBCDIC-CP-US\"?>" + ascii, false},
        {"UTF-16 cut in half a character", utf16(ascii, true) + "<", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AddinRead read = readAddinFile(c.xml);
        EXPECT_EQ(read.file.has_value(), c.read);
        if (c.read) {
            EXPECT_TRUE(read.problems.empty());
        } else {
            ASSERT_EQ(read.problems.size(), 1u);
            EXPECT_EQ(read.problems[0].code, "not-xml");
            EXPECT_NE(read.problems[0].words.find("cannot be read as XML"), std::string::npos)
                << read.problems[0].words;
        }
        if (read.file) {
            EXPECT_FALSE(read.file->assembly.empty());
        }
    }
}

TEST(AddinFile, TheLoadContextElementIsRead) {
    const AddinRead read = readAddinFile(withBody(
        "<Addin Type=\"Standard\">", kBody + "<UseInventorAssemblyContext> 0 </UseInventorAssemblyContext>"));
    ASSERT_TRUE(read.file);
    ASSERT_TRUE(read.file->useInventorAssemblyContext);
    EXPECT_EQ(*read.file->useInventorAssemblyContext, "0");
    EXPECT_FALSE(readAddinFile(withBody("<Addin Type=\"Standard\">", kBody))
                     .file->useInventorAssemblyContext);
}

}  // namespace
}  // namespace vantrel
