#include "loadcheck/Releases.h"

#include <cctype>

#include "common/Text.h"

namespace vantrel {

ReleaseVersion releaseVersion(const InventorRelease& release) {
    ReleaseVersion version;
    version.major = majorOfYear(release.year);
    version.minor = release.update;
    return version;
}

std::string releaseName(const InventorRelease& release) {
    std::string name = "Inventor " + std::to_string(release.year);
    if (release.update) name += "." + std::to_string(release.update);
    return name;
}

Runtime releaseRuntime(const InventorRelease& release) {
    if (release.year >= 2027 || (release.year == 2026 && release.update >= 4) ||
        (release.year == 2025 && release.update >= 5))
        return Runtime::Net10;
    if (release.year >= 2025) return Runtime::Net8;
    return Runtime::NetFramework;
}

std::optional<unsigned> firstUpdateRunning(int year, unsigned net) {
    for (unsigned update = 1; update < 20; ++update) {
        InventorRelease release;
        release.year = year;
        release.update = update;
        if (runtimeNetVersion(releaseRuntime(release)) >= net) return update;
    }
    return std::nullopt;
}

const char* runtimeName(Runtime runtime) {
    switch (runtime) {
    case Runtime::NetFramework: return ".NET Framework 4.8";
    case Runtime::Net8: return ".NET 8";
    case Runtime::Net10: return ".NET 10";
    }
    return "";
}

unsigned runtimeNetVersion(Runtime runtime) {
    return runtime == Runtime::Net10 ? 10 : runtime == Runtime::Net8 ? 8 : 0;
}

unsigned targetedNetVersion(const NetAssemblyFacts& net) {
    if (!net.netCore) return 0;
    const std::string marker = "Version=v";
    const auto at = net.targetFramework.find(marker);
    if (at == std::string::npos) return 8;  // no attribute: the first .NET that Inventor runs
    unsigned version = 0;
    for (std::size_t i = at + marker.size();
         i < net.targetFramework.size() && net.targetFramework[i] >= '0' &&
         net.targetFramework[i] <= '9' && version < 1000;
         ++i)
        version = version * 10 + static_cast<unsigned>(net.targetFramework[i] - '0');
    return version ? version : 8;
}

std::optional<int> yearOfRegistryKey(const std::string& keyName) {
    const std::string prefix = "registryversion";
    const std::string name = lowerAscii(keyName);
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 4)
        return std::nullopt;
    const std::string rest = name.substr(prefix.size());
    if (rest.size() != 4 || rest.compare(2, 2, ".0") != 0 ||
        !std::isdigit(static_cast<unsigned char>(rest[0])) ||
        !std::isdigit(static_cast<unsigned char>(rest[1])))
        return std::nullopt;
    return yearOfMajor(static_cast<unsigned>((rest[0] - '0') * 10 + (rest[1] - '0')));
}

std::string registryKeyOfYear(int year) {
    return "Software\\Autodesk\\Inventor\\RegistryVersion" + std::to_string(majorOfYear(year)) +
           ".0";
}

