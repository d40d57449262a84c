// The add-in class a DLL declares itself, so that Inventor loads it without
// registration: a .NET assembly's [Guid] class that implements
// Inventor.ApplicationAddInServer, or the COM class of an application
// manifest embedded in the DLL (RT_MANIFEST).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

enum class DeclarationSource { None, NetMetadata, EmbeddedManifest };

struct AddinDeclaration {
    std::string className;  // the ProgID, else the class's name
    std::string clsid;      // "{" upper case "}", as the registry writes it
    DeclarationSource source = DeclarationSource::None;
    // A .NET (Core) assembly: RegAsm cannot register it, and only Inventor
    // 2025 (version 29) and later load it.
    bool netCore = false;

    bool found() const { return source != DeclarationSource::None; }
};

struct ManifestClass {
    std::string className;
    std::string clsid;
};

// Real manifests are a few kilobytes; larger ones are not given to the XML
// parser at all (Wine's XmlLite dies on a comment of half a megabyte).
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// The class an application manifest declares for the DLL named dllFileName:
// the first comClass or clrClass with a valid clsid inside a `file` element
// whose name is that file name (letter case ignored). Its name is its progid,
// else its name attribute, else the CLSID itself. Malformed XML, and a
// manifest larger than kMaxManifestBytes, declare nothing.
std::optional<ManifestClass> manifestClass(std::string_view manifest, std::string_view dllFileName);

// The declaration of a PE image whose file name is dllFileName: the .NET
// metadata's add-in class first, else the first embedded manifest that names
// a class. A damaged image declares nothing.
AddinDeclaration readDeclaration(std::string_view image, std::string_view dllFileName);

// Two CLSIDs as the same class: letter case does not count.
bool sameClsid(std::string_view a, std::string_view b);

}  // namespace vantrel
