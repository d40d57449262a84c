// The readers of what a DLL needs: its import and delay-import tables, its
// AssemblyRef rows and a .NET build's JSON files, from real DLLs (mingw-w64
// and mcs) and from damaged or hostile bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "addinfiles/DotNetJson.h"
#include "addinfiles/PeImports.h"
#include "dllreader/NetMetadata.h"
#include "tests/addinfiles/AddinFilesKit.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::put;

std::string built(const std::string& relative) {
    return test::readFile(test::binaryPath("tests/addinfiles/" + relative));
}

TEST(PeImportsTest, ReadsTheImportTableOfARealDll) {
    const PeImports imports = readPeImports(built("native/FilesNative.dll"));
    ASSERT_TRUE(imports.valid);
    EXPECT_EQ(imports.damage, "");
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    };
    EXPECT_TRUE(has(imports.imported, "FilesHelper.dll"));
    EXPECT_TRUE(has(imports.imported, "KERNEL32.dll"));
    EXPECT_TRUE(imports.delayed.empty());
}

using test::descriptor;
using test::imageWithImports;

TEST(PeImportsTest, HostileTablesAreDamageNeverACrash) {
    struct Case {
        const char* what;
        std::string section;
        std::uint32_t tableRva;
        std::vector<std::string> imported;
        const char* damage;
    };
    const std::string name = "helper.dll" + std::string(1, '\0');
    // The name, then descriptors up to the section's end and no zero one.
    std::string endless = name + std::string(20 - name.size(), '\0');
    for (int i = 0; i < 3; ++i) endless += descriptor(0x1000);
    const std::string longName(300, 'a');
    const Case cases[] = {
        {"a sound table", descriptor(0x1028) + std::string(20, '\0') + name, 0x1000,
         {"helper.dll"}, ""},
        {"a table outside every section", descriptor(0x1028), 0x9000, {},
         "its import table is not in the file"},
        {"no descriptor of zeros", endless, 0x1014, {"helper.dll"},
         "its import table runs past its section"},
        {"a name outside the file", descriptor(0x7000) + std::string(20, '\0'), 0x1000, {},
         "its import table names a DLL that cannot be read"},
        {"a name without its end", descriptor(0x1028) + std::string(20, '\0') + longName,
         0x1000, {}, "its import table names a DLL that cannot be read"},
        {"a name with a control character",
         descriptor(0x1028) + std::string(20, '\0') + "a\nb.dll" + std::string(1, '\0'), 0x1000,
         {}, "its import table names a DLL that cannot be read"},
        {"the same DLL twice in other letter case",
         descriptor(0x103C) + descriptor(0x1048) + std::string(20, '\0') + "helper.dll" +
             std::string(2, '\0') + "HELPER.DLL" + std::string(2, '\0'),
         0x1000, {"helper.dll"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PeImports imports = readPeImports(imageWithImports(c.section, c.tableRva));
        EXPECT_TRUE(imports.valid);
        EXPECT_EQ(imports.imported, c.imported);
        EXPECT_EQ(imports.damage, c.damage);
    }
    EXPECT_FALSE(readPeImports("MZ not a PE").valid);
    EXPECT_FALSE(readPeImports("").valid);
}

TEST(PeImportsTest, DelayImportsOfOldLinkersWithAddressesAreSkipped) {
    std::string rvaBased(32, '\0'), addressBased(32, '\0');
    put(rvaBased, 0, 1);
    put(rvaBased, 4, 0x1060);
    put(addressBased, 4, 0x1060);
    const std::string section =
        rvaBased + std::string(32, '\0') + std::string(32, '\0') + "late.dll" + std::string(1, '\0');
    EXPECT_EQ(readPeImports(imageWithImports(section, 0x1000, 13)).delayed,
              std::vector<std::string>{"late.dll"});
    const std::string old =
        addressBased + std::string(32, '\0') + std::string(32, '\0') + "late.dll" + std::string(1, '\0');
    EXPECT_TRUE(readPeImports(imageWithImports(old, 0x1000, 13)).delayed.empty());
}

TEST(AssemblyReferencesTest, ReadsNameVersionCultureAndTokenOfEachReference) {
    const auto refs = readAssemblyReferences(built("net/Gizmo.dll"));
    ASSERT_TRUE(refs);
    EXPECT_EQ(refs->name, "Gizmo");
    std::map<std::string, AssemblyReference> byName;
    for (const AssemblyReference& r : refs->references) byName[r.name] = r;
    ASSERT_TRUE(byName.count("Gizmo.Core"));
    EXPECT_EQ(byName["Gizmo.Core"].version, "2.1.0.0");
    EXPECT_EQ(byName["Gizmo.Core"].publicKeyToken, "");
    EXPECT_EQ(byName["Gizmo.Core"].culture, "");
    ASSERT_TRUE(byName.count("mscorlib"));
    EXPECT_EQ(byName["mscorlib"].publicKeyToken, "b77a5c561934e089");
    EXPECT_TRUE(byName.count("Autodesk.Inventor.Interop"));
    EXPECT_TRUE(byName.count("System.Xml"));

    const auto core = readAssemblyReferences(built("net/Gizmo.Core.dll"));
    ASSERT_TRUE(core);
    bool newtonsoft = false;
    for (const AssemblyReference& r : core->references)
        newtonsoft = newtonsoft || (r.name == "Newtonsoft.Json" && r.version == "13.0.0.0");
    EXPECT_TRUE(newtonsoft);

    EXPECT_FALSE(readAssemblyReferences(built("native/FilesNative.dll")));
    EXPECT_FALSE(readAssemblyReferences("MZ"));
}

TEST(AssemblyReferencesTest, EveryCutOfAnAssemblyReadsWithoutCrashing) {
    const std::string whole = built("net/Gizmo.dll");
    for (std::size_t size = 0; size < whole.size(); size += 97)
        readAssemblyReferences(std::string_view(whole).substr(0, size));
}

// A deps file in the shape `dotnet build` writes for a .NET 8 class library
// with a NuGet package, a native package and a project reference.
constexpr const char* kDepsJson = R"({
  "runtimeTarget": {"name": ".NETCoreApp,Version=v8.0", "signature": ""},
  "compilationOptions": {},
  "targets": {
    ".NETCoreApp,Version=v8.0": {
      "Gizmo/1.0.0": {
        "dependencies": {"Newtonsoft.Json": "13.0.3", "SQLitePCLRaw.lib.e_sqlite3": "2.1.6"},
        "runtime": {"Gizmo.dll": {}},
        "resources": {"de/Gizmo.resources.dll": {"locale": "de"}}
      },
      "Newtonsoft.Json/13.0.3": {
        "runtime": {"lib/net6.0/Newtonsoft.Json.dll": {"assemblyVersion": "13.0.0.0", "fileVersion": "13.0.3.27908"}}
      },
      "SQLitePCLRaw.lib.e_sqlite3/2.1.6": {
        "runtimeTargets": {
          "runtimes/linux-x64/native/libe_sqlite3.so": {"rid": "linux-x64", "assetType": "native"},
          "runtimes/win-arm64/native/e_sqlite3.dll": {"rid": "win-arm64", "assetType": "native"},
          "runtimes/win-x64/native/e_sqlite3.dll": {"rid": "win-x64", "assetType": "native", "fileVersion": "0.0.0.0"},
          "runtimes/win/lib/net8.0/System.Sketchy.dll": {"rid": "win", "assetType": "runtime"}
        }
      },
      "Analyzers/1.0.0": {"compileOnly": true, "runtime": {"lib/Analyzers.dll": {}}},
      "Gizmo.Core/1.0.0": {"runtime": {"Gizmo.Core.dll": {}}}
    },
    ".NETCoreApp,Version=v8.0/win-x64": {
      "Other/1.0.0": {"runtime": {"Other.dll": {}}}
    }
  },
  "libraries": {}
})";

