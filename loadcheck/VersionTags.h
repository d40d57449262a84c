// The SupportedSoftwareVersion* tags of an .addin file and whether they let
// a release of Inventor load the add-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Major.Minor.ServicePack, each part possibly empty ("29.."), and an
// optional fourth part, the build number. Only the parts given are compared.
struct SoftwareVersion {
    std::optional<unsigned> parts[4];
};

// A release as the tags see it: its internal major version (year - 1996)
// and, where known, its update, service pack and build (0 otherwise).
struct ReleaseVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned servicePack = 0;
    unsigned build = 0;
};

enum class TagKind { GreaterThan, LessThan, EqualTo, NotEqualTo };

struct VersionTag {
    TagKind kind = TagKind::GreaterThan;
    std::string text;  // as written, for the user's eyes
    // One for GreaterThan and LessThan; EqualTo and NotEqualTo take a ';' list.
    std::vector<SoftwareVersion> versions;
};

// The element's name: "SupportedSoftwareVersionGreaterThan" and so on.
const char* tagElementName(TagKind kind);
// The kind of a tag element's name; nullopt for any other name.
std::optional<TagKind> tagKindOfElement(std::string_view name);

// One version ("29..", "29.1.2", "29.0.0.1234"); nullopt with the reason in
// `error` when it is no version: no part given, a part that is not a whole
// number, more than four parts.
std::optional<SoftwareVersion> parseSoftwareVersion(std::string_view text, std::string& error);

// A tag's text; nullopt with the reason in `error`.
std::optional<VersionTag> parseVersionTag(TagKind kind, std::string_view text, std::string& error);

// <0, 0, >0: the release against the version, over the parts the version gives.
int compareToVersion(const ReleaseVersion& release, const SoftwareVersion& version);

// Whether the tag lets this release load the add-in.
bool tagAllows(const VersionTag& tag, const ReleaseVersion& release);

}  // namespace vantrel
