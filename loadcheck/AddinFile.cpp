#include "loadcheck/AddinFile.h"

#include <cctype>

#include "project/XmlElements.h"

namespace vantrel {

namespace {

std::string trimmed(std::string_view text) {
    const char* const blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::string();
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool isBracedGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool flagSet(const std::optional<std::string>& value) {
    return value && (*value == "1" || lower(*value) == "true");
}

AddinRead readAddinFile(std::string_view bytes) {
    AddinRead read;
    if (bytes.size() > kMaxAddinBytes) {
        read.problems.push_back({"not-xml", "is larger than 1 MB: no .addin file is", ""});
        return read;
    }
    const auto elements = readXmlElements(bytes);
    if (!elements || elements->empty()) {
        read.problems.push_back({"not-xml", "is not well-formed XML", ""});
        return read;
    }
    const XmlElement& root = elements->front();
    if (root.localName != "Addin") {
        read.problems.push_back(
            {"root", "has the root element <" + root.localName + ">, not <Addin>", ""});
        return read;
    }
    AddinFile file;
    file.type = trimmed(root.attribute("Type"));
    struct Text {
        const char* name;
        std::string* value;
    };
    const Text texts[] = {{"ClassId", &file.classId},       {"ClientId", &file.clientId},
                          {"DisplayName", &file.displayName}, {"Description", &file.description},
                          {"Assembly", &file.assembly}};
    struct Flag {
        const char* name;
        std::optional<std::string>* value;
    };
    const Flag flags[] = {{"LoadOnStartUp", &file.loadOnStartUp},
                          {"LoadAutomatically", &file.loadAutomatically},
                          {"LoadBehavior", &file.loadBehavior},
                          {"UserUnloadable", &file.userUnloadable},
                          {"Hidden", &file.hidden}};
    for (const XmlElement& element : *elements) {
        if (element.depth != 1) continue;
        for (const Text& text : texts)
            if (element.localName == text.name) *text.value = trimmed(element.text);
        for (const Flag& flag : flags)
            if (element.localName == flag.name) *flag.value = trimmed(element.text);
        if (const auto kind = tagKindOfElement(element.localName)) {
            std::string why;
            if (auto tag = parseVersionTag(*kind, element.text, why)) {
                file.tags.push_back(std::move(*tag));
            } else {
                read.problems.push_back({"tag-unreadable",
                                         "has a " + element.localName + " that cannot be read: " +
                                             why,
                                         ""});
            }
        }
    }

    if (file.type.empty()) {
        read.problems.push_back({"type", "has no Type on its <Addin> root (Standard or Translator)", ""});
    } else if (file.type == "Plugin") {
        read.problems.push_back(
            {"type", "has Type=\"Plugin\", which only Inventor's server product loads", ""});
    } else if (file.type != "Standard" && file.type != "Translator") {
        read.problems.push_back({"type",
                                 "has Type=\"" + file.type +
                                     "\"; Inventor loads Type=\"Standard\" and \"Translator\"",
                                 ""});
    }
    for (const Text& text : texts) {
        const std::string name = text.name;
        if (name == "Description" || name == "DisplayName") continue;
        if (text.value->empty()) {
            read.problems.push_back({"missing-element", "has no <" + name + ">", ""});
        } else if ((name == "ClassId" || name == "ClientId") && !isBracedGuid(*text.value)) {
            read.problems.push_back({"guid",
                                     "has a " + name + " \"" + *text.value +
                                         "\" that is not a GUID in braces, {8-4-4-4-12 hex digits}",
                                     ""});
        }
    }
    read.file = std::move(file);
    return read;
}

}  // namespace vantrel
