#include "loadcheck/LoadCheck.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/Guid.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/Bitness.h"
#include "dllreader/NetMetadata.h"
#include "common/Sentence.h"
#include "loadcheck/LoadRules.h"

namespace vantrel {

struct LoadChecker::DllFacts {
    bool readable = false;
    PeInfo pe;
    AddinDeclaration declaration;
    std::optional<NetAssemblyFacts> net;
    std::optional<int> zone;
};

struct LoadChecker::Candidate {
    std::string path;
    AddinFolder folder;
    std::string overriddenBy;  // the per-user .addin of the same file name
};

namespace {

// The largest DLL read whole: an add-in is far smaller.
constexpr std::uint64_t kMaxDllBytes = 512ull << 20;

bool isFullPath(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           path.rfind("\\\\", 0) == 0 || path.rfind("/", 0) == 0;
}

const char* bitsWords(Bits bits) {
    return bits == Bits::X86 ? "32-bit" : bits == Bits::X64 ? "64-bit" : "unknown";
}

constexpr int kListAfterAsks = 4;

// "c:" or "\\\\server\\share" of a path (lower case), or the whole path when it has neither.
std::string volumeRoot(const std::string& key) {
    if (key.size() >= 2 && key[1] == ':') return key.substr(0, 2);
    if (key.rfind("\\\\", 0) == 0) {
        const auto share = key.find('\\', 2);
        const auto end = share == std::string::npos ? share : key.find('\\', share + 1);
        return key.substr(0, end);
    }
    return key;
}

// Every version tag of the file lets the release read it.
bool tagsAllow(const AddinFile& file, const InventorRelease& release) {
    for (const VersionTag& tag : file.tags)
        if (!tagAllows(tag, releaseVersion(release))) return false;
    return true;
}

// One spelling per path: either separator, any letter case.
std::string pathKey(const std::string& path) {
    std::string key = lowerAscii(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

// The verdict that a release's reasons give: none loads; a name this check
// cannot open alone leaves it unknown; anything else will not load.
Verdict settled(const std::vector<Finding>& reasons) {
    bool unknown = false;
    for (const Finding& reason : reasons) {
        if (reason.code != "unnameable") return Verdict::WillNotLoad;
        unknown = true;
    }
    return unknown ? Verdict::NotChecked : Verdict::Loads;
}

// Each finding is a row of the rules' table, its places named: a reason or a note.
auto adder(ReleaseVerdict& verdict) {
    return [&verdict](Rule rule, std::initializer_list<SentencePart> places = {},
                      std::string file = std::string()) {
        (loadRule(rule).reason ? verdict.reasons : verdict.notes)
            .push_back(ruleFinding(rule, places, std::move(file)));
    };
}

const char* zoneSite(int zone) { return zone == 3 ? "the Internet" : "a restricted site"; }

bool hasUnnameable(const std::string& name) { return name.find('?') != std::string::npos; }

std::string tagWords(const VersionTag& tag) {
    return std::string(tagElementName(tag.kind)) + " is " + quoted(tag.text);
}

}  // namespace

LoadChecker::LoadChecker(FileSystem& files, Registry& registry, MachineFolders machine,
                         std::vector<InventorRelease> releases)
    : files_(files),
      registry_(registry),
      machine_(std::move(machine)),
      releases_(std::move(releases)) {}

LoadChecker::~LoadChecker() = default;

bool LoadChecker::exists(const std::string& path) {
    std::uint64_t length = 0;
    return lengthOf(path, length);
}

void LoadChecker::remember(const std::string& folder, const std::vector<FolderEntry>& entries) {
    listedFolders_.insert(pathKey(folder));
    for (const FolderEntry& entry : entries)
        if (!entry.folder) listed_[pathKey(joinFolder(folder, entry.name))] = entry.length;
}

bool LoadChecker::lengthOf(const std::string& path, std::uint64_t& length) {
    // A folder already walked answers from its listing: no second look at the disk.
    const std::string key = pathKey(path);
    const auto listed = listed_.find(key);
    if (listed != listed_.end()) {
        length = listed->second;
        return true;
    }
    const std::string folder = folderOf(path);
    const std::string folderKey = pathKey(folder);
    if (listedFolders_.count(folderKey)) return false;
    // A folder asked about again and again (Inventor's Bin, for each bare
    // Assembly name) is listed once instead.
    if (++asked_[folderKey] == kListAfterAsks) {
        std::vector<FolderEntry> entries;
        if (files_.listFolder(folder, entries)) {
            remember(folder, entries);
            return lengthOf(path, length);
        }
    }
    const auto known = lengths_.find(key);
    if (known != lengths_.end()) {
        if (known->second) length = *known->second;
        return known->second.has_value();
    }
    std::optional<std::uint64_t>& slot = lengths_[key];
    if (files_.fileLength(path, length)) slot = length;
    return slot.has_value();
}

const AddinRead& LoadChecker::parsed(const std::string& path, const std::string* text) {
    const std::string key = lowerAscii(path);
    auto found = addins_.find(key);
    if (found != addins_.end() && !text) return *found->second;
    auto read = std::make_unique<AddinRead>();
    std::string bytes;
    std::uint64_t length = 0;
    if (text) {
        *read = readAddinFile(*text);
    } else if (lengthOf(path, length) && length > kMaxAddinBytes) {
        *read = readAddinFile(std::string(kMaxAddinBytes + 1, ' '));
    } else if (!files_.readAll(path, bytes)) {
        read->problems.push_back({"unreadable", "cannot be read", ""});
    } else {
        *read = readAddinFile(bytes);
    }
    auto& slot = addins_[key];
    slot = std::move(read);
    return *slot;
}

std::optional<int> LoadChecker::zoneOf(const std::string& path) {
    const std::string key = lowerAscii(path);
    const auto known = zones_.find(key);
    if (known != zones_.end()) return known->second;
    std::optional<int>& zone = zones_[key];
    // Asked once per drive or share: a volume without streams (FAT, a
    // network share of a system without them) holds no mark of the web.
    const std::string root = volumeRoot(key);
    auto streams = streamsByRoot_.find(root);
    if (streams == streamsByRoot_.end())
        streams = streamsByRoot_.emplace(root, files_.namedStreams(path)).first;
    if (!streams->second) return zone;
    std::string stream;
    if (!files_.readAll(path + ":Zone.Identifier", stream)) return zone;
    const std::string lower = lowerAscii(stream);
    const auto at = lower.find("zoneid=");
    if (at == std::string::npos) return std::nullopt;
    std::size_t i = at + 7;
    while (i < lower.size() && lower[i] == ' ') ++i;
    if (i >= lower.size() || lower[i] < '0' || lower[i] > '9') return zone;
    zone = lower[i] - '0';
    return zone;
}

const LoadChecker::DllFacts& LoadChecker::dll(const std::string& path) {
    const std::string key = lowerAscii(path);
    auto found = dlls_.find(key);
    if (found != dlls_.end()) return *found->second;
    auto facts = std::make_unique<DllFacts>();
    std::string image;
    std::uint64_t length = 0;
    if (lengthOf(path, length) && length <= kMaxDllBytes && files_.readAll(path, image)) {
        facts->readable = true;
        facts->pe = readPe(image);
        facts->declaration = readDeclaration(image, fileNameOf(path));
        if (facts->pe.dotNet) facts->net = readNetMetadata(image);
    }
    facts->zone = zoneOf(path);
    auto& slot = dlls_[key];
    slot = std::move(facts);
    return *slot;
}

std::optional<Bits> LoadChecker::inventorMachine(const InventorRelease& release) {
    if (!release.installed()) return std::nullopt;
    const auto found = inventorMachines_.find(release.year);
    if (found != inventorMachines_.end()) return found->second;
    std::string image;
    std::optional<Bits> machine;
    if (files_.readAll(joinFolder(release.installLocation, "Bin\\Inventor.exe"), image)) {
        const Bits bits = peMachine(image);
        if (bits != Bits::Unknown) machine = bits;
    }
    inventorMachines_[release.year] = machine;
    return machine;
}

std::vector<std::string> LoadChecker::addinFilesBelow(const std::string& folder) {
    const std::string key = lowerAscii(folder);
    const auto known = walked_.find(key);
    if (known != walked_.end()) return known->second;
    std::vector<std::string>& found = walked_[key];
    // Each real folder once, by its file identity: links that lead back
    // (a junction to "..") end the walk instead of multiplying it.
    std::vector<std::pair<std::string, int>> pending{{folder, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        const std::string identity = files_.fileIdentity(current);
        if (!identity.empty() && !walkedIdentities_.insert(identity).second) continue;
        std::vector<FolderEntry> entries;
        if (!files_.listFolder(current, entries)) continue;
        remember(current, entries);
        std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
            return lowerAscii(a.name) < lowerAscii(b.name);
        });
        std::vector<std::pair<std::string, int>> below;
        for (const FolderEntry& entry : entries) {
            const std::string path = joinFolder(current, entry.name);
            // An ANSI listing writes '?' for what the code page lacks; no
            // Windows name holds one. Such a folder is reported, not walked.
            if (entry.folder && hasUnnameable(entry.name)) {
                unnameableFolders_.insert(pathKey(path));
                found.push_back(path);
            } else if (entry.folder) {
                if (depth < 32) below.push_back({path, depth + 1});
            } else if (entry.name.size() > 6 &&
                       lowerAscii(entry.name.substr(entry.name.size() - 6)) == ".addin") {
                found.push_back(path);
            }
        }
        // Walked in name order: the stack takes the last first.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return found;
}

const std::vector<LoadChecker::Candidate>& LoadChecker::candidates(const InventorRelease& release) {
    auto& cached = candidates_[release.year];
    if (cached) return *cached;
    cached = std::make_unique<std::vector<Candidate>>();
    std::vector<Candidate>& all = *cached;
    std::set<std::string> seen;                    // lower-case paths: shared folders may coincide
    std::map<std::string, std::string> userFiles;  // lower-case file name -> this user's .addin
    std::vector<AddinFolder> folders = releaseFolders(machine_, release);
    // The folder public sources disagree on is read, and said to be so.
    const AddinFolder disputed{
        joinFolder(machine_.allUsersProfile, "Autodesk\\Inventor 2024\\Addins"),
        FolderScope::AllUsers, 2024};
    if (disputedFolder(disputed, machine_, release)) folders.push_back(disputed);
    for (const AddinFolder& folder : folders)
        for (const std::string& path : addinFilesBelow(folder.path)) {
            if (!seen.insert(lowerAscii(path)).second) continue;
            all.push_back({path, folder, ""});
            // Documented for the release's own per-user folder only.
            if (folder.scope == FolderScope::OneUser && folder.year == release.year)
                userFiles[lowerAscii(fileNameOf(path))] = path;
        }
    for (Candidate& allUsers : all) {
        if (allUsers.folder.scope != FolderScope::AllUsers) continue;
        const auto user = userFiles.find(lowerAscii(fileNameOf(allUsers.path)));
        if (user != userFiles.end()) allUsers.overriddenBy = user->second;
    }
    return all;
}

namespace {

// Whether a release takes an .addin up at all: its version tags allow the
// release, or it lies in the release's own folder, where they are not read.
// Builds of one add-in for different releases share a ClassId this way.
bool taggedFor(const AddinRead& read, const InventorRelease& release, bool ownFolder) {
    return !read.file || ownFolder || tagsAllow(*read.file, release);
}

}  // namespace

std::vector<InventorRelease> LoadChecker::releasesAllowed(const AddinFile& file) {
    std::vector<InventorRelease> allowed;
    for (int year = kFirstKnownRelease; year <= kLatestKnownRelease; ++year) {
        InventorRelease release;
        release.year = year;
        if (tagsAllow(file, release)) allowed.push_back(release);
    }
    return allowed;
}

ReleaseVerdict LoadChecker::checkOne(const std::string& path, const AddinRead& read,
                                     const InventorRelease& release, bool ownFolder) {
    ReleaseVerdict verdict;
    verdict.release = release;
    const auto add = adder(verdict);
    const std::string name = releaseName(release);
    const std::string version = std::to_string(majorOfYear(release.year));
    // Tags that leave the release out: Inventor passes the file by, whatever else it holds.
    if (read.file && !ownFolder) {
        for (const VersionTag& tag : read.file->tags)
            if (!tagAllows(tag, releaseVersion(release)))
                add(Rule::TagsExclude, {{"release", name}, {"version", version}, {"tag", tagWords(tag)}});
        if (!verdict.reasons.empty()) {
            verdict.verdict = Verdict::NotForRelease;
            return verdict;
        }
    }
    for (const Finding& problem : read.problems) verdict.reasons.push_back(problem);
    if (const auto zone = zoneOf(path); zone && (*zone == 3 || *zone == 4))
        add(Rule::BlockedAddin, {{"site", zoneSite(*zone)}, {"zone", std::to_string(*zone)}});
    if (!read.file) {
        verdict.verdict = Verdict::WillNotLoad;
        return verdict;
    }
    const AddinFile& file = *read.file;

    if (flagSet(file.hidden)) add(Rule::Hidden);
    const std::optional<std::string>& automatic =
        file.loadAutomatically ? file.loadAutomatically : file.loadOnStartUp;
    if (automatic && !flagSet(automatic)) {
        add(Rule::NotAutomatic,
            {{"element", file.loadAutomatically ? "LoadAutomatically" : "LoadOnStartUp"},
             {"value", quoted(*automatic)}});
    } else if (!automatic && file.loadBehavior && *file.loadBehavior != "0") {
        add(Rule::NotAtStartUp, {{"value", quoted(*file.loadBehavior)}});
    }
    if (ownFolder && !file.tags.empty()) add(Rule::TagsIgnored, {{"release", name}});
    if (file.useInventorAssemblyContext) {
        const std::string& value = *file.useInventorAssemblyContext;
        const Rule rule = release.year < kFirstAssemblyContextRelease ? Rule::ContextNotRead
                          : value == "0"                              ? Rule::ContextOwn
                          : value == "1"                              ? Rule::ContextInventor
                                                                      : Rule::ContextOther;
        add(rule, {{"value", quoted(value)}, {"release", name}});
    }

    checkAssembly(verdict, path, file, release);
    return verdict;
}

void LoadChecker::checkAssembly(ReleaseVerdict& verdict, const std::string& path,
                                const AddinFile& file, const InventorRelease& release) {
    const auto add = adder(verdict);
    if (file.assembly.empty()) {
        verdict.verdict = verdict.reasons.empty() ? Verdict::Loads : Verdict::WillNotLoad;
        return;
    }
    const std::string assembly = quoted(file.assembly);
    if (hasUnnameable(file.assembly)) {
        add(Rule::AssemblyUnnameable, {{"assembly", assembly}});
        verdict.verdict = settled(verdict.reasons);
        return;
    }
    // A bare name is looked for in Inventor's Bin first, then beside the .addin.
    std::vector<std::string> places;
    const bool bare = file.assembly.find_first_of("\\/") == std::string::npos;
    if (isFullPath(file.assembly)) {
        places.push_back(file.assembly);
    } else {
        if (bare && release.installed())
            places.push_back(joinFolder(joinFolder(release.installLocation, "Bin"), file.assembly));
        places.push_back(joinFolder(folderOf(path), file.assembly));
    }
    std::string dllPath;
    for (const std::string& place : places)
        if (exists(place)) {
            dllPath = place;
            break;
        }
    if (dllPath.empty()) {
        std::string where;
        for (const std::string& place : places) where += (where.empty() ? "" : " or ") + place;
        add(Rule::AssemblyMissing, {{"assembly", assembly}, {"places", where}});
        verdict.verdict = Verdict::WillNotLoad;
        return;
    }
    const DllFacts& facts = dll(dllPath);
    // Only the .NET Framework refuses a marked assembly; .NET 8 and later and
    // LoadLibrary for native code do not look at the mark.
    if (facts.zone && (*facts.zone == 3 || *facts.zone == 4) && facts.pe.dotNet &&
        releaseRuntime(release) == Runtime::NetFramework)
        add(Rule::BlockedDll, {{"site", zoneSite(*facts.zone)}, {"zone", std::to_string(*facts.zone)}},
            dllPath);
    if (!facts.readable || (facts.pe.machine == Bits::Unknown && !facts.pe.dotNet)) {
        add(facts.readable ? Rule::NotADll : Rule::DllUnreadable, {}, dllPath);
        verdict.verdict = Verdict::WillNotLoad;
        return;
    }
    // The build's own rule: an image the file does not hold whole is refused.
    if (!facts.pe.damage.empty()) {
        add(Rule::Damaged, {{"damage", facts.pe.damage}}, dllPath);
        verdict.verdict = Verdict::WillNotLoad;
        return;
    }

    const bool anyCpu = facts.pe.dotNet && facts.pe.ilOnly && !facts.pe.requires32Bit;
    const Bits addinMachine =
        facts.pe.dotNet && facts.pe.requires32Bit ? Bits::X86 : facts.pe.machine;
    if (!anyCpu) checkMachine(verdict, release, addinMachine, dllPath);
    checkClass(verdict, file.classId, facts, addinMachine, dllPath);
    checkRuntime(verdict, release, facts, dllPath);
    verdict.verdict = settled(verdict.reasons);
}

// The machine: a .NET assembly for any CPU runs as the program that loads it.
void LoadChecker::checkMachine(ReleaseVerdict& verdict, const InventorRelease& release,
                               Bits addinMachine, const std::string& dllPath) {
    const auto add = adder(verdict);
    const std::string name = releaseName(release);
    const auto inventor = inventorMachine(release);
    const char* bits = bitsWords(addinMachine);
    if (!inventor && release.year >= kFirst64BitOnlyRelease) {
        if (addinMachine != Bits::X64)
            add(Rule::Machine64BitOnly, {{"bits", bits}, {"release", name}}, dllPath);
    } else if (!inventor) {
        add(Rule::MachineUnknown, {{"release", name}, {"bits", bits}}, dllPath);
    } else if (*inventor != addinMachine) {
        add(Rule::Machine, {{"bits", bits}, {"release", name}, {"inventorBits", bitsWords(*inventor)}},
            dllPath);
    }
}

// The class: the .addin's ClassId is the one the DLL declares, or a registered one.
void LoadChecker::checkClass(ReleaseVerdict& verdict, const std::string& classId,
                             const DllFacts& facts, Bits addinMachine, const std::string& dllPath) {
    const auto add = adder(verdict);
    if (isBracedGuid(classId)) {
        if (facts.pe.dotNet) {
            if (!facts.net || !facts.net->addinClass) {
                add(Rule::NoNetClass, {}, dllPath);
            } else if (!sameClsid(facts.net->addinClass->clsid, classId)) {
                add(Rule::NetClassMismatch,
                    {{"classId", classId},
                     {"className", facts.net->addinClass->className},
                     {"clsid", facts.net->addinClass->clsid}},
                    dllPath);
            }
        } else if (facts.declaration.source == DeclarationSource::EmbeddedManifest) {
            if (!sameClsid(facts.declaration.clsid, classId))
                add(Rule::ManifestClassMismatch,
                    {{"classId", classId}, {"clsid", facts.declaration.clsid}}, dllPath);
        } else if (!registered(classId, addinMachine)) {
            add(Rule::NotRegistered, {{"classId", classId}}, dllPath);
        }
    }

}

// The .NET runtime the DLL targets against the one the release runs.
void LoadChecker::checkRuntime(ReleaseVerdict& verdict, const InventorRelease& release,
                               const DllFacts& facts, const std::string& dllPath) {
    const auto add = adder(verdict);
    const std::string name = releaseName(release);
    if (facts.pe.dotNet && facts.net) {
        const unsigned wanted = targetedNetVersion(*facts.net);
        const Runtime runtime = releaseRuntime(release);
        const std::string target = facts.net->targetFramework.empty()
                                       ? std::string()
                                       : " (" + facts.net->targetFramework + ")";
        const auto update = firstUpdateRunning(release.year, wanted);
        const std::string net = std::to_string(wanted);
        if (wanted > runtimeNetVersion(runtime) && release.update == 0 && update) {
            add(Rule::RuntimeUpdateUnknown,
                {{"net", net},
                 {"target", target},
                 {"release", name},
                 {"runtime", runtimeName(runtime)},
                 {"update", std::to_string(release.year) + "." + std::to_string(*update)}},
                dllPath);
        } else if (wanted > runtimeNetVersion(runtime)) {
            add(Rule::Runtime,
                {{"net", net}, {"target", target}, {"release", name}, {"runtime", runtimeName(runtime)}},
                dllPath);
        } else if (wanted == 0 && runtime != Runtime::NetFramework) {
            add(Rule::RuntimeFramework, {{"release", name}, {"runtime", runtimeName(runtime)}},
                dllPath);
        }
    }
}

std::optional<Finding> LoadChecker::asideOf(const std::string& path, const AddinRead& read) {
    const bool folder = unnameableFolders_.count(pathKey(path)) != 0;
    if (folder || hasUnnameable(path))
        return ruleFinding(folder ? Rule::UnnameableFolder : Rule::UnnameableFile);
    return read.aside;
}

bool LoadChecker::registered(const std::string& classId, Bits machine) {
    const RegView view = machine == Bits::X86 ? RegView::Bits32 : RegView::Bits64;
    const std::string key = (view == RegView::Bits32 ? "32:" : "64:") + lowerAscii(classId);
    auto known = registered_.find(key);
    if (known == registered_.end())
        known = registered_
                    .emplace(key, !registry_
                                       .queryText(RegRoot::ClassesRoot,
                                                  "CLSID\\" + classId + "\\InprocServer32", "", view)
                                       .empty())
                    .first;
    return known->second;
}

CheckedAddin LoadChecker::checkAddin(const std::string& path, const std::string* text) {
    CheckedAddin checked;
    checked.file = path;
    static const AddinRead kUnread;
    const bool unnameable = !text && asideOf(path, kUnread);
    const AddinRead& read = unnameable ? kUnread : parsed(path, text);
    if (const auto aside = text ? read.aside : asideOf(path, read)) {
        checked.aside = aside;
        return checked;
    }
    if (read.file) {
        checked.name = read.file->displayName;
        checked.classId = read.file->classId;
    }
    std::vector<InventorRelease> releases = releases_;
    if (releases.empty() && read.file) releases = releasesAllowed(*read.file);
    if (releases.empty()) {
        // Nothing to check it for: it loads nowhere that is known, and a
        // file no release can read says so all the same.
        checked.problems = read.problems;
        return checked;
    }
    const auto folder = folderOfPath(machine_, releases_, path);
    for (const InventorRelease& release : releases) {
        const std::string name = releaseName(release);
        const bool served = folder && folderServes(*folder, machine_, release);
        const bool disputed = folder && !served && disputedFolder(*folder, machine_, release);
        const bool ownFolder = folder && folder->year == release.year && (served || disputed);
        ReleaseVerdict verdict = checkOne(path, read, release, ownFolder);
        if (verdict.verdict == Verdict::NotForRelease) {
            checked.releases.push_back(std::move(verdict));
            continue;
        }
        if (!folder) {
            verdict.notes.push_back(ruleFinding(Rule::OutsideFolders));
        } else if (disputed) {
            verdict.notes.push_back(ruleFinding(
                Rule::FolderDisputed,
                {{"folder", folder->path},
                 {"release", name},
                 {"sure", joinFolder(machine_.allUsersProfile, "Autodesk\\Inventor Addins")}}));
        } else if (!served) {
            const bool oldAllUsers =
                folder->year >= 2024 && folder->path.find("Bin") == std::string::npos;
            const std::string which =
                !folder->year  ? std::string()
                : oldAllUsers ? std::string(" (it is the folder that releases up to 2023 read)")
                              : " (it is Inventor " + std::to_string(folder->year) + "'s own folder)";
            verdict.reasons.push_back(ruleFinding(
                Rule::FolderNotRead, {{"folder", folder->path}, {"release", name}, {"which", which}}));
        }
        // The rest of the machine: the same file name for this user, the same class elsewhere.
        for (const Candidate& other : candidates(release)) {
            if (lowerAscii(other.path) == lowerAscii(path)) {
                if (!other.overriddenBy.empty()) {
                    verdict.verdict = Verdict::Overridden;
                    verdict.notes.push_back(
                        ruleFinding(Rule::Overridden, {{"release", name}}, other.overriddenBy));
                }
                continue;
            }
            if (!other.overriddenBy.empty() || checked.classId.empty()) continue;
            const AddinRead& otherRead = parsed(other.path, nullptr);
            if (otherRead.file && sameClsid(otherRead.file->classId, checked.classId) &&
                taggedFor(read, release, ownFolder) &&
                taggedFor(otherRead, release, other.folder.year == release.year))
                verdict.reasons.push_back(
                    ruleFinding(Rule::AlsoRead, {{"release", name}}, other.path));
        }
        if (verdict.verdict == Verdict::Overridden)
            verdict.reasons.erase(
                std::remove_if(verdict.reasons.begin(), verdict.reasons.end(),
                               [](const Finding& f) { return f.code == "duplicate"; }),
                verdict.reasons.end());
        else
            verdict.verdict = settled(verdict.reasons);
        checked.releases.push_back(std::move(verdict));
    }
    return checked;
}

std::vector<CheckedAddin> LoadChecker::checkFolder(const std::string& folder) {
    std::vector<CheckedAddin> checked;
    for (const std::string& path : addinFilesBelow(folder)) checked.push_back(checkAddin(path));
    tellBuildsTogether(checked);
    return checked;
}

std::vector<CheckedAddin> LoadChecker::checkMachine() {
    std::vector<CheckedAddin> checked;
    std::map<std::string, std::size_t> byPath;
    for (const InventorRelease& release : releases_) {
        const std::string name = releaseName(release);
        std::map<std::string, std::string> firstOfClass;  // lower-case ClassId -> its .addin
        for (const Candidate& candidate : candidates(release)) {
            static const AddinRead kUnread;
            const auto unnameable = asideOf(candidate.path, kUnread);
            const AddinRead& read = unnameable ? kUnread : parsed(candidate.path, nullptr);
            const std::string key = lowerAscii(candidate.path);
            if (!byPath.count(key)) {
                byPath[key] = checked.size();
                CheckedAddin addin;
                addin.file = candidate.path;
                addin.aside = unnameable ? unnameable : read.aside;
                if (read.file) {
                    addin.name = read.file->displayName;
                    addin.classId = read.file->classId;
                }
                checked.push_back(std::move(addin));
            }
            CheckedAddin& addin = checked[byPath[key]];
            if (addin.aside) continue;
            ReleaseVerdict verdict;
            if (!candidate.overriddenBy.empty()) {
                verdict.release = release;
                verdict.verdict = Verdict::Overridden;
                verdict.notes.push_back(
                    ruleFinding(Rule::Overridden, {{"release", name}}, candidate.overriddenBy));
                addin.releases.push_back(std::move(verdict));
                continue;
            }
            verdict =
                checkOne(candidate.path, read, release, candidate.folder.year == release.year);
            if (disputedFolder(candidate.folder, machine_, release))
                verdict.notes.push_back(ruleFinding(
                    Rule::FolderDisputed,
                    {{"folder", candidate.folder.path},
                     {"release", name},
                     {"sure", joinFolder(machine_.allUsersProfile, "Autodesk\\Inventor Addins")}}));
            if (read.file && isBracedGuid(read.file->classId) &&
                taggedFor(read, release, candidate.folder.year == release.year)) {
                const std::string cls = lowerAscii(read.file->classId);
                const auto first = firstOfClass.find(cls);
                if (first == firstOfClass.end()) {
                    firstOfClass[cls] = candidate.path;
                } else {
                    verdict.reasons.push_back(
                        ruleFinding(Rule::ReadFirst, {{"release", name}}, first->second));
                    verdict.verdict = Verdict::WillNotLoad;
                    ReleaseVerdict* firstVerdict = nullptr;
                    for (ReleaseVerdict& v : checked[byPath[lowerAscii(first->second)]].releases)
                        if (v.release.year == release.year) firstVerdict = &v;
                    if (firstVerdict)
                        firstVerdict->notes.push_back(
                            ruleFinding(Rule::FoundTwice, {}, candidate.path));
                }
            }
            addin.releases.push_back(std::move(verdict));
        }
    }
    for (CheckedAddin& addin : registryAddins()) checked.push_back(std::move(addin));
    tellBuildsTogether(checked);
    return checked;
}

std::vector<CheckedAddin> LoadChecker::registryAddins() {
    std::vector<CheckedAddin> found;
    const std::string category = lowerAscii(kInventorAddinCategory);
    for (const std::string& clsid : registry_.enumSubKeys(RegRoot::ClassesRoot, "CLSID")) {
        if (!isBracedGuid(clsid)) continue;
        const std::string key = "CLSID\\" + clsid;
        bool addin = false;
        for (const std::string& implemented :
             registry_.enumSubKeys(RegRoot::ClassesRoot, key + "\\Implemented Categories"))
            if (lowerAscii(implemented) == category) addin = true;
        if (!addin) continue;
        CheckedAddin checked;
        checked.file = "HKEY_CLASSES_ROOT\\" + key;
        checked.name = registry_.queryText(RegRoot::ClassesRoot, key, "");
        checked.classId = clsid;
        checked.registryBased = true;
        const std::string server =
            registry_.queryText(RegRoot::ClassesRoot, key + "\\InprocServer32", "");
        const bool viaRuntime = lowerAscii(fileNameOf(server)) == "mscoree.dll";
        for (const InventorRelease& release : releases_) {
            ReleaseVerdict verdict;
            verdict.release = release;
            const std::string name = releaseName(release);
            if (hidesRegistryAddins(release.year)) {
                const RegValue shown = registry_.queryValue(
                    RegRoot::CurrentUser, registryKeyOfYear(release.year) + "\\System\\Preferences",
                    kLoadRegisterBasedAddins, kRegDword, RegValue::ofInt(0), RegView::Own);
                if (shown.kind != RegValue::Kind::Int || shown.number != 1)
                    verdict.reasons.push_back(ruleFinding(Rule::RegistryHidden, {{"release", name}}));
            }
            if (server.empty()) {
                verdict.reasons.push_back(ruleFinding(Rule::NoServer));
            } else if (!viaRuntime && !files_.fileExists(server)) {
                verdict.reasons.push_back(
                    ruleFinding(Rule::ServerMissing, {{"server", quoted(server)}}, server));
            } else if (!viaRuntime) {
                const DllFacts& facts = dll(server);
                auto inventor = inventorMachine(release);
                if (!inventor && release.year >= kFirst64BitOnlyRelease) inventor = Bits::X64;
                if (facts.readable && inventor && facts.pe.machine != Bits::Unknown &&
                    !facts.pe.dotNet && facts.pe.machine != *inventor)
                    verdict.reasons.push_back(ruleFinding(Rule::Machine,
                                                          {{"bits", bitsWords(facts.pe.machine)},
                                                           {"release", name},
                                                           {"inventorBits", bitsWords(*inventor)}},
                                                          server));
            }
            verdict.verdict = verdict.reasons.empty() ? Verdict::Loads : Verdict::WillNotLoad;
            checked.releases.push_back(std::move(verdict));
        }
        found.push_back(std::move(checked));
    }
    return found;
}

void tellBuildsTogether(std::vector<CheckedAddin>& addins) {
    std::map<std::string, std::vector<CheckedAddin*>> byClass;  // lower-case ClassId
    for (CheckedAddin& addin : addins)
        if (!addin.registryBased && !addin.aside && isBracedGuid(addin.classId))
            byClass[lowerAscii(addin.classId)].push_back(&addin);
    for (auto& [cls, builds] : byClass) {
        if (builds.size() < 2) continue;
        std::map<int, std::vector<ReleaseVerdict*>> taken, passed;  // by release year
        for (CheckedAddin* build : builds)
            for (ReleaseVerdict& verdict : build->releases)
                (verdict.verdict == Verdict::NotForRelease ? passed : taken)[verdict.release.year]
                    .push_back(&verdict);
        for (auto& [year, verdicts] : passed) {
            if (taken.count(year)) continue;
            const std::string name = releaseName(verdicts.front()->release);
            verdicts.front()->notes.push_back(
                ruleFinding(Rule::NoBuild, {{"count", std::to_string(builds.size())},
                                            {"classId", builds.front()->classId},
                                            {"release", name}}));
        }
        for (auto& [year, verdicts] : taken) {
            // Told only where another build is passed by for its tags.
            if (verdicts.size() != 1 || verdicts.front()->verdict != Verdict::Loads ||
                !passed.count(year))
                continue;
            const std::string name = releaseName(verdicts.front()->release);
            verdicts.front()->notes.push_back(ruleFinding(Rule::BuildForRelease, {{"release", name}}));
        }
    }
}

std::vector<InventorRelease> installedReleases(Registry& registry) {
    std::vector<InventorRelease> found;
    const std::string root = "SOFTWARE\\Autodesk\\Inventor";
    for (const std::string& key : registry.enumSubKeys(RegRoot::LocalMachine, root)) {
        const auto year = yearOfRegistryKey(key);
        if (!year) continue;
        const std::string path = root + "\\" + key;
        InventorRelease release;
        release.year = *year;
        release.installLocation =
            registry.queryText(RegRoot::LocalMachine, path, "InstallLocation", RegView::Bits64);
        const std::string product =
            registry.queryText(RegRoot::LocalMachine, path, "ProductName", RegView::Bits64);
        if (release.installLocation.empty() || lowerAscii(product).find(" lt") != std::string::npos)
            continue;
        found.push_back(release);
    }
    return found;
}

std::string loadProblems(FileSystem& files, Registry& registry, const MachineFolders& machine,
                         const std::string& addinPath) {
    LoadChecker checker(files, registry, machine, installedReleases(registry));
    const CheckedAddin checked = checker.checkAddin(addinPath);
    std::string words;
    for (const ReleaseVerdict& verdict : checked.releases) {
        if (verdict.verdict != Verdict::WillNotLoad) continue;
        for (const Finding& reason : verdict.reasons) {
            words += "\r\n" + releaseName(verdict.release) + ": " + reason.words;
            if (!reason.file.empty()) words += " (" + reason.file + ")";
        }
    }
    if (words.empty()) return words;
    return fill(kMsgWillNotLoad, {{"addin", addinPath}, {"reasons", words}});
}

}  // namespace vantrel
