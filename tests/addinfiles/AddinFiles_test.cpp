// The files an add-in ships, worked out from real native and .NET add-in
// folders (mingw-w64 and mcs), with files taken away, added and excluded.
#include "addinfiles/AddinFiles.h"

#include <gtest/gtest.h>

#include "tests/addinfiles/AddinFilesKit.h"

namespace vantrel {
namespace {

using test::kGizmoFolder;

std::vector<std::string> shippedNames(const AddinFileList& list) {
    std::vector<std::string> names;
    for (const ShippedFile& f : list.shipped) names.push_back(f.relative);
    return names;
}

std::vector<std::string> sentences(const AddinFileList& list) {
    std::vector<std::string> out;
    for (const ShippedFile& f : list.shipped) out.push_back(shippedSentence(f));
    for (const LeftOutFile& f : list.leftOut) out.push_back(leftOutSentence(f));
    for (const MissingFile& f : list.missing) out.push_back(missingSentence(f));
    for (const std::string& n : list.notices) out.push_back(n);
    return out;
}

bool says(const AddinFileList& list, const std::string& sentence) {
    for (const std::string& s : sentences(list))
        if (s == sentence) return true;
    return false;
}

std::string allSaid(const AddinFileList& list) {
    std::string out;
    for (const std::string& s : sentences(list)) out += s + "\n";
    return out;
}

TEST(AddinFilesTest, NativeAddinShipsItsImportsFollowedThroughTheFolder) {
    test::MemoryFiles files = test::nativeFolder();
    files.files[std::string(kGizmoFolder) + "notes.txt"] = "not needed";
    // The helper's own helper delay-loads one more.
    files.files[std::string(kGizmoFolder) + "FilesDeep.dll"] = test::imageDelayLoading("FilesLate.dll");
    files.files[std::string(kGizmoFolder) + "FilesLate.dll"] = test::imageDelayLoading("kernel32.dll");
    const AddinFileList list = addinFiles(files, std::string(kGizmoFolder) + "FilesNative.dll", {});
    EXPECT_EQ(shippedNames(list), (std::vector<std::string>{"FilesNative.dll", "FilesHelper.dll",
                                                            "FilesDeep.dll", "FilesLate.dll"}))
        << allSaid(list);
    EXPECT_TRUE(says(list, "FilesHelper.dll: imported by FilesNative.dll.")) << allSaid(list);
    EXPECT_TRUE(says(list, "FilesLate.dll: delay-loaded by FilesDeep.dll."));
    EXPECT_TRUE(says(list, "FilesDeep.dll: imported by FilesHelper.dll."));
    EXPECT_TRUE(says(list, "KERNEL32.dll (needed by FilesNative.dll) is part of Windows."));
    EXPECT_TRUE(list.missing.empty()) << allSaid(list);
    EXPECT_TRUE(list.notices.empty()) << allSaid(list);
    std::uint64_t total = 0;
    for (const auto& [path, data] : files.files)
        if (path.find("notes") == std::string::npos) total += data.size();
    EXPECT_EQ(list.totalSize, total);
    EXPECT_EQ(list.shipped[1].path, std::string(kGizmoFolder) + "FilesHelper.dll");
}

TEST(AddinFilesTest, AnImportNothingProvidesIsMissingUnlessTheTargetHasIt) {
    test::MemoryFiles files = test::nativeFolder();
    files.files.erase(std::string(kGizmoFolder) + "FilesDeep.dll");
    const std::string dll = std::string(kGizmoFolder) + "FilesNative.dll";
    const AddinFileList list = addinFiles(files, dll, {});
    ASSERT_EQ(list.missing.size(), 1u) << allSaid(list);
    EXPECT_EQ(missingSentence(list.missing[0]),
              "FilesDeep.dll, referenced by FilesHelper.dll, is not beside it.");

    FileListOptions options;
    options.onTarget = {"filesdeep"};
    const AddinFileList excused = addinFiles(files, dll, options);
    EXPECT_TRUE(excused.missing.empty());
    EXPECT_TRUE(says(excused,
                     "FilesDeep.dll (needed by FilesHelper.dll) is on the target machine, as the "
                     "project says."));

    // A DLL in the system folder of this machine is the system's.
    options.onTarget.clear();
    options.systemFolder = "C:\\Windows\\System32";
    files.files["C:\\Windows\\System32\\FilesDeep.dll"] = "x";
    EXPECT_TRUE(addinFiles(files, dll, options).missing.empty());
}

TEST(AddinFilesTest, NetAddinShipsItsLibrariesAndSatelliteButNotInventorsInterop) {
    test::MemoryFiles files = test::netFolder();
    files.files[std::string(kGizmoFolder) + "Gizmo.dll.config"] = "<configuration/>";
    const AddinFileList list = addinFiles(files, std::string(kGizmoFolder) + "Gizmo.dll", {});
    EXPECT_EQ(shippedNames(list),
              (std::vector<std::string>{"Gizmo.dll", "Gizmo.Core.dll", "de\\Gizmo.resources.dll",
                                        "Gizmo.dll.config", "Newtonsoft.Json.dll"}))
        << allSaid(list);
    EXPECT_TRUE(says(list, "Gizmo.Core.dll: Gizmo.Core 2.1.0.0, referenced by Gizmo.dll."));
    EXPECT_TRUE(says(list, "de\\Gizmo.resources.dll: the de resources of Gizmo.dll."));
    EXPECT_TRUE(says(list, "Gizmo.dll.config: the settings of Gizmo.dll."));
    EXPECT_TRUE(says(list,
                     "Newtonsoft.Json.dll: Newtonsoft.Json 13.0.0.0, referenced by Gizmo.Core.dll."));
    EXPECT_TRUE(says(list, "Autodesk.Inventor.Interop (needed by Gizmo.dll) is Inventor's own."));
    EXPECT_TRUE(says(list, "System.Xml (needed by Gizmo.dll) is part of .NET."));
    EXPECT_TRUE(says(list, "mscorlib (needed by Gizmo.dll) is part of .NET."));
    EXPECT_TRUE(list.missing.empty()) << allSaid(list);
}

TEST(AddinFilesTest, AMissingPackageIsNamedWithItsVersionAndWhoNeedsIt) {
    test::MemoryFiles files = test::netFolder();
    files.files.erase(std::string(kGizmoFolder) + "Newtonsoft.Json.dll");
    const AddinFileList list = addinFiles(files, std::string(kGizmoFolder) + "Gizmo.dll", {});
    ASSERT_EQ(list.missing.size(), 1u) << allSaid(list);
    EXPECT_EQ(missingSentence(list.missing[0]),
              "Newtonsoft.Json 13.0.0.0, referenced by Gizmo.Core.dll, is not beside it.");
}

TEST(AddinFilesTest, InventorsAssembliesComeFromItsBinFolderWhenThereIsOne) {
    test::MemoryFiles files = test::netFolder();
    files.files["C:\\Inventor\\Bin\\Gizmo.Core.dll"] = "Inventor's own copy";
    FileListOptions options;
    options.inventorBin = "C:\\Inventor\\Bin";
    const AddinFileList list = addinFiles(files, std::string(kGizmoFolder) + "Gizmo.dll", options);
    EXPECT_TRUE(says(list, "Gizmo.Core (needed by Gizmo.dll) is Inventor's own.")) << allSaid(list);
    // The interop beside the DLL, which this Bin folder lacks, ships then.
    EXPECT_TRUE(says(list, "Autodesk.Inventor.Interop.dll: Autodesk.Inventor.Interop 0.0.0.0, "
                           "referenced by Gizmo.dll."))
        << allSaid(list);
}

TEST(AddinFilesTest, IncludeAddsExcludeRemovesAndNeitherLeavesTheFolder) {
    test::MemoryFiles files = test::netFolder();
    const std::string folder = kGizmoFolder;
    files.files[folder + "Resources\\icon16.png"] = "png";
    files.files[folder + "Resources\\Large\\icon32.png"] = "png";
    files.files[folder + "help.chm"] = "chm";
    files.files[folder + "Gizmo.pdb"] = "pdb";
    files.files["C:\\Addins\\secret.txt"] = "outside";
    FileListOptions options;
    options.include = splitList("Resources\\**\\*.PNG; *.chm ;..\\secret.txt;C:\\x;*.none");
    options.exclude = splitList("de\\*;Gizmo.dll");
    const AddinFileList list = addinFiles(files, folder + "Gizmo.dll", options);
    const std::vector<std::string> names = shippedNames(list);
    const auto ships = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    EXPECT_TRUE(ships("Resources\\icon16.png")) << allSaid(list);
    EXPECT_TRUE(ships("Resources\\Large\\icon32.png"));
    EXPECT_TRUE(ships("help.chm"));
    EXPECT_TRUE(ships("Gizmo.dll"));
    EXPECT_FALSE(ships("Gizmo.pdb"));
    EXPECT_FALSE(ships("de\\Gizmo.resources.dll"));
    EXPECT_TRUE(says(list, "Resources\\icon16.png: included by the pattern Resources\\**\\*.PNG."));
    EXPECT_TRUE(says(list, "de\\Gizmo.resources.dll is left out by the pattern de\\*."));
    EXPECT_TRUE(says(list, "The pattern ..\\secret.txt leaves the add-in's folder: it is ignored."));
    EXPECT_TRUE(says(list, "The pattern C:\\x leaves the add-in's folder: it is ignored."));
    EXPECT_TRUE(says(list, "The pattern *.none matches no file."));
    EXPECT_TRUE(says(list, "The pattern Gizmo.dll matches the add-in DLL itself, which always ships."));
    for (const ShippedFile& f : list.shipped) EXPECT_EQ(f.path.rfind(folder, 0), 0u) << f.path;
}

// The deps file a .NET 8 build writes beside the add-in, with a package, a
// native runtime asset for win-x64 and a resource.
constexpr const char* kGizmoDeps = R"({
  "runtimeTarget": {"name": ".NETCoreApp,Version=v8.0"},
  "targets": {".NETCoreApp,Version=v8.0": {
    "Gizmo/1.0.0": {"runtime": {"Gizmo.dll": {}}, "resources": {"de/Gizmo.resources.dll": {"locale": "de"}}},
    "Newtonsoft.Json/13.0.3": {"runtime": {"lib/net6.0/Newtonsoft.Json.dll": {"assemblyVersion": "13.0.0.0"}}},
    "SQLitePCLRaw.lib.e_sqlite3/2.1.6": {"runtimeTargets": {
      "runtimes/win-x64/native/e_sqlite3.dll": {"rid": "win-x64", "assetType": "native"},
      "runtimes/win-arm64/native/e_sqlite3.dll": {"rid": "win-arm64", "assetType": "native"}}},
    "Lost/1.0.0": {"runtime": {"lib/net8.0/Lost.dll": {}}},
    "Bad/1.0.0": {"runtime": {"../../Windows/evil.dll": {}}}
  }}
})";

