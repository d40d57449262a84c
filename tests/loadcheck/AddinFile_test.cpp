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
        std::string("\0\0\0", 3),        "<", "<Addin", deep, std::string(kMaxAddinBytes + 1, ' '),
        std::string("\xFF\xFE<\0A\0", 6)};
    for (const std::string& input : inputs) {
        const AddinRead read = readAddinFile(input);
        EXPECT_FALSE(read.file);
        ASSERT_EQ(read.problems.size(), 1u);
        EXPECT_EQ(read.problems[0].code, "not-xml");
    }
}

}  // namespace
}  // namespace vantrel
