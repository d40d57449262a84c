// The SupportedSoftwareVersion* tags: their forms, and which releases they let load.
#include <gtest/gtest.h>

#include "loadcheck/VersionTags.h"

namespace vantrel {
namespace {

TEST(VersionTags, ReadsEveryFormAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        int parts[4];  // -1: left empty
    };
    const Case cases[] = {
        {"29..", true, {29, -1, -1, -1}},
        {"29", true, {29, -1, -1, -1}},
        {" 29.1.2 ", true, {29, 1, 2, -1}},
        {"29.0.0.15000", true, {29, 0, 0, 15000}},
        {".1.", true, {-1, 1, -1, -1}},
        {"..", false, {}},
        {"", false, {}},
        {"29.x.", false, {}},
        {"-1..", false, {}},
        {"29.0.0.0.1", false, {}},
        {"2025 ..", false, {}},
        {"9999999999..", false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto version = parseSoftwareVersion(c.text, error);
        EXPECT_EQ(version.has_value(), c.ok) << c.text;
        if (!version) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (c.parts[i] < 0)
                EXPECT_FALSE(version->parts[i]) << c.text << " part " << i;
            else
                EXPECT_EQ(version->parts[i].value_or(999), static_cast<unsigned>(c.parts[i]))
                    << c.text;
        }
    }
}

TEST(VersionTags, TagsAgainstReleases) {
    struct Case {
        TagKind kind;
        const char* text;
        unsigned major, minor;
        bool allows;
    };
    const Case cases[] = {
        {TagKind::GreaterThan, "28..", 29, 0, true},
        {TagKind::GreaterThan, "29..", 29, 0, false},
        {TagKind::GreaterThan, "29..", 29, 3, false},  // only the major is compared
        {TagKind::GreaterThan, "29.2.", 29, 3, true},
        {TagKind::GreaterThan, "29.2.", 29, 2, false},
        {TagKind::GreaterThan, "16..", 17, 0, true},
        {TagKind::LessThan, "29..", 28, 5, true},
        {TagKind::LessThan, "29..", 29, 0, false},
        {TagKind::EqualTo, "29..", 29, 4, true},
        {TagKind::EqualTo, "27..;29..", 28, 0, false},
        {TagKind::EqualTo, "27..;29..", 29, 0, true},
        {TagKind::EqualTo, "27..;29..;", 27, 0, true},
        {TagKind::NotEqualTo, "28..", 28, 1, false},
        {TagKind::NotEqualTo, "27..; 28..", 29, 0, true},
        {TagKind::NotEqualTo, "27..; 28..", 27, 0, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto tag = parseVersionTag(c.kind, c.text, error);
        ASSERT_TRUE(tag) << c.text << ": " << error;
        ReleaseVersion release;
        release.major = c.major;
        release.minor = c.minor;
        EXPECT_EQ(tagAllows(*tag, release), c.allows)
            << tagElementName(c.kind) << " " << c.text << " vs " << c.major << "." << c.minor;
    }
}

TEST(VersionTags, OnlyEqualityTagsTakeLists) {
    std::string error;
    EXPECT_FALSE(parseVersionTag(TagKind::GreaterThan, "27..;28..", error));
    EXPECT_EQ(error, "takes one version, not a list");
    EXPECT_FALSE(parseVersionTag(TagKind::EqualTo, "27..;x", error));
    EXPECT_EQ(error, "\"x\" has a part that is not a whole number: \"x\"");
    EXPECT_FALSE(parseVersionTag(TagKind::NotEqualTo, ";", error));
    EXPECT_EQ(tagKindOfElement("SupportedSoftwareVersionNotEqualTo"), TagKind::NotEqualTo);
    EXPECT_FALSE(tagKindOfElement("supportedsoftwareversionequalto"));
}

}  // namespace
}  // namespace vantrel
