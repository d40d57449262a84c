#include "project/DllVersion.h"

namespace vantrel {

// The host build reads no Windows resources.
std::optional<DllVersionFacts> readDllVersionFacts(const std::string&) { return std::nullopt; }

}  // namespace vantrel
