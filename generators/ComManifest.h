// The application manifest that makes a registered native add-in
// registry-free: embedded in the DLL as resource 2, its `file` element's
// comClass lets Inventor create the class from the DLL with nothing in the
// registry. Either a manifest of its own, or the class added to the one the
// DLL already has at that id, the rest of it kept byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "seams/AnsiText.h"

namespace vantrel {

// The resource id Windows makes a DLL's activation context from.
inline constexpr unsigned kDllManifestId = 2;

// The class as the registry knows it, and the DLL it lives in. Texts in the
// program's code page.
struct ComClassFacts {
    std::string dllFileName;     // "Gadget.dll"
    std::string assemblyName;    // from the DLL's base name (comAssemblyName)
    std::string version;         // four numbers (manifestVersion)
    std::string clsid;           // "{...}"
    std::string progid;          // empty when the class has none
    std::string threadingModel;  // empty: Apartment
    std::string description;     // empty: none written
};

// An assembly name from a DLL's base name: letters, digits, '.', '-' and '_'
// kept, anything else (blanks among them) as '_'.
std::string comAssemblyName(const std::string& dllBaseName);

// A file version "a.b.c.d" of numbers up to 65535 as it is; anything else
// gives 1.0.0.0.
std::string manifestVersion(const std::string& fileVersion);

// The ThreadingModel value for the manifest: the registry's, Apartment when
// it has none.
std::string manifestThreadingModel(const std::string& registryValue);

// A whole manifest for a DLL that has none at id 2: UTF-8, CR LF line ends.
std::string comClassManifest(const ComClassFacts& facts, const AnsiToUtf8& toUtf8);

enum class ManifestMergeEnd {
    Merged,           // `manifest` holds the existing one with the class added
    AlreadyDeclared,  // it declares this class for the DLL already: nothing to add
    OtherClass,       // it declares another class for the DLL (otherClsid): refused
    NotReadable,      // not a well-formed manifest (or not one the edit can keep whole)
    NotAnAssembly,    // its root is not an <assembly> element
    TooLarge,         // larger than kMaxManifestBytes: not read at all
};

struct ManifestMerge {
    ManifestMergeEnd end = ManifestMergeEnd::NotReadable;
    std::string manifest;    // Merged only
    std::string otherClsid;  // OtherClass only
};

// Adds the class to an existing manifest in its own encoding (UTF-8 or
// UTF-16): into the root's `file` element that names the DLL, or a new one
// before the root's end tag, and an assemblyIdentity first in the root when
// it has none. Nothing else changes. Merged only when the result is
// well-formed and declares exactly this class for the DLL.
ManifestMerge mergeComClass(std::string_view existing, const ComClassFacts& facts,
                            const AnsiToUtf8& toUtf8);

}  // namespace vantrel
