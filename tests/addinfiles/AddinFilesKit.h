// The fixture add-in folders, put into a file system in memory under a
// Windows path, so that a test can take a file away or add one.
#pragma once

#include <string>
#include <vector>

#include "tests/support/MemoryFiles.h"
#include "tests/support/PeImages.h"
#include "tests/support/TestPaths.h"

namespace vantrel::test {

inline constexpr const char* kGizmoFolder = "C:\\Addins\\Gizmo\\";

// Each relative name ("de\\Gizmo.resources.dll") of a built fixture folder
// ("tests/addinfiles/net") copied under kGizmoFolder.
inline MemoryFiles fixtureFolder(const std::string& built, const std::vector<std::string>& names) {
    MemoryFiles files;
    for (const std::string& name : names) {
        std::string unix = name;
        for (char& c : unix)
            if (c == '\\') c = '/';
        files.files[kGizmoFolder + name] = readFile(binaryPath(built + "/" + unix));
    }
    return files;
}

inline MemoryFiles netFolder() {
    return fixtureFolder("tests/addinfiles/net",
                         {"Gizmo.dll", "Gizmo.Core.dll", "Newtonsoft.Json.dll",
                          "Autodesk.Inventor.Interop.dll", "de\\Gizmo.resources.dll"});
}

inline MemoryFiles nativeFolder() {
    return fixtureFolder("tests/addinfiles/native",
                         {"FilesNative.dll", "FilesHelper.dll", "FilesDeep.dll"});
}

// A 64-bit image whose one section (RVA 0x1000, file offset 0x200) holds
// `section`; the import directory (1) or the delay-import one (13) points
// at `tableRva`.
inline std::string imageWithImports(const std::string& section, std::uint32_t tableRva,
                                    std::size_t directory = 1) {
    std::string image = imageWithResources(section);
    constexpr std::size_t optional = 0x40 + 4 + 20;
    put(image, optional + 112 + 8 * 2, 0);  // no resources
    put(image, optional + 112 + 8 * 2 + 4, 0);
    put(image, optional + 112 + 8 * directory, tableRva);
    put(image, optional + 112 + 8 * directory + 4, 40);
    return image;
}

// An import descriptor whose name lies at `nameRva`.
inline std::string descriptor(std::uint32_t nameRva) {
    std::string d(20, '\0');
    put(d, 12, nameRva);
    put(d, 16, 0x1F00);
    return d;
}

// An image that delay-loads one DLL.
inline std::string imageDelayLoading(const std::string& dll) {
    std::string rvaBased(32, '\0');
    put(rvaBased, 0, 1);
    put(rvaBased, 4, 0x1040);
    return imageWithImports(rvaBased + std::string(32, '\0') + dll + std::string(1, '\0'),
                            0x1000, 13);
}

}  // namespace vantrel::test
