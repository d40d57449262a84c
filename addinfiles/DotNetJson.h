// The two JSON files that a .NET (Core) assembly's build writes beside it:
// <name>.deps.json, which names the files the assembly needs at run time,
// and <name>.runtimeconfig.json, which names the runtime it runs on. Read
// from their bytes; nothing in them is trusted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class DepsAssetKind { Runtime, Native, Resources };

// One file the deps file's target names for a library.
struct DepsAsset {
    std::string library;  // "Newtonsoft.Json/13.0.3"
    std::string path;     // as written, with forward slashes: "lib/net6.0/Newtonsoft.Json.dll"
    DepsAssetKind kind = DepsAssetKind::Runtime;
    std::string culture;          // a resource's
    std::string rid;              // a runtime target's ("win-x64"); empty for the plain assets
    std::string assemblyVersion;  // when the file says it
};

struct DepsFile {
    bool ok = false;
    std::string problem;  // when not ok: what is wrong, in words
    std::string target;   // the target read: ".NETCoreApp,Version=v8.0"
    std::vector<DepsAsset> assets;
    // Asset paths refused because they would leave the assembly's folder.
    std::vector<std::string> refused;
};

// The runtime identifiers that serve a 64-bit Windows process, best first:
// of each library's runtime targets only the first of these that it has counts.
inline constexpr const char* kWindowsRids[] = {"win-x64", "win", "any"};

// The assets of the target runtimeTarget names (else the first target):
// runtime, native and resource files of every library that is not compile-only,
// and for each library's runtime targets those of the best rid above.
DepsFile readDepsFile(std::string_view text);

struct RuntimeFramework {
    std::string name;  // "Microsoft.WindowsDesktop.App"
    std::string version;
};

struct RuntimeConfig {
    bool ok = false;
    std::string problem;
    std::string tfm;  // "net8.0"
    std::vector<RuntimeFramework> frameworks;
};

RuntimeConfig readRuntimeConfig(std::string_view text);

// Deeper nesting than any build writes is refused before it is parsed.
inline constexpr std::size_t kMaxJsonDepth = 32;
inline constexpr const char* kProblemJsonSyntax = "it is not valid JSON ({detail})";
inline constexpr const char* kProblemJsonDepth = "it is nested more deeply than such a file is";
inline constexpr const char* kProblemNoTargets = "it has no \"targets\" object";
inline constexpr const char* kProblemNoRuntimeOptions = "it has no \"runtimeOptions\" object";

}  // namespace vantrel
