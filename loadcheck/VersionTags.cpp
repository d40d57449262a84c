#include "loadcheck/VersionTags.h"

#include "common/Text.h"

namespace vantrel {

namespace {

struct TagName {
    TagKind kind;
    const char* element;
};

constexpr TagName kTagNames[] = {
    {TagKind::GreaterThan, "SupportedSoftwareVersionGreaterThan"},
    {TagKind::LessThan, "SupportedSoftwareVersionLessThan"},
    {TagKind::EqualTo, "SupportedSoftwareVersionEqualTo"},
    {TagKind::NotEqualTo, "SupportedSoftwareVersionNotEqualTo"},
};

}  // namespace

const char* tagElementName(TagKind kind) {
    for (const TagName& name : kTagNames)
        if (name.kind == kind) return name.element;
    return "";
}

std::optional<TagKind> tagKindOfElement(std::string_view name) {
    for (const TagName& tag : kTagNames)
        if (name == tag.element) return tag.kind;
    return std::nullopt;
}

std::optional<SoftwareVersion> parseSoftwareVersion(std::string_view text, std::string& error) {
    text = trimmed(text);
    SoftwareVersion version;
    std::size_t part = 0;
    bool any = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part == 4) {
            error = "has more than four parts";
            return std::nullopt;
        }
        if (!piece.empty()) {
            // Nine digits at most: a build number fits, and nothing overflows.
            if (piece.size() > 9 ||
                piece.find_first_not_of("0123456789") != std::string_view::npos) {
                error = "has a part that is not a whole number: \"" + std::string(piece) + "\"";
                return std::nullopt;
            }
            version.parts[part] = static_cast<unsigned>(std::stoul(std::string(piece)));
            any = true;
        }
        ++part;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (!any) {
        error = "gives no version number";
        return std::nullopt;
    }
    return version;
}

std::optional<VersionTag> parseVersionTag(TagKind kind, std::string_view text, std::string& error) {
    VersionTag tag;
    tag.kind = kind;
    tag.text = std::string(trimmed(text));
    const bool list = kind == TagKind::EqualTo || kind == TagKind::NotEqualTo;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = tag.text.find(';', start);
        const std::string_view item = std::string_view(tag.text).substr(
            start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        // A list may end in ';'.
        const bool lastAndEmpty =
            semicolon == std::string::npos && trimmed(item).empty() && !tag.versions.empty();
        if (!lastAndEmpty) {
            std::string why;
            const auto version = parseSoftwareVersion(item, why);
            if (!version) {
                error = "\"" + std::string(trimmed(item)) + "\" " + why;
                return std::nullopt;
            }
            tag.versions.push_back(*version);
        }
        if (semicolon == std::string::npos) break;
        if (!list) {
            error = "takes one version, not a list";
            return std::nullopt;
        }
        start = semicolon + 1;
    }
    return tag;
}

int compareToVersion(const ReleaseVersion& release, const SoftwareVersion& version) {
    const unsigned mine[4] = {release.major, release.minor, release.servicePack, release.build};
    for (int i = 0; i < 4; ++i) {
        if (!version.parts[i]) continue;
        if (mine[i] != *version.parts[i]) return mine[i] < *version.parts[i] ? -1 : 1;
    }
    return 0;
}

bool tagAllows(const VersionTag& tag, const ReleaseVersion& release) {
    bool equalsOne = false;
    for (const SoftwareVersion& version : tag.versions)
        if (compareToVersion(release, version) == 0) equalsOne = true;
    switch (tag.kind) {
    case TagKind::GreaterThan:
        return !tag.versions.empty() && compareToVersion(release, tag.versions[0]) > 0;
    case TagKind::LessThan:
        return !tag.versions.empty() && compareToVersion(release, tag.versions[0]) < 0;
    case TagKind::EqualTo: return equalsOne;
    case TagKind::NotEqualTo: return !equalsOne;
    }
    return false;
}

}  // namespace vantrel
