#include "dllreader/PeResources.h"

#include <cstdint>
#include <unordered_set>

#include "dllreader/PeImage.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kManifestType = 24;  // RT_MANIFEST
constexpr std::uint32_t kSubdirectory = 0x80000000;
constexpr std::uint32_t kNamed = 0x80000000;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// The certificate table: a file offset, not an address.
constexpr std::size_t kSecurityDirectoryIndex = 4;

// One walk over the three levels of the resource tree (type, name,
// language). A sound tree holds each directory and entry once, so anything
// seen twice, or more entries than the section can hold, means damage.
class ResourceWalk {
public:
    ResourceWalk(const PeImage& pe, std::string_view section, std::size_t limit)
        : pe_(pe), section_(section), budget_(section.size() / kEntrySize), limit_(limit) {}

    // With onlyId, only the manifests of that id, and their languages in
    // `languages` when it is given.
    bool manifests(std::vector<std::string>& found, std::uint32_t onlyId = 0,
                   std::vector<std::uint32_t>* languages = nullptr) {
        std::vector<std::uint32_t> nameDirectories, languageDirectories, dataEntries;
        if (!entries(0, nameDirectories, kManifestType)) return false;
        if (onlyId) {
            std::vector<std::uint32_t> all;
            all.swap(nameDirectories);
            for (std::uint32_t names : all) {
                if (!subdirectory(names) ||
                    !entries(names & ~kSubdirectory, nameDirectories, onlyId))
                    return false;
            }
            // Each of those is a language directory of the id wanted.
            for (std::uint32_t directory : nameDirectories) {
                dataEntries.clear();
                if (!subdirectory(directory) ||
                    !entries(directory & ~kSubdirectory, dataEntries, 0, languages))
                    return false;
                for (std::uint32_t entry : dataEntries)
                    if (!data(entry, found)) return false;
            }
            return true;
        }
        for (std::uint32_t names : nameDirectories) {
            languageDirectories.clear();
            if (!subdirectory(names) || !entries(names & ~kSubdirectory, languageDirectories, 0))
                return false;
            for (std::uint32_t languages : languageDirectories) {
                dataEntries.clear();
                if (!subdirectory(languages) ||
                    !entries(languages & ~kSubdirectory, dataEntries, 0))
                    return false;
                for (std::uint32_t entry : dataEntries)
                    if (!data(entry, found)) return false;
            }
        }
        return true;
    }

private:
    // The targets of a directory's entries (named ones first, then ids, as
    // stored); with onlyId, only those of the id entries equal to it.
    // names: where the names of the entries taken go, when given.
    bool entries(std::uint32_t offset, std::vector<std::uint32_t>& targets, std::uint32_t onlyId,
                 std::vector<std::uint32_t>* names = nullptr) {
        std::uint16_t named = 0, ids = 0;
        if (!seen_.insert(offset).second || !readU16(section_, std::size_t(offset) + 12, named) ||
            !readU16(section_, std::size_t(offset) + 14, ids))
            return false;
        const std::size_t count = std::size_t(named) + ids;
        if (count > budget_) return false;
        budget_ -= count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = std::size_t(offset) + kDirectoryHeaderSize + kEntrySize * i;
            std::uint32_t name = 0, target = 0;
            if (!readU32(section_, at, name) || !readU32(section_, at + 4, target)) return false;
            if (onlyId && ((name & kNamed) || name != onlyId)) continue;
            targets.push_back(target);
            if (names) names->push_back(name);
        }
        return true;
    }

    static bool subdirectory(std::uint32_t target) { return (target & kSubdirectory) != 0; }

    bool data(std::uint32_t target, std::vector<std::string>& found) {
        std::uint32_t rva = 0, size = 0;
        if (subdirectory(target) || !seen_.insert(target).second ||
            !readU32(section_, target, rva) || !readU32(section_, std::size_t(target) + 4, size) ||
            std::size_t(target) + kDataEntrySize > section_.size())
            return false;
        // Sound resources never add up to more than the file itself.
        if (size > limit_) return false;
        limit_ -= size;
        const std::string_view bytes = pe_.atRva(rva, size);
        if (bytes.size() != size) return false;
        found.emplace_back(bytes);
        return true;
    }

    const PeImage& pe_;
    std::string_view section_;
    std::size_t budget_;
    std::size_t limit_;
    std::unordered_set<std::uint32_t> seen_;
};

}  // namespace

namespace {

std::vector<std::string> manifestsOf(std::string_view image, std::uint32_t onlyId,
                                     std::vector<std::uint32_t>* languages) {
    const PeImage pe(image);
    const DataDirectory resources = pe.directory(kResourceDirectory);
    if (!pe.valid() || !resources.rva || !resources.size) return {};
    // Directory offsets count from the directory's start; its entries and
    // strings lie in the rest of its section.
    const std::string_view section = pe.fromRva(resources.rva);
    std::vector<std::string> found;
    ResourceWalk walk(pe, section, image.size());
    std::vector<std::uint32_t> names;
    if (!walk.manifests(found, onlyId, &names)) return {};
    if (languages) *languages = names;
    return found;
}

}  // namespace

std::vector<std::string> embeddedManifests(std::string_view image) {
    return manifestsOf(image, 0, nullptr);
}

std::vector<std::string> embeddedManifestsWithId(std::string_view image, std::uint32_t id,
                                                 std::vector<std::uint32_t>* languages) {
    if (languages) languages->clear();
    return id ? manifestsOf(image, id, languages) : std::vector<std::string>();
}

bool hasSecurityDirectory(std::string_view image) {
    const PeImage pe(image);
    const DataDirectory security = pe.directory(kSecurityDirectoryIndex);
    return pe.valid() && security.rva != 0 && security.size != 0;
}

}  // namespace vantrel
