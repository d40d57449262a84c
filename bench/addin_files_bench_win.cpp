// Times the file list of an add-in with 300 dependencies against its floor:
// a native add-in importing 300 helper DLLs beside it, each importing the
// next and a DLL of Windows, every file padded to 64 KB; the floor lists the
// folder and reads each file once.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addinfiles/AddinFiles.h"
#include "bench/BenchTimer_win.h"
#include "project/FileSystem.h"
#include "tests/support/PeImages.h"

namespace {

constexpr int kHelpers = 300;
constexpr int kRuns = 5;
constexpr std::size_t kFileSize = 64 * 1024;

using vantrel::bench::Timer;
using vantrel::test::put;

void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

void write(const std::string& path, const std::string& data) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot write " + path);
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(file);
}

// A 64-bit image whose one section at RVA 0x1000 holds an import table of
// the given DLLs, padded to kFileSize.
std::string importing(const std::vector<std::string>& dlls) {
    const std::uint32_t table = static_cast<std::uint32_t>(20 * (dlls.size() + 1));
    std::string section(table, '\0');
    for (std::size_t i = 0; i < dlls.size(); ++i) {
        put(section, 20 * i + 12, 0x1000 + static_cast<std::uint32_t>(section.size()));
        section += dlls[i] + std::string(1, '\0');
    }
    section.resize(std::max(section.size(), kFileSize - 0x200), '\0');
    std::string image = vantrel::test::imageWithResources(section);
    constexpr std::size_t optional = 0x40 + 4 + 20;
    put(image, optional + 112 + 8 * 2, 0);
    put(image, optional + 112 + 8 * 2 + 4, 0);
    put(image, optional + 112 + 8 * 1, 0x1000);
    put(image, optional + 112 + 8 * 1 + 4, table);
    return image;
}

std::string helper(int i) { return "Helper" + std::to_string(i) + ".dll"; }

// The floor: the folder listed and every file read once.
std::size_t listAndRead(const std::string& folder) {
    vantrel::StdFileSystem files;
    std::vector<vantrel::FolderEntry> entries;
    if (!files.listFolder(folder, entries)) fail("cannot list " + folder);
    std::size_t read = 0;
    std::string data;
    for (const vantrel::FolderEntry& e : entries)
        if (!e.folder && files.readAll(folder + "\\" + e.name, data)) ++read;
    return read;
}

}  // namespace

int main() {
    using namespace vantrel;
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "VantrelBenchAddinFiles";
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    std::vector<std::string> all;
    for (int i = 0; i < kHelpers; ++i) all.push_back(helper(i));
    all.push_back("KERNEL32.dll");
    write(folder + "\\BenchAddin.dll", importing(all));
    for (int i = 0; i < kHelpers; ++i) {
        std::vector<std::string> own{"KERNEL32.dll", "USER32.dll"};
        if (i + 1 < kHelpers) own.push_back(helper(i + 1));
        write(folder + "\\" + helper(i), importing(own));
    }

    StdFileSystem files;
    double bestList = 1e30, bestFloor = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        Timer floorTimer;
        if (listAndRead(folder) != kHelpers + 1) fail("the floor did not read every file");
        bestFloor = std::min(bestFloor, floorTimer.ms());

        Timer listTimer;
        const AddinFileList list = addinFiles(files, folder + "\\BenchAddin.dll", {});
        bestList = std::min(bestList, listTimer.ms());
        if (list.shipped.size() != kHelpers + 1 || !list.missing.empty())
            fail("the list does not hold every helper: the bench measures the wrong road");
    }
    std::printf("best of %d runs\n", kRuns);
    std::printf("%-44s %9.1f ms\n", "files floor (list, one read a file)", bestFloor);
    std::printf("%-44s %9.1f ms\n", "files of an add-in with 300 dependencies", bestList);
    std::printf("%-44s %9.2fx\n", "  ratio to the floor", bestList / bestFloor);

    DeleteFileA((folder + "\\BenchAddin.dll").c_str());
    for (int i = 0; i < kHelpers; ++i) DeleteFileA((folder + "\\" + helper(i)).c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}
