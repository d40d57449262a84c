// GUIDs that follow from names (RFC 4122 version 5, SHA-1): the same add-in
// and version always give the same ProductCode and the same files the same
// component codes, with nothing to store but the UpgradeCode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

using Sha1Digest = std::array<std::uint8_t, 20>;
Sha1Digest sha1(std::string_view bytes);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, from the namespace
// GUID (with or without braces, any letter case) and the name; nullopt when
// the namespace is no GUID.
std::optional<std::string> nameGuid(std::string_view namespaceGuid, std::string_view name);

// The sixteen bytes of a GUID in the order RFC 4122 writes them; nullopt for
// anything but a GUID with or without braces.
std::optional<std::array<std::uint8_t, 16>> guidBytes(std::string_view guid);

}  // namespace vantrel
