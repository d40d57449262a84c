// The manifests embedded in a DLL's resources: a real DLL built with
// mingw-w64's windres, and hand-made resource trees that are damaged on purpose.
#include "dllreader/PeResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "tests/support/PeImages.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using Manifests = std::vector<std::string>;

std::string fixtureSource(const std::string& name) {
    return test::readFile(test::sourcePath("tests/dllreader/fixtures/pemanifest/" + name));
}

std::string manifestDll() {
    return test::readFile(test::binaryPath("tests/pemanifest/PeManifest.dll"));
}

using test::imageWithResources;
using test::put;

// A sound tree: type 24 at 0x00, name 2 at 0x40, language 0x409 at 0x80,
// the data entry at 0xC0 and the manifest's bytes at 0xE0.
constexpr std::size_t kRoot = 0x00, kNames = 0x40, kLanguages = 0x80, kData = 0xC0, kBytes = 0xE0;
const std::string kManifest = "<assembly/>";

void directory(std::string& section, std::size_t at, std::uint16_t named, std::uint16_t ids) {
    put(section, at + 12, named, 2);
    put(section, at + 14, ids, 2);
}

void entry(std::string& section, std::size_t directoryAt, std::size_t index, std::uint32_t name,
           std::uint32_t target) {
    put(section, directoryAt + 16 + 8 * index, name);
    put(section, directoryAt + 16 + 8 * index + 4, target);
}

std::string soundTree() {
    std::string section(0x200, '\0');
    directory(section, kRoot, 0, 1);
    entry(section, kRoot, 0, 24, 0x80000000 | kNames);
    directory(section, kNames, 0, 1);
    entry(section, kNames, 0, 2, 0x80000000 | kLanguages);
    directory(section, kLanguages, 0, 1);
    entry(section, kLanguages, 0, 0x409, kData);
    put(section, kData, 0x1000 + kBytes);
    put(section, kData + 4, static_cast<std::uint32_t>(kManifest.size()));
    section.replace(kBytes, kManifest.size(), kManifest);
    return section;
}

TEST(EmbeddedManifests, ReadsEveryManifestInDirectoryOrder) {
    const Manifests expected = {fixtureSource("named.manifest"),
                                fixtureSource("PeManifest.manifest"),
                                fixtureSource("german.manifest")};
    EXPECT_EQ(embeddedManifests(manifestDll()), expected);
    EXPECT_EQ(embeddedManifests(imageWithResources(soundTree())), Manifests{kManifest});
}

// Resource 2, the one a DLL's activation context comes from, in each of its
// languages; the named manifest and other ids are left out.
TEST(EmbeddedManifests, ThoseOfOneIdInEachLanguage) {
    EXPECT_EQ(embeddedManifestsWithId(manifestDll(), 2),
              (Manifests{fixtureSource("PeManifest.manifest"), fixtureSource("german.manifest")}));
    EXPECT_EQ(embeddedManifestsWithId(manifestDll(), 1), Manifests());
    EXPECT_EQ(embeddedManifestsWithId(manifestDll(), 0), Manifests());
    EXPECT_EQ(embeddedManifestsWithId(imageWithResources(soundTree()), 2), Manifests{kManifest});
    std::string damaged = soundTree();
    entry(damaged, kNames, 0, 2, 0x80000000 | kRoot);
    EXPECT_EQ(embeddedManifestsWithId(imageWithResources(damaged), 2), Manifests());
}

// The certificate table's entry (data directory 4) marks a signed image.
TEST(EmbeddedManifests, ASignatureIsSeenByItsDirectory) {
    std::string image = imageWithResources(soundTree());
    EXPECT_FALSE(hasSecurityDirectory(image));
    constexpr std::size_t securityEntry = 0x40 + 4 + 20 + 112 + 8 * 4;
    put(image, securityEntry, static_cast<std::uint32_t>(image.size()));
    put(image, securityEntry + 4, 8);
    EXPECT_TRUE(hasSecurityDirectory(image));
    EXPECT_FALSE(hasSecurityDirectory("MZ"));
}

