// An .addin file as Inventor reads it: the root Addin element, its Type, and
// the elements directly inside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loadcheck/VersionTags.h"

namespace vantrel {

// Something found wrong, or worth knowing: a code that stays the same for
// build servers (the JSON output, the README's table) and plain words.
struct Finding {
    std::string code;
    std::string words;
    std::string file;  // the file it concerns; empty for the .addin itself
};

struct AddinFile {
    std::string type;  // the root's Type attribute
    std::string classId, clientId, displayName, description, assembly;
    // Present only when the file has the element; trimmed text otherwise.
    std::optional<std::string> loadOnStartUp, loadAutomatically, loadBehavior, userUnloadable,
        hidden;
    // Inventor 2027's choice of load context: "0" the add-in's own, "1" Inventor's (the default).
    std::optional<std::string> useInventorAssemblyContext;
    std::vector<VersionTag> tags;  // in document order
};

struct AddinRead {
    // Nullopt when the file is no .addin at all (not XML, another root);
    // else what could be read, even where `problems` says it will not load.
    std::optional<AddinFile> file;
    std::vector<Finding> problems;  // the same for every release
    // Set when the file is not judged at all: another product's manifest
    // ("not-inventor"), or one too large to read ("too-large").
    std::optional<Finding> aside;
};

// The largest .addin read: far above any real one (a few hundred bytes),
// and below what the system's XML parser has been seen to fail on under
// Wine (a comment of half a megabyte).
inline constexpr std::size_t kMaxAddinBytes = 64 * 1024;

// Reads the bytes of an .addin file; never reads outside them.
AddinRead readAddinFile(std::string_view bytes);

// Whether a flag element's text says yes ("1", "true", any letter case).
bool flagSet(const std::optional<std::string>& value);

}  // namespace vantrel
