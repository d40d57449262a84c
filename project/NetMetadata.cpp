#include "project/NetMetadata.h"

namespace vantrel {

// Not read yet: every assembly declares nothing.
std::optional<NetAssemblyFacts> readNetMetadata(std::string_view) { return std::nullopt; }

}  // namespace vantrel