TEST(EmbeddedManifests, FilesWithoutOneGiveNone) {
    EXPECT_EQ(
        embeddedManifests(test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll"))),
        Manifests());
    EXPECT_EQ(embeddedManifests("MZ but nothing more"), Manifests());
    EXPECT_EQ(embeddedManifests(""), Manifests());
    std::string otherTypes = soundTree();
    entry(otherTypes, kRoot, 0, 16, 0x80000000 | kNames);  // RT_VERSION only
    EXPECT_EQ(embeddedManifests(imageWithResources(otherTypes)), Manifests());
}

TEST(EmbeddedManifests, DamagedTreesGiveNone) {
    const auto damaged = [](const std::function<void(std::string&)>& damage) {
        std::string section = soundTree();
        damage(section);
        return imageWithResources(section);
    };
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"a name directory that is the root again",
         damaged([](std::string& s) { entry(s, kNames, 0, 2, 0x80000000 | kRoot); })},
        {"a language directory that points to itself",
         damaged([](std::string& s) { entry(s, kLanguages, 0, 0x409, 0x80000000 | kLanguages); })},
        {"a type entry straight to data",
         damaged([](std::string& s) { entry(s, kRoot, 0, 24, kData); })},
        {"two names sharing one language directory", damaged([](std::string& s) {
             directory(s, kNames, 0, 2);
             entry(s, kNames, 1, 3, 0x80000000 | kLanguages);
         })},
        {"two languages sharing one data entry", damaged([](std::string& s) {
             directory(s, kLanguages, 0, 2);
             entry(s, kLanguages, 1, 0x407, kData);
         })},
        {"a huge entry count",
         damaged([](std::string& s) { directory(s, kNames, 0xFFFF, 0xFFFF); })},
        {"a directory past the section",
         damaged([](std::string& s) { entry(s, kRoot, 0, 24, 0x80000000 | 0x7FFFFFF0); })},
        {"a data entry past the section",
         damaged([](std::string& s) { entry(s, kLanguages, 0, 0x409, 0x1FC); })},
        {"data outside every section", damaged([](std::string& s) { put(s, kData, 0x7FFFFFF0); })},
        {"data running past the section",
         damaged([](std::string& s) { put(s, kData + 4, 0x200); })},
        {"data larger than the file",
         damaged([](std::string& s) { put(s, kData + 4, 0xFFFFFFF0); })},
    };
    for (const auto& c : cases) EXPECT_EQ(embeddedManifests(c.image), Manifests()) << c.what;
}

// The real DLL cut short anywhere: all of its manifests or none.
TEST(EmbeddedManifests, TruncatedCopiesGiveAllOrNone) {
    const std::string image = manifestDll();
    const Manifests whole = embeddedManifests(image);
    ASSERT_EQ(whole.size(), 3u);
    for (std::size_t size = 0; size < image.size(); ++size) {
        const std::string cut = image.substr(0, size);
        const Manifests found = embeddedManifests(cut);
        if (!found.empty()) {
            EXPECT_EQ(found, whole) << "cut at " << size;
        }
    }
}

// Every byte from the resource section's start flipped in turn: whatever it
// finds, it reads inside the buffer and comes back.
TEST(EmbeddedManifests, FlippedBytesNeverReadOutside) {
    const std::string image = manifestDll();
    const std::size_t manifest = image.find("<assembly");
    ASSERT_NE(manifest, std::string::npos);
    const std::size_t from = manifest > 0x400 ? manifest - 0x400 : 0;
    std::size_t changed = 0;
    for (std::size_t at = from; at < manifest + 0x20; ++at) {
        for (unsigned char mask : {0xFFu, 0x80u, 0x01u}) {
            std::string copy = image;
            copy[at] = static_cast<char>(copy[at] ^ mask);
            if (embeddedManifests(copy).size() != 3) ++changed;
        }
    }
    EXPECT_GT(changed, 0u);
}

}  // namespace
}  // namespace vantrel
