// GUIDs as text: read in the forms people and tools write them, written the
// one way the registry does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

enum class GuidForms {
    Registry,  // 8-4-4-4-12 hex digits, with or without braces
    DotNet,    // also in parentheses, or 32 digits without hyphens, as .NET's Guid reads
};

// "{" upper case with hyphens "}" for a GUID in one of the forms, blanks and
// line ends around it ignored; nullopt for anything else.
std::optional<std::string> registryGuid(std::string_view text,
                                        GuidForms forms = GuidForms::Registry);

// Exactly "{" 8-4-4-4-12 hex digits "}", either letter case, nothing around it.
bool isBracedGuid(std::string_view text);

}  // namespace vantrel