TEST(DepsFileTest, ReadsTheAssetsOfTheRuntimeTargetForWindowsX64) {
    const DepsFile deps = readDepsFile(kDepsJson);
    ASSERT_TRUE(deps.ok) << deps.problem;
    EXPECT_EQ(deps.target, ".NETCoreApp,Version=v8.0");
    std::vector<std::string> paths;
    for (const DepsAsset& a : deps.assets) paths.push_back(a.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Gizmo.Core.dll", "Gizmo.dll",
                                               "de/Gizmo.resources.dll",
                                               "lib/net6.0/Newtonsoft.Json.dll",
                                               "runtimes/win/lib/net8.0/System.Sketchy.dll",
                                               "runtimes/win-x64/native/e_sqlite3.dll"}));
    for (const DepsAsset& a : deps.assets) {
        if (a.path == "de/Gizmo.resources.dll") {
            EXPECT_EQ(a.kind, DepsAssetKind::Resources);
            EXPECT_EQ(a.culture, "de");
        }
        if (a.path == "runtimes/win-x64/native/e_sqlite3.dll") {
            EXPECT_EQ(a.kind, DepsAssetKind::Native);
            EXPECT_EQ(a.rid, "win-x64");
        }
        if (a.path == "lib/net6.0/Newtonsoft.Json.dll") {
            EXPECT_EQ(a.assemblyVersion, "13.0.0.0");
        }
    }
}

