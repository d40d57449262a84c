// What a .NET assembly declares about itself in its ECMA-335 metadata: the
// add-in class (the class Inventor creates through Inventor.ApplicationAddInServer)
// with its [Guid] and [ProgId], and the framework it targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct NetAddinClass {
    std::string clsid;      // the [Guid] as the registry writes it: "{" upper case "}"
    std::string className;  // its [ProgId], else Namespace.TypeName
};

struct NetAssemblyFacts {
    // The first class in TypeDef order that Inventor could create as the
    // add-in: it implements Inventor.ApplicationAddInServer itself or through
    // a base class of the same assembly, is public (nested ones inside public
    // types), neither abstract nor an interface, not [ComVisible(false)], and
    // carries a [Guid].
    std::optional<NetAddinClass> addinClass;
    // TargetFrameworkAttribute's string, e.g. ".NETCoreApp,Version=v8.0"; empty without one.
    std::string targetFramework;
    // Targets .NET (Core): a .NETCoreApp framework, or no attribute and a
    // reference to System.Runtime but none to mscorlib.
    bool netCore = false;
};

// The facts of a PE image's metadata; nullopt when the image has no CLR
// header or its metadata cannot be read. Never reads outside `image`.
std::optional<NetAssemblyFacts> readNetMetadata(std::string_view image);

// Where a metadata table's rows lie in the image (ECMA-335 table number, e.g.
// 0x0C for CustomAttribute); nullopt when the metadata cannot be read. For
// tests that damage particular rows.
struct MetadataTableSpan {
    std::size_t offset = 0;  // file offset of the first row
    std::uint32_t rowSize = 0;
    std::uint32_t rows = 0;
};
std::optional<MetadataTableSpan> metadataTableSpan(std::string_view image, unsigned table);

}  // namespace vantrel

namespace vantrel {

// One row of an assembly's AssemblyRef table: an assembly it needs at run
// time. The strings are the file's bytes as they stand (UTF-8 in a sound
// file); nothing in them is trusted.
struct AssemblyReference {
    std::string name;
    std::string version;         // "13.0.0.0"
    std::string culture;         // empty for the neutral culture
    std::string publicKeyToken;  // 16 lower-case hex digits; empty without one
};

// The assembly's own name and its references; nullopt when the image has no
// metadata that can be read. A row that cannot be read is left out.
struct AssemblyReferences {
    std::string name;  // the Assembly row's name; empty without one
    std::vector<AssemblyReference> references;
};
std::optional<AssemblyReferences> readAssemblyReferences(std::string_view image);

}  // namespace vantrel
