#include "addinfiles/AddinFiles.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "addinfiles/DotNetJson.h"
#include "addinfiles/PeImports.h"
#include "common/Sentence.h"
#include "common/Text.h"
#include "dllreader/NetMetadata.h"
#include "project/ProjectFile.h"

namespace vantrel {

const char* const kInventorAssemblies[] = {
    "Autodesk.Inventor.Interop",
    "Autodesk.iLogic.Interfaces",
    "Autodesk.iLogic.Automation",
    "Autodesk.iLogic.Runtime",
    "Autodesk.iLogic.Types",
    "Autodesk.iLogic.Core",
    "Autodesk.iLogic.UiBuilderCore",
    "Autodesk.iLogic.Exec",
    "Autodesk.iLogic.Plugins",
    "Autodesk.iLogic.Controls",
    "Autodesk.Inventor.Interop.Tools",
    "Autodesk.InventorAddInUtils",
    "Autodesk.ApprenticeServer.Interop",
    nullptr,
};

namespace {

// Names Windows always has, whatever else lies in its folder.
const char* const kWindowsDlls[] = {
    "kernel32", "kernelbase", "ntdll", "user32", "gdi32", "gdiplus", "advapi32", "shell32",
    "shlwapi", "ole32", "oleaut32", "olepro32", "comctl32", "comdlg32", "version", "ws2_32",
    "wsock32", "mswsock", "winspool.drv", "msvcrt", "crypt32", "wininet", "winhttp", "rpcrt4",
    "setupapi", "dbghelp", "psapi", "iphlpapi", "bcrypt", "ncrypt", "secur32", "sspicli",
    "userenv", "uxtheme", "dwmapi", "opengl32", "glu32", "d3d9", "d3d11", "d3d12", "dxgi",
    "d2d1", "dwrite", "windowscodecs", "imm32", "winmm", "mpr", "netapi32", "wintrust", "msi",
    "cabinet", "wtsapi32", "powrprof", "shcore", "propsys", "oleacc", "oledlg", "urlmon",
    "mscoree", "normaliz", "hid", "dnsapi", "credui", "cfgmgr32", "wldap32", "odbc32",
    "msimg32", "usp10", "avrt", "dsound", "xinput1_4", "authz", "activeds", "comsvcs",
    "mfplat", "mf", "mfreadwrite", "ksuser", "dbgeng", "wevtapi", "winusb", "bluetoothapis",
    "msacm32", "vfw32", "avifil32", "msvfw32", "tapi32", "rasapi32", "winscard", "wer",
    "msctf", "dcomp", "d3dcompiler_47", "nsi", "iertutil", "clbcatq", "sechost", "combase",
    nullptr,
};

// The Visual C++ 2015-2022 runtime and the universal C runtime: Inventor
// installs them. Their debug builds are no one's, so they stay missing.
const char* const kCRuntimeDlls[] = {
    "msvcp140", "msvcp140_1", "msvcp140_2", "msvcp140_atomic_wait", "msvcp140_codecvt_ids",
    "vcruntime140", "vcruntime140_1", "concrt140", "vcomp140", "vccorlib140", "mfc140",
    "mfc140u", "mfcm140", "mfcm140u", "ucrtbase", nullptr,
};

// Public key tokens of the .NET runtime and framework's own assemblies.
const char* const kFrameworkTokens[] = {
    "b77a5c561934e089", "b03f5f7f11d50a3a", "31bf3856ad364e35", "cc7b13ffcd2ddd51",
    "7cec85d7bea7798e", nullptr,
};

const char* const kFrameworkNames[] = {
    "mscorlib", "netstandard", "System", "WindowsBase", "PresentationCore",
    "PresentationFramework", "ReachFramework", "Accessibility", "Microsoft.CSharp",
    "Microsoft.VisualBasic", "stdole", nullptr,
};
const char* const kFrameworkPrefixes[] = {
    "System.", "PresentationFramework.", "UIAutomation", "Microsoft.VisualBasic.",
    "Microsoft.Win32.", nullptr,
};

bool inList(const char* const* list, std::string_view name) {
    for (; *list; ++list)
        if (equalsNoCase(*list, name)) return true;
    return false;
}

bool startsWithAny(const char* const* list, std::string_view name) {
    for (; *list; ++list)
        if (startsWithNoCase(name, *list)) return true;
    return false;
}

// A DLL's name without ".dll": "kernel32" for "KERNEL32.dll".
std::string stem(const std::string& file) {
    if (endsWithNoCase(file, ".dll")) return file.substr(0, file.size() - 4);
    return file;
}

// A name a file may carry: no folder, no drive, no wildcard, nothing hidden.
bool plainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) !=
                                                         std::string_view::npos)
            return false;
    return true;
}

