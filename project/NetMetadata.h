// What a .NET assembly declares about itself in its ECMA-335 metadata: the
// add-in class (the type that implements Inventor.ApplicationAddInServer)
// with its [Guid] and [ProgId], and the framework it targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct NetAddinClass {
    std::string clsid;      // the [Guid] as the registry writes it: "{" upper case "}"
    std::string className;  // its [ProgId], else Namespace.TypeName
};

struct NetAssemblyFacts {
    // The first add-in class in TypeDef order that carries a [Guid].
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

}  // namespace vantrel