TEST(AddinFilesTest, DepsFileAssetsAndRuntimeConfigShipBesideANet8Addin) {
    test::MemoryFiles files = test::netFolder();
    const std::string folder = kGizmoFolder;
    files.files[folder + "Gizmo.deps.json"] = kGizmoDeps;
    files.files[folder + "Gizmo.runtimeconfig.json"] =
        R"({"runtimeOptions": {"tfm": "net8.0", "framework": {"name": "Microsoft.NETCore.App", "version": "8.0.0"}}})";
    files.files[folder + "runtimes\\win-x64\\native\\e_sqlite3.dll"] = "native";
    files.files[folder + "runtimes\\win-arm64\\native\\e_sqlite3.dll"] = "arm";
    const AddinFileList list = addinFiles(files, folder + "Gizmo.dll", {});
    EXPECT_TRUE(says(list, "Gizmo.deps.json: the .NET dependencies of Gizmo.dll.")) << allSaid(list);
    EXPECT_TRUE(says(list, "Gizmo.runtimeconfig.json: the .NET runtime settings of Gizmo.dll."));
    EXPECT_TRUE(says(list, "runtimes\\win-x64\\native\\e_sqlite3.dll: "
                           "SQLitePCLRaw.lib.e_sqlite3/2.1.6, named by Gizmo.deps.json."));
    EXPECT_TRUE(says(list, "Newtonsoft.Json.dll: Newtonsoft.Json/13.0.3, named by Gizmo.deps.json."));
    EXPECT_TRUE(says(list, "lib/net8.0/Lost.dll, referenced by Gizmo.deps.json, is not beside it."));
    EXPECT_TRUE(says(list, "Gizmo.deps.json names ../../Windows/evil.dll, which lies outside the "
                           "add-in's folder: it is not shipped."));
    for (const ShippedFile& f : list.shipped) EXPECT_EQ(f.relative.find("arm64"), std::string::npos);
}

TEST(AddinFilesTest, DamagedAndHostileFilesAreNamedNeverFollowed) {
    test::MemoryFiles files = test::netFolder();
    const std::string folder = kGizmoFolder;
    files.files[folder + "Gizmo.deps.json"] = "{\"targets\": ";
    std::string core = files.files[folder + "Gizmo.Core.dll"];
    files.files[folder + "Gizmo.Core.dll"] = core.substr(0, 300);
    const AddinFileList list = addinFiles(files, folder + "Gizmo.dll", {});
    bool namedDeps = false;
    for (const std::string& n : list.notices) namedDeps = namedDeps || n.rfind("Gizmo.deps.json cannot be read: it is not valid JSON", 0) == 0;
    EXPECT_TRUE(namedDeps) << allSaid(list);
    // A cut assembly ships (it is referenced) but names nothing further.
    EXPECT_TRUE(list.missing.empty()) << allSaid(list);

    // An add-in that is not there at all: itself, and nothing else.
    const AddinFileList none = addinFiles(files, folder + "Nothing.dll", {});
    EXPECT_EQ(none.shipped.size(), 1u);
    EXPECT_EQ(none.notices.size(), 1u) << allSaid(none);
}

}  // namespace
}  // namespace vantrel
