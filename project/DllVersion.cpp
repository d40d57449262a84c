/*
 * Turns the version strings of a DLL into values for a project's version, name and description.
 * applyVersionFacts shortens the version through threePartVersion, then fills just those fields
 * that still equal a newly made record and that the caller does not hold back.
 */
#include "project/DllVersion.h"

#include <cctype>

namespace vantrel {

std::string threePartVersion(const std::string& text) {
    std::string parts[3];
    std::size_t count = 0, i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    while (count < 3 && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // Leading zeros go, so "01" is 1 as Windows reads it; "0" stays.
        while (start + 1 < i && text[start] == '0') ++start;
        // The number stays text, so its length cannot overflow anything.
        parts[count++] = text.substr(start, i - start);
        // Resource compilers write "2, 1, 0, 0" as often as "2.1.0.0".
        std::size_t next = i;
        while (next < text.size() && text[next] == ' ') ++next;
        if (next >= text.size() || (text[next] != '.' && text[next] != ',')) break;
        ++next;
        while (next < text.size() && text[next] == ' ') ++next;
        i = next;
    }
    if (count == 0) return std::string();
    for (std::size_t k = count; k < 3; ++k) parts[k] = "0";
    return parts[0] + "." + parts[1] + "." + parts[2];
}

std::vector<const AddinField*> applyVersionFacts(
    const DllVersionFacts& facts, AddinProject& project,
    const std::function<bool(const AddinField&)>& keep) {
    // An untouched record is the measure of which fields still hold their starting values.
    const AddinProject starting;
    std::string version = threePartVersion(facts.productVersion);
    // An assembly without a version attribute says 0.0.0.0: no version at all.
    if (version == "0.0.0") version.clear();
    const struct {
        std::string AddinProject::*member;
        const std::string& value;
    } fills[] = {
        {&AddinProject::productVersion, version},
        {&AddinProject::productName, facts.productName},
        {&AddinProject::description, facts.fileDescription},
    };
    std::vector<const AddinField*> set;
    for (const auto& fill : fills) {
        // A fact the DLL does not give must not blank out a field.
        if (fill.value.empty()) continue;
        for (const AddinField& key : projectKeys()) {
            // Fields are matched by member pointer, so one without an entry in projectKeys() is
            // never filled.
            if (key.text != fill.member) continue;
            if (!sameValue(key, project, starting) || (keep && keep(key))) continue;
            project.*key.text = fill.value;
            set.push_back(&key);
        }
    }
    return set;
}

}  // namespace vantrel
