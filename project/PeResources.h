// Resources embedded in a PE image: the application manifests (RT_MANIFEST)
// that declare a registry-free COM class.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The bytes of every RT_MANIFEST resource (type 24, any id and language) in a PE image,
// in resource-directory order; empty when there are none or the directory is damaged.
std::vector<std::string> embeddedManifests(std::string_view image);

}  // namespace vantrel