std::optional<InventorRelease> parseReleaseArgument(const std::string& text) {
    if (text.size() < 4 || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    const std::string year = text.substr(0, 4);
    if (year.find('.') != std::string::npos) return std::nullopt;
    InventorRelease release;
    release.year = std::stoi(year);
    if (release.year < kFirstKnownRelease || release.year > kLatestKnownRelease)
        return std::nullopt;
    if (text.size() > 4) {
        const std::string update = text.substr(5);
        if (text[4] != '.' || update.empty() || update.size() > 2 ||
            update.find('.') != std::string::npos)
            return std::nullopt;
        release.update = static_cast<unsigned>(std::stoul(update));
    }
    return release;
}

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

std::string releaseBinAddins(const MachineFolders& machine, const InventorRelease& release) {
    const std::string install =
        release.installed() ? release.installLocation
                            : joinFolder(machine.programFiles,
                                         "Autodesk\\Inventor " + std::to_string(release.year));
    return joinFolder(install, "Bin\\Addins");
}

// Every folder of every known release (installed ones where they are
// installed), the all-users folder by year that 2024 and later no longer
// read, and the shared ones.
std::vector<AddinFolder> everyFolder(const MachineFolders& machine,
                                     const std::vector<InventorRelease>& releases) {
    std::vector<AddinFolder> all;
    for (int year = kFirstKnownRelease; year <= kLatestKnownRelease; ++year) {
        InventorRelease release;
        release.year = year;
        for (const InventorRelease& known : releases)
            if (known.year == year && known.installed()) release = known;
        for (const AddinFolder& folder : releaseFolders(machine, release))
            if (folder.year) all.push_back(folder);
        if (year >= 2024 && !machine.allUsersProfile.empty())
            all.push_back({joinFolder(machine.allUsersProfile,
                                      "Autodesk\\Inventor " + std::to_string(year) + "\\Addins"),
                           FolderScope::AllUsers, year});
    }
    InventorRelease any;
    any.year = kLatestKnownRelease;
    for (const AddinFolder& folder : releaseFolders(machine, any))
        if (!folder.year) all.push_back(folder);
    return all;
}

// Path lies in folder or below it, letter case and the separator's kind ignored.
bool inside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::string p = lowerAscii(path), f = lowerAscii(folder);
    for (char& c : p)
        if (c == '/') c = '\\';
    for (char& c : f)
        if (c == '/') c = '\\';
    while (!f.empty() && f.back() == '\\') f.pop_back();
    return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\';
}

}  // namespace

std::vector<AddinFolder> releaseFolders(const MachineFolders& machine,
                                        const InventorRelease& release) {
    const std::string year = std::to_string(release.year);
    std::vector<AddinFolder> folders;
    if (!machine.appData.empty())
        folders.push_back({joinFolder(machine.appData, "Autodesk\\Inventor " + year + "\\Addins"),
                           FolderScope::OneUser, release.year});
    if (release.year <= 2023 && !machine.allUsersProfile.empty())
        folders.push_back(
            {joinFolder(machine.allUsersProfile, "Autodesk\\Inventor " + year + "\\Addins"),
             FolderScope::AllUsers, release.year});
    if (release.year >= 2024 && (release.installed() || !machine.programFiles.empty()))
        folders.push_back(
            {releaseBinAddins(machine, release), FolderScope::AllUsers, release.year});
    if (!machine.appData.empty())
        folders.push_back(
            {joinFolder(machine.appData, "Autodesk\\ApplicationPlugins"), FolderScope::OneUser, 0});
    if (!machine.allUsersProfile.empty())
        folders.push_back({joinFolder(machine.allUsersProfile, "Autodesk\\Inventor Addins"),
                           FolderScope::AllUsers, 0});
    // The vendor's own bundles; the same folder as the one above's parent on
    // most machines, but not on every one.
    if (!machine.programData.empty())
        folders.push_back({joinFolder(machine.programData, "Autodesk\\ApplicationPlugins"),
                           FolderScope::AllUsers, 0});
    return folders;
}

std::optional<AddinFolder> folderOfPath(const MachineFolders& machine,
                                        const std::vector<InventorRelease>& releases,
                                        const std::string& path) {
    for (const AddinFolder& folder : everyFolder(machine, releases))
        if (inside(path, folder.path)) return folder;
    return std::nullopt;
}

bool disputedFolder(const AddinFolder& folder, const MachineFolders& machine,
                    const InventorRelease& release) {
    return release.year == 2024 && folder.year == 2024 && !machine.allUsersProfile.empty() &&
           lowerAscii(folder.path) ==
               lowerAscii(joinFolder(machine.allUsersProfile, "Autodesk\\Inventor 2024\\Addins"));
}

bool folderServes(const AddinFolder& folder, const MachineFolders& machine,
                  const InventorRelease& release) {
    if (folder.year && folder.year != release.year) return false;
    for (const AddinFolder& own : releaseFolders(machine, release))
        if (lowerAscii(own.path) == lowerAscii(folder.path)) return true;
    return false;
}

}  // namespace vantrel