TEST(DepsFileTest, HostileFilesGiveAProblemInWords) {
    struct Case {
        std::string text;
        const char* problem;  // empty: read, with no asset
    };
    const Case cases[] = {
        {"", "it is not valid JSON"},
        {"{\"targets\": {", "it is not valid JSON"},
        {"[1, 2]", kProblemNoTargets},
        {"{\"targets\": 3}", kProblemNoTargets},
        {std::string(5000, '[') + std::string(5000, ']'), kProblemJsonDepth},
        {"{\"targets\": {\"t\": {\"L/1\": {\"runtime\": [1, 2]}}}}", ""},
        {"{\"targets\": {\"t\": {\"L/1\": {\"runtime\": {\"a.dll\": 5}}}}}", ""},
        {"{\"targets\": {\"t\": \"x\"}}", ""},
        {"{\"targets\": {\"t\": {\"L\": {\"runtime\": {\"\xff.dll\": {}}}}}}", "it is not valid JSON"},
        {"\xEF\xBB\xBF{\"targets\": {}}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const DepsFile deps = readDepsFile(c.text);
        if (*c.problem) {
            EXPECT_FALSE(deps.ok);
            EXPECT_NE(deps.problem.find(c.problem), std::string::npos) << deps.problem;
        } else {
            EXPECT_TRUE(deps.ok) << deps.problem;
        }
    }
    // The runtime target is "a.dll" with facts that are no object: read, without facts.
    EXPECT_EQ(readDepsFile(cases[6].text).assets.size(), 1u);
}

TEST(DepsFileTest, AssetPathsThatLeaveTheFolderAreRefused) {
    const DepsFile deps = readDepsFile(R"({"targets": {"t": {"L/1": {"runtime": {
        "../evil.dll": {}, "C:/Windows/x.dll": {}, "/etc/x.dll": {}, "a//b.dll": {},
        "lib\\..\\..\\x.dll": {}, "good/ok.dll": {}}}}}})");
    ASSERT_TRUE(deps.ok);
    ASSERT_EQ(deps.assets.size(), 1u);
    EXPECT_EQ(deps.assets[0].path, "good/ok.dll");
    EXPECT_EQ(deps.refused.size(), 5u);
}

TEST(RuntimeConfigTest, ReadsTheFrameworksAndRefusesWhatIsNone) {
    const RuntimeConfig rc = readRuntimeConfig(R"({
      "runtimeOptions": {
        "tfm": "net8.0",
        "frameworks": [
          {"name": "Microsoft.NETCore.App", "version": "8.0.0"},
          {"name": "Microsoft.WindowsDesktop.App", "version": "8.0.0"}
        ]
      }
    })");
    ASSERT_TRUE(rc.ok);
    EXPECT_EQ(rc.tfm, "net8.0");
    ASSERT_EQ(rc.frameworks.size(), 2u);
    EXPECT_EQ(rc.frameworks[1].name, "Microsoft.WindowsDesktop.App");
    const RuntimeConfig one =
        readRuntimeConfig(R"({"runtimeOptions": {"framework": {"name": "Microsoft.NETCore.App", "version": "8.0.0"}}})");
    ASSERT_EQ(one.frameworks.size(), 1u);
    EXPECT_FALSE(readRuntimeConfig("{}").ok);
    EXPECT_EQ(readRuntimeConfig("{}").problem, kProblemNoRuntimeOptions);
    EXPECT_FALSE(readRuntimeConfig("{\"runtimeOptions\": ").ok);
}

}  // namespace
}  // namespace vantrel
