#include "project/PeResources.h"

namespace vantrel {

// Not read yet: no image carries a manifest.
std::vector<std::string> embeddedManifests(std::string_view) { return {}; }

}  // namespace vantrel
