// Resources embedded in a PE image: the application manifests (RT_MANIFEST)
// that declare a registry-free COM class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The bytes of every RT_MANIFEST resource (type 24, any id and language) in a PE image,
// in resource-directory order; empty when there are none or the directory is damaged.
std::vector<std::string> embeddedManifests(std::string_view image);

// Those of one id (2 is the one a DLL's activation context is made from),
// one per language, and those languages in `languages` when given; empty
// for id 0.
std::vector<std::string> embeddedManifestsWithId(std::string_view image, std::uint32_t id,
                                                 std::vector<std::uint32_t>* languages = nullptr);

// Whether the image carries an Authenticode signature (a certificate table),
// which any change of its bytes voids.
bool hasSecurityDirectory(std::string_view image);

}  // namespace vantrel
