#include "loadcheck/AddinFile.h"

#include "common/Guid.h"
#include "common/Text.h"
#include "dllreader/XmlElements.h"

namespace vantrel {

bool flagSet(const std::optional<std::string>& value) {
    return value && (*value == "1" || lowerAscii(*value) == "true");
}

AddinRead readAddinFile(std::string_view bytes) {
    AddinRead read;
    if (bytes.size() > kMaxAddinBytes) {
        read.aside = Finding{"too-large",
                             "is larger than 64 KB, far larger than any .addin file: it was not "
                             "read, so whether it loads is not known",
                             ""};
        return read;
    }
    const XmlText text = xmlText(bytes);
    if (!text.problem.empty()) {
        read.problems.push_back({"not-xml", "cannot be read as XML: it " + text.problem, ""});
        return read;
    }
    const auto elements = readXmlElements(bytes);
    if (!elements || elements->empty()) {
        read.problems.push_back({"not-xml", "is not well-formed XML", ""});
        return read;
    }
    const XmlElement& root = elements->front();
    // Revit's manifests end in .addin too, and share folders with Inventor's.
    if (lowerAscii(root.localName) != "addin") {
        read.aside = Finding{"not-inventor",
                             "is not an Inventor add-in file: its root element is <" +
                                 root.localName + ">, and Inventor reads only <Addin>",
                             ""};
        return read;
    }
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
    const Text texts[] = {{"ClassId", &file.classId},
                          {"ClientId", &file.clientId},
                          {"DisplayName", &file.displayName},
                          {"Description", &file.description},
                          {"Assembly", &file.assembly}};
    struct Flag {
        const char* name;
        std::optional<std::string>* value;
    };
    const Flag flags[] = {{"LoadOnStartUp", &file.loadOnStartUp},
                          {"LoadAutomatically", &file.loadAutomatically},
                          {"LoadBehavior", &file.loadBehavior},
                          {"UserUnloadable", &file.userUnloadable},
                          {"Hidden", &file.hidden},
                          {"UseInventorAssemblyContext", &file.useInventorAssemblyContext}};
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
                read.problems.push_back(
                    {"tag-unreadable",
                     "has a " + element.localName + " that cannot be read: " + why, ""});
            }
        }
    }

    if (file.type.empty()) {
        read.problems.push_back(
            {"type", "has no Type on its <Addin> root (Standard or Translator)", ""});
    } else if (file.type == "Plugin") {
        read.problems.push_back(
            {"type", "has Type=\"Plugin\", which only Inventor's server product loads", ""});
    } else if (file.type != "Standard" && file.type != "Translator") {
        read.problems.push_back(
            {"type",
             "has Type=\"" + file.type + "\"; Inventor loads Type=\"Standard\" and \"Translator\"",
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