// "*" and "?" within one name, letter case ignored.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("\\/", start);
        parts.emplace_back(path.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// Whether a relative path's components match a pattern's; "**" takes any number.
bool pathMatch(const std::vector<std::string>& pattern, std::size_t p,
               const std::vector<std::string>& path, std::size_t i) {
    if (p == pattern.size()) return i == path.size();
    if (pattern[p] == "**") {
        for (std::size_t k = i; k <= path.size(); ++k)
            if (pathMatch(pattern, p + 1, path, k)) return true;
        return false;
    }
    return i < path.size() && wildcardMatch(pattern[p], path[i]) &&
           pathMatch(pattern, p + 1, path, i + 1);
}

// A pattern that stays in the folder: relative, without "." or "..".
bool patternStaysInside(const std::string& pattern) {
    if (pattern.empty() || pattern[0] == '\\' || pattern[0] == '/' ||
        pattern.find(':') != std::string::npos)
        return false;
    for (const std::string& part : components(pattern))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// Folders deeper than this, or more names than this, are not walked for patterns.
constexpr std::size_t kMaxWalkDepth = 12;
constexpr std::size_t kMaxWalkNames = 200000;

class Resolver {
public:
    Resolver(FileSystem& files, const std::string& dllPath, const FileListOptions& options)
        : files_(files), options_(options) {
        const std::size_t cut = dllPath.find_last_of("\\/");
        separator_ = cut == std::string::npos ? '\\' : dllPath[cut];
        list_.folder = cut == std::string::npos ? std::string() : dllPath.substr(0, cut + 1);
        dllName_ = cut == std::string::npos ? dllPath : dllPath.substr(cut + 1);
        for (const std::string& pattern : options.exclude)
            if (patternStaysInside(pattern)) excludes_.push_back({pattern, components(pattern)});
        if (!options.inventorBin.empty()) {
            std::vector<FolderEntry> entries;
            std::string bin = options.inventorBin;
            while (bin.size() > 1 && (bin.back() == '\\' || bin.back() == '/')) bin.pop_back();
            if (files.listFolder(bin, entries))
                for (const FolderEntry& e : entries)
                    if (!e.folder && (endsWithNoCase(e.name, ".dll") || endsWithNoCase(e.name, ".exe")))
                        inventorNames_.insert(lowerAscii(e.name.substr(0, e.name.size() - 4)));
        }
    }

    AddinFileList run() {
        const auto entry = find("", dllName_);
        ship(dllName_, entry ? entry->length : 0, ShipReason::TheAddin, "", "");
        for (std::size_t next = 0; next < list_.shipped.size(); ++next) follow(next);
        includes();
        for (const std::string& pattern : options_.exclude)
            if (!patternStaysInside(pattern))
                list_.notices.push_back(fill(kNoticePatternLeaves, {{"pattern", pattern}}));
        for (const Pattern& p : excludes_)
            if (pathMatch(p.parts, 0, components(dllName_), 0))
                list_.notices.push_back(fill(kNoticeAddinNotExcluded, {{"pattern", p.text}}));
        for (const ShippedFile& f : list_.shipped) list_.totalSize += f.size;
        return std::move(list_);
    }

private:
    struct Pattern {
        std::string text;
        std::vector<std::string> parts;
    };

    std::string full(const std::string& relative) const {
        std::string path = list_.folder + relative;
        for (std::size_t i = list_.folder.size(); i < path.size(); ++i)
            if (path[i] == '\\') path[i] = separator_;
        return path;
    }

    // The listing of a folder inside the DLL's ("" for its own), read once.
    const std::vector<FolderEntry>& listing(const std::string& relative) {
        const std::string key = lowerAscii(relative);
        auto it = listings_.find(key);
        if (it != listings_.end()) return it->second;
        std::vector<FolderEntry> entries;
        std::string path = relative.empty() ? list_.folder : full(relative);
        while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
        if (path.empty()) path = ".";
        if (!files_.listFolder(path, entries)) entries.clear();
        return listings_.emplace(key, std::move(entries)).first->second;
    }

    std::optional<FolderEntry> find(const std::string& folder, const std::string& name) {
        for (const FolderEntry& e : listing(folder))
            if (!e.folder && equalsNoCase(e.name, name)) return e;
        return std::nullopt;
    }

    std::optional<std::string> findFolder(const std::string& folder, const std::string& name) {
        for (const FolderEntry& e : listing(folder))
            if (e.folder && equalsNoCase(e.name, name)) return e.name;
        return std::nullopt;
    }

    const Pattern* excludedBy(const std::string& relative) const {
        const std::vector<std::string> parts = components(relative);
        for (const Pattern& p : excludes_)
            if (pathMatch(p.parts, 0, parts, 0)) return &p;
        return nullptr;
    }

    // Adds a file found in the folder, once; false when it was there or is excluded.
    bool ship(const std::string& relative, std::uint64_t size, ShipReason reason,
              const std::string& neededBy, const std::string& what) {
        const std::string key = lowerAscii(relative);
        if (shippedKeys_.count(key) || excludedKeys_.count(key)) return false;
        if (reason != ShipReason::TheAddin) {
            if (const Pattern* p = excludedBy(relative)) {
                excludedKeys_.insert(key);
                list_.leftOut.push_back({relative, LeftOutReason::Excluded, p->text});
                return false;
            }
        }
        shippedKeys_.insert(key);
        list_.shipped.push_back({relative, full(relative), size, reason, neededBy, what});
        return true;
    }

    void leaveOut(const std::string& name, LeftOutReason reason, const std::string& by) {
        const std::string key = lowerAscii(name) + '\n' + std::to_string(int(reason));
        if (leftKeys_.insert(key).second) list_.leftOut.push_back({name, reason, by});
    }

    void miss(const std::string& name, const std::string& by, const std::string& fileName) {
        for (const std::string& have : options_.onTarget)
            if (equalsNoCase(have, fileName) || equalsNoCase(have, stem(fileName)) ||
                equalsNoCase(have, name)) {
                leaveOut(name, LeftOutReason::OnTarget, by);
                return;
            }
        if (missingKeys_.insert(lowerAscii(name)).second) list_.missing.push_back({name, by});
    }

    bool inventors(const std::string& name) const {
        if (!inventorNames_.empty()) return inventorNames_.count(lowerAscii(name)) != 0;
        return inList(kInventorAssemblies, name);
    }

    void follow(std::size_t index) {
        const ShippedFile file = list_.shipped[index];
        const bool pe = endsWithNoCase(file.relative, ".dll") || endsWithNoCase(file.relative, ".exe");
        if (!pe) return;
        std::string bytes;
        const ReadOutcome read = files_.readAll(file.path, bytes);
        if (!read) {
            list_.notices.push_back(fill(kNoticeUnreadable,
                                         {{"file", file.relative},
                                          {"reason", read.reason.empty() ? "it cannot be opened"
                                                                         : read.reason}}));
            return;
        }
        const PeImports imports = readPeImports(bytes);
        if (!imports.valid) return;  // content that only looks like a DLL by name
        if (!imports.damage.empty())
            list_.notices.push_back(
                fill(kNoticeDamaged, {{"file", file.relative}, {"damage", imports.damage}}));
        for (const std::string& dll : imports.imported) native(dll, file.relative, false);
        for (const std::string& dll : imports.delayed) native(dll, file.relative, true);

        const std::optional<AssemblyReferences> net = readAssemblyReferences(bytes);
        if (!net) return;
        const std::string fileName = file.relative.substr(file.relative.find_last_of('\\') + 1);
        const std::string inFolder = file.relative.substr(0, file.relative.size() - fileName.size());
        const std::string base = fileName.substr(0, fileName.size() - 4);
        // The deps file first: it answers for the packages it names.
        if (file.reason == ShipReason::TheAddin) dotNetFiles(base, file.relative);
        for (const AssemblyReference& ref : net->references) assembly(ref, file.relative);
        // The assembly's own neighbours: its satellites and its .config.
        if (inFolder.empty()) {
            for (const FolderEntry& sub : listing(""))
                if (sub.folder)
                    if (const auto sat = find(sub.name, base + ".resources.dll"))
                        ship(sub.name + "\\" + sat->name, sat->length, ShipReason::Satellite,
                             file.relative, sub.name);
        }
        if (const auto config = find(stripSlash(inFolder), fileName + ".config"))
            ship(inFolder + config->name, config->length, ShipReason::Config, file.relative, "");
    }

    static std::string stripSlash(const std::string& folder) {
        return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
    }

    void native(const std::string& dll, const std::string& by, bool delayed) {
        const std::string lower = lowerAscii(dll);
        if (startsWithNoCase(lower, "api-ms-") || startsWithNoCase(lower, "ext-ms-")) {
            leaveOut(dll, LeftOutReason::ApiSet, by);
            return;
        }
        if (inList(kCRuntimeDlls, stem(dll))) {
            leaveOut(dll, LeftOutReason::CRuntime, by);
            return;
        }
        if (inList(kWindowsDlls, stem(dll)) || inList(kWindowsDlls, dll)) {
            leaveOut(dll, LeftOutReason::Windows, by);
            return;
        }
        if (plainName(dll))
            if (const auto found = find("", dll)) {
                ship(found->name, found->length,
                     delayed ? ShipReason::DelayImported : ShipReason::Imported, by, "");
                return;
            }
        if (!inventorNames_.empty() && inventorNames_.count(lowerAscii(stem(dll)))) {
            leaveOut(dll, LeftOutReason::Inventor, by);
            return;
        }
        if (!options_.systemFolder.empty() && plainName(dll)) {
            std::string system = options_.systemFolder;
            if (system.back() != '\\' && system.back() != '/') system += separator_;
            if (files_.fileExists(system + dll)) {
                leaveOut(dll, LeftOutReason::Windows, by);
                return;
            }
        }
        miss(dll, by, dll);
    }

    void assembly(const AssemblyReference& ref, const std::string& by) {
        const std::string shown = ref.name + " " + ref.version;
        if (inventors(ref.name)) {
            leaveOut(ref.name, LeftOutReason::Inventor, by);
            return;
        }
        if (plainName(ref.name)) {
            for (const char* extension : {".dll", ".exe"})
                if (const auto found = find("", ref.name + extension)) {
                    ship(found->name, found->length, ShipReason::Referenced, by, shown);
                    return;
                }
        }
        const bool frameworkToken = !ref.publicKeyToken.empty() &&
                                    inList(kFrameworkTokens, ref.publicKeyToken);
        if (frameworkToken || inList(kFrameworkNames, ref.name) ||
            startsWithAny(kFrameworkPrefixes, ref.name)) {
            leaveOut(ref.name, LeftOutReason::DotNet, by);
            return;
        }
        if (depsNames_.count(lowerAscii(ref.name))) return;  // the deps file answers for it
        miss(shown, by, ref.name + ".dll");
    }

    // <name>.deps.json and <name>.runtimeconfig.json beside a .NET add-in,
    // and the assets the deps file names.
    void dotNetFiles(const std::string& base, const std::string& by) {
        if (const auto config = find("", base + ".runtimeconfig.json")) {
            ship(config->name, config->length, ShipReason::RuntimeConfig, by, "");
            std::string text;
            if (files_.readAll(full(config->name), text)) {
                const RuntimeConfig rc = readRuntimeConfig(text);
                if (!rc.ok)
                    list_.notices.push_back(
                        fill(kNoticeBadJson, {{"file", config->name}, {"problem", rc.problem}}));
            }
        }
        const auto deps = find("", base + ".deps.json");
        if (!deps) return;
        ship(deps->name, deps->length, ShipReason::DepsFile, by, "");
        std::string text;
        const ReadOutcome read = files_.readAll(full(deps->name), text);
        if (!read) {
            list_.notices.push_back(fill(
                kNoticeUnreadable, {{"file", deps->name},
                                    {"reason", read.reason.empty() ? "it cannot be opened" : read.reason}}));
            return;
        }
        const DepsFile parsed = readDepsFile(text);
        if (!parsed.ok) {
            list_.notices.push_back(
                fill(kNoticeBadJson, {{"file", deps->name}, {"problem", parsed.problem}}));
            return;
        }
        for (const std::string& refused : parsed.refused)
            list_.notices.push_back(
                fill(kNoticeAssetRefused, {{"file", deps->name}, {"asset", shownEscaped(refused)}}));
        for (const DepsAsset& asset : parsed.assets) {
            std::vector<std::string> parts = components(asset.path);
            const std::string fileName = parts.back();
            if (asset.kind == DepsAssetKind::Runtime && endsWithNoCase(fileName, ".dll"))
                depsNames_.insert(lowerAscii(fileName.substr(0, fileName.size() - 4)));
            if (equalsNoCase(fileName, dllName_)) continue;
            // Where the build puts it: a runtime target keeps its path, a
            // resource its culture folder, the rest lies beside the DLL.
            std::vector<std::string> tries;
            std::string asWritten;
            for (const std::string& p : parts) asWritten += (asWritten.empty() ? "" : "\\") + p;
            if (!asset.rid.empty()) tries.push_back(asWritten);
            if (asset.kind == DepsAssetKind::Resources && parts.size() >= 2)
                tries.push_back(parts[parts.size() - 2] + "\\" + fileName);
            tries.push_back(fileName);
            if (asset.rid.empty()) tries.push_back(asWritten);
            bool found = false;
            for (const std::string& relative : tries) {
                const auto cut = relative.find_last_of('\\');
                const std::string folder = cut == std::string::npos ? "" : relative.substr(0, cut);
                const std::string name = cut == std::string::npos ? relative : relative.substr(cut + 1);
                if (!folderExists(folder)) continue;
                if (const auto entry = find(folder, name)) {
                    ship((folder.empty() ? "" : folder + "\\") + entry->name, entry->length,
                         ShipReason::DepsAsset, deps->name, asset.library);
                    found = true;
                    break;
                }
            }
            if (!found) miss(asset.path, deps->name, fileName);
        }
    }

    // Whether a folder inside the DLL's exists, each level looked up in its parent.
    bool folderExists(const std::string& relative) {
        if (relative.empty()) return true;
        const auto cut = relative.find_last_of('\\');
        const std::string parent = cut == std::string::npos ? "" : relative.substr(0, cut);
        const std::string name = cut == std::string::npos ? relative : relative.substr(cut + 1);
        return folderExists(parent) && findFolder(parent, name).has_value();
    }

    void includes() {
        if (options_.include.empty()) return;
        std::vector<Pattern> patterns;
        for (const std::string& pattern : options_.include) {
            if (!patternStaysInside(pattern)) {
                list_.notices.push_back(fill(kNoticePatternLeaves, {{"pattern", pattern}}));
                continue;
            }
            patterns.push_back({pattern, components(pattern)});
        }
        std::vector<bool> matched(patterns.size(), false);
        std::size_t names = 0;
        walk("", 0, patterns, matched, names);
        for (std::size_t i = 0; i < patterns.size(); ++i)
            if (!matched[i])
                list_.notices.push_back(fill(kNoticePatternNothing, {{"pattern", patterns[i].text}}));
    }

    void walk(const std::string& folder, std::size_t depth, const std::vector<Pattern>& patterns,
              std::vector<bool>& matched, std::size_t& names) {
        const std::vector<FolderEntry> entries = listing(folder);
        for (const FolderEntry& e : entries) {
            if (++names > kMaxWalkNames) return;
            const std::string relative = folder.empty() ? e.name : folder + "\\" + e.name;
            if (e.folder) {
                if (depth + 1 < kMaxWalkDepth) walk(relative, depth + 1, patterns, matched, names);
                continue;
            }
            const std::vector<std::string> parts = components(relative);
            for (std::size_t i = 0; i < patterns.size(); ++i)
                if (pathMatch(patterns[i].parts, 0, parts, 0)) {
                    matched[i] = true;
                    ship(relative, e.length, ShipReason::Included, patterns[i].text, "");
                    break;
                }
        }
    }

    FileSystem& files_;
    const FileListOptions& options_;
    char separator_ = '\\';
    std::string dllName_;
    AddinFileList list_;
    std::vector<Pattern> excludes_;
    std::set<std::string> inventorNames_, shippedKeys_, excludedKeys_, leftKeys_, missingKeys_,
        depsNames_;
    std::map<std::string, std::vector<FolderEntry>> listings_;
};

}  // namespace

std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = value.find(';', start);
        const std::string_view item =
            trimmed(std::string_view(value).substr(start, end - start), kBlanks);
        if (!item.empty()) out.emplace_back(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

AddinFileList addinFiles(FileSystem& files, const std::string& dllPath,
                         const FileListOptions& options) {
    return Resolver(files, dllPath, options).run();
}

std::string shippedSentence(const ShippedFile& f) {
    const char* sentence = kReasonTheAddin;
    switch (f.reason) {
    case ShipReason::TheAddin: sentence = kReasonTheAddin; break;
    case ShipReason::Imported: sentence = kReasonImported; break;
    case ShipReason::DelayImported: sentence = kReasonDelayImported; break;
    case ShipReason::Referenced: sentence = kReasonReferenced; break;
    case ShipReason::Satellite: sentence = kReasonSatellite; break;
    case ShipReason::Config: sentence = kReasonConfig; break;
    case ShipReason::DepsFile: sentence = kReasonDepsFile; break;
    case ShipReason::RuntimeConfig: sentence = kReasonRuntimeConfig; break;
    case ShipReason::DepsAsset: sentence = kReasonDepsAsset; break;
    case ShipReason::Included: sentence = kReasonIncluded; break;
    }
    return fill(sentence, {{"file", shownEscaped(f.relative)},
                           {"by", shownEscaped(f.neededBy)},
                           {"what", shownEscaped(f.what)}});
}

std::string leftOutSentence(const LeftOutFile& f) {
    const char* sentence = kLeftWindows;
    switch (f.reason) {
    case LeftOutReason::Windows: sentence = kLeftWindows; break;
    case LeftOutReason::ApiSet: sentence = kLeftApiSet; break;
    case LeftOutReason::CRuntime: sentence = kLeftCRuntime; break;
    case LeftOutReason::DotNet: sentence = kLeftDotNet; break;
    case LeftOutReason::Inventor: sentence = kLeftInventor; break;
    case LeftOutReason::OnTarget: sentence = kLeftOnTarget; break;
    case LeftOutReason::Excluded: sentence = kLeftExcluded; break;
    }
    return fill(sentence, {{"name", shownEscaped(f.name)}, {"by", shownEscaped(f.neededBy)}});
}

std::string missingSentence(const MissingFile& f) {
    return fill(kMissingFile, {{"name", shownEscaped(f.name)}, {"by", shownEscaped(f.neededBy)}});
}

std::string fileListSummary(const AddinFileList& list) {
    char size[32];
    const double bytes = static_cast<double>(list.totalSize);
    if (bytes >= 1024.0 * 1024.0)
        std::snprintf(size, sizeof size, "%.1f MB", bytes / (1024.0 * 1024.0));
    else if (bytes >= 1024.0)
        std::snprintf(size, sizeof size, "%.1f KB", bytes / 1024.0);
    else
        std::snprintf(size, sizeof size, "%llu bytes", static_cast<unsigned long long>(list.totalSize));
    if (list.shipped.size() == 1) return fill(kSummaryOne, {{"size", size}});
    return fill(kSummaryMany, {{"count", std::to_string(list.shipped.size())}, {"size", size}});
}

}  // namespace vantrel
