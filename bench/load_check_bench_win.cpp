// Times the load check of a full machine against its floor: 500 .addin files
// with their registry-free DLLs (each declares its class in its embedded
// manifest) spread over the folders of five installed releases, and a bare
// walk of the same folders that reads each file once.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTimer_win.h"
#include "loadcheck/LoadCheck.h"
#include "project/FileSystem.h"
#include "registry/RegistryAPI.h"
#include "tests/support/PeImages.h"

namespace {

constexpr int kAddins = 500;
constexpr int kYears[] = {2022, 2023, 2024, 2025, 2026};
constexpr int kRuns = 5;

using vantrel::bench::Timer;

void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

void write(const std::string& path, const std::string& data) {
    SHCreateDirectoryExA(nullptr, path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot write " + path);
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(file);
}

// A 64-bit PE image of headers only: Inventor.exe, as the check reads it.
std::string image() {
    std::string bytes(0x400, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(0x64);
    bytes[0x85] = static_cast<char>(0x86);
    return bytes;
}

std::string guid(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "{7B2C0000-0000-4000-8000-%012d}", i);
    return text;
}

std::string addinDll(int i) {
    const std::string name = "Bench" + std::to_string(i);
    return vantrel::test::imageWithManifest(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
        "<assemblyIdentity type=\"win32\" name=\"" +
        name +
        "\" version=\"1.0.0.0\"/>"
        "<file name=\"" +
        name + ".dll\"><comClass clsid=\"" + guid(i) +
        "\" threadingModel=\"Apartment\"/></file>"
        "</assembly>\r\n");
}

// The floor: the same folders walked, every file read once.
int walkAndRead(const std::string& folder) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int files = 0;
    std::string data;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files += walkAndRead(path);
            continue;
        }
        vantrel::StdFileSystem files_;
        if (files_.readAll(path, data)) ++files;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

}  // namespace

int main() {
    using namespace vantrel;
    const MachineFolders machine = thisMachineFolders();
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string installs = std::string(temp) + "VantrelBenchInventor";
    std::vector<InventorRelease> releases;
    for (int year : kYears) {
        InventorRelease release;
        release.year = year;
        release.installLocation = installs + "\\Inventor " + std::to_string(year);
        write(release.installLocation + "\\Bin\\Inventor.exe", image());
        releases.push_back(release);
    }
    // Spread over every folder of every release, shared ones included.
    std::vector<AddinFolder> folders;
    for (const InventorRelease& release : releases)
        for (const AddinFolder& folder : releaseFolders(machine, release))
            if (std::none_of(folders.begin(), folders.end(),
                             [&](const AddinFolder& f) { return f.path == folder.path; }))
                folders.push_back(folder);
    Timer fillTimer;
    for (int i = 0; i < kAddins; ++i) {
        const std::string folder =
            folders[i % folders.size()].path + "\\BenchAddin" + std::to_string(i);
        write(folder + "\\Bench" + std::to_string(i) + ".dll", addinDll(i));
        write(
            folder + "\\Bench" + std::to_string(i) + ".addin",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Addin Type=\"Standard\">\r\n<ClassId>" +
                guid(i) + "</ClassId><ClientId>" + guid(i) + "</ClientId><DisplayName>Bench " +
                std::to_string(i) + "</DisplayName><Assembly>Bench" + std::to_string(i) +
                ".dll</Assembly><LoadOnStartUp>1</LoadOnStartUp>"
                "<SupportedSoftwareVersionGreaterThan>25..</SupportedSoftwareVersionGreaterThan></"
                "Addin>\r\n");
    }
    std::printf("wrote %d add-ins into %zu folders of %zu releases in %.0f ms\n", kAddins,
                folders.size(), releases.size(), fillTimer.ms());

    StdFileSystem files;
    WinRegistry registry;
    double bestCheck = 1e30, bestFloor = 1e30;
    std::size_t checked = 0;
    bool allLoaded = true;
    for (int run = 0; run < kRuns; ++run) {
        Timer floorTimer;
        int read = 0;
        for (const AddinFolder& folder : folders) read += walkAndRead(folder.path);
        bestFloor = std::min(bestFloor, floorTimer.ms());
        if (read < 2 * kAddins) fail("the floor did not read every file");

        Timer checkTimer;
        LoadChecker checker(files, registry, machine, releases);
        const std::vector<CheckedAddin> result = checker.checkMachine();
        bestCheck = std::min(bestCheck, checkTimer.ms());
        checked = 0;
        for (const CheckedAddin& addin : result)
            if (addin.name.rfind("Bench ", 0) == 0) {
                ++checked;
                for (const ReleaseVerdict& verdict : addin.releases)
                    allLoaded = allLoaded && verdict.verdict != Verdict::WillNotLoad;
            }
    }
    if (checked != kAddins) fail("the check did not find every add-in");
    if (!allLoaded) fail("an add-in of the bench does not load: the bench measures the wrong road");
    std::printf("best of %d runs\n", kRuns);
    std::printf("%-44s %9.1f ms\n", "load check floor (walk, one read a file)", bestFloor);
    std::printf("%-44s %9.1f ms\n", "load check of 500 add-ins", bestCheck);
    std::printf("%-44s %9.2fx\n", "  ratio to the floor", bestCheck / bestFloor);

    for (const AddinFolder& folder : folders)
        for (int i = 0; i < kAddins; ++i) {
            const std::string sub = folder.path + "\\BenchAddin" + std::to_string(i);
            DeleteFileA((sub + "\\Bench" + std::to_string(i) + ".dll").c_str());
            DeleteFileA((sub + "\\Bench" + std::to_string(i) + ".addin").c_str());
            RemoveDirectoryA(sub.c_str());
        }
    return 0;
}
