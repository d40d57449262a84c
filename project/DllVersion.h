// The facts a DLL tells about itself in its version resource (native DLLs
// from their .rc, .NET assemblies from their assembly attributes): where an
// add-in has no project file, they fill the fields still at their starting values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/AddinProject.h"
#include "project/ProjectFile.h"

namespace vantrel {

struct DllVersionFacts {
    std::string productVersion;   // ProductVersion, as written
    std::string productName;      // ProductName
    std::string fileDescription;  // FileDescription
};

// The DLL's version strings, read by the platform; nothing when the file has
// no version resource or cannot be read.
std::optional<DllVersionFacts> readDllVersionFacts(const std::string& dllPath);

// "2.1.0.0", "2, 1" or "2.1-beta+5" as "2.1.0": the first three numbers, a
// missing one as 0; empty when the text does not start with a number.
std::string threePartVersion(const std::string& productVersion);

// Puts the facts into the fields that still hold the record's starting
// values (the product version unless it is 0.0.0, the product name and the description),
// except for the keys `keep` names. Returns the keys it set.
std::vector<const AddinField*> applyVersionFacts(
    const DllVersionFacts& facts, AddinProject& project,
    const std::function<bool(const AddinField&)>& keep = nullptr);

}  // namespace vantrel
