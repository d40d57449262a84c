// What a .NET add-in declares about itself in its metadata, read from real
// assemblies compiled by mcs, and from damaged copies of them.
#include "dllreader/NetMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/support/TestPaths.h"

namespace vantrel {

bool operator==(const NetAddinClass& a, const NetAddinClass& b) {
    return a.clsid == b.clsid && a.className == b.className;
}

bool operator==(const NetAssemblyFacts& a, const NetAssemblyFacts& b) {
    return a.addinClass == b.addinClass && a.targetFramework == b.targetFramework &&
           a.netCore == b.netCore;
}

namespace {

constexpr unsigned kTypeDefTable = 0x02, kInterfaceImplTable = 0x09, kCustomAttributeTable = 0x0C,
                   kNestedClassTable = 0x29;

// The fixtures' metadata (root, tables and heaps) lies within this many bytes of its root.
constexpr std::size_t kMetadataSpan = 1200;

std::string netAddin(const std::string& name) {
    return test::readFile(test::binaryPath("tests/netaddins/" + name + ".dll"));
}

// Every occurrence of `from` replaced by `to`, which has the same length.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
    EXPECT_EQ(from.size(), to.size());
    std::size_t found = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos;
         at = bytes.find(from, at + 1)) {
        bytes.replace(at, to.size(), to);
        ++found;
    }
    EXPECT_GT(found, 0u) << from;
    return bytes;
}

void putLittle(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getLittle(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Every row of a table with the 2-byte cell at word `word` of the row changed;
// the fixtures are small, so every index is 2 bytes wide.
std::string withColumn(std::string image, unsigned table, std::size_t word,
                       std::uint32_t (*change)(std::uint32_t)) {
    const auto span = metadataTableSpan(image, table);
    EXPECT_TRUE(span && span->rows) << "table " << table;
    if (!span) return image;
    for (std::uint32_t row = 0; row < span->rows; ++row) {
        const std::size_t at = span->offset + std::size_t(row) * span->rowSize + 2 * word;
        putLittle(image, at, change(getLittle(image, at, 2)), 2);
    }
    return image;
}

TEST(NetMetadata, FindsTheAddinClassItsClsidNameAndFramework) {
    const struct {
        const char* fixture;
        const char* clsid;  // empty: no add-in class
        const char* className;
        const char* framework;
        bool netCore;
    } cases[] = {
        {"AddinProgId", "{3F2A9C4E-1B7D-4E60-A5C8-0D9E7F6B5A41}", "VantrelTest.ProgIdAddin", "",
         false},
        {"AddinNoProgId", "{8D41B6F0-2C3E-4A57-9E18-B2C4D6E8FA03}",
         "VantrelTest.Widgets.WidgetAddin", "", false},
        {"AddinNested", "{C0FFEE00-1234-4BCD-8EF0-A1B2C3D4E5F6}", "VantrelTest.Outer+Inner", "",
         false},
        {"AddinSeveral", "{A1B2C3D4-0000-4111-8222-333344445555}", "VantrelTest.SecondAddin", "",
         false},
        {"AddinOwnInterface", "{7C8D9E0F-1A2B-4C3D-8E4F-5A6B7C8D9E0F}",
         "VantrelTest.SelfContainedAddin", "", false},
        {"AddinNet8", "{5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D}", "VantrelTest.Net8Addin",
         ".NETCoreApp,Version=v8.0", true},
        {"AddinNet48", "{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}", "VantrelTest.Net48Addin",
         ".NETFramework,Version=v4.8", false},
        {"AddinSystemRuntime", "{9E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B}", "VantrelTest.CoreAddin",
         "", false},
        {"AddinAbstractBase", "{0AAA0002-0000-4111-8222-333344445555}", "VantrelTest.ConcreteAddin",
         "", false},
        {"AddinHiddenFirst", "{0BBB0005-0000-4111-8222-333344445555}", "VantrelTest.VisibleAddin",
         "", false},
        {"AddinInherited", "{0CCC0001-0000-4111-8222-333344445555}", "VantrelTest.Inherited", "",
         false},
        {"AddinNone", "", "", "", false},
        {"Autodesk.Inventor.Interop", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto facts = readNetMetadata(netAddin(c.fixture));
        ASSERT_TRUE(facts);
        if (*c.clsid) {
            ASSERT_TRUE(facts->addinClass);
            EXPECT_EQ(facts->addinClass->clsid, c.clsid);
            EXPECT_EQ(facts->addinClass->className, c.className);
        } else {
            EXPECT_FALSE(facts->addinClass);
        }
        EXPECT_EQ(facts->targetFramework, c.framework);
        EXPECT_EQ(facts->netCore, c.netCore);
    }
}

// Without the one class Inventor could create, the classes it could not
// (abstract, internal, nested in an internal class, [ComVisible(false)], an
// interface) are never taken, though each has a [Guid] and the interface.
TEST(NetMetadata, OnlyAClassInventorCouldCreateIsTheAddin) {
    const struct {
        const char* fixture;
        const char* creatableGuid;
    } cases[] = {
        {"AddinAbstractBase", "0aaa0002-"},
        {"AddinHiddenFirst", "0bbb0005-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string unreadable = c.creatableGuid;
        unreadable[7] = 'g';
        const auto facts =
            readNetMetadata(patched(netAddin(c.fixture), c.creatableGuid, unreadable));
        ASSERT_TRUE(facts);
        EXPECT_FALSE(facts->addinClass) << facts->addinClass->className;
    }
}

TEST(NetMetadata, AClassWithAGuidButNotTheAddinInterfaceIsNoAddin) {
    const auto facts =
        readNetMetadata(test::readFile(test::binaryPath("tests/dotnet/DotNetAddin-anycpu.dll")));
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->addinClass);
}

TEST(NetMetadata, NativeDllsAndOtherFilesHaveNoMetadata) {
    EXPECT_FALSE(
        readNetMetadata(test::readFile(test::binaryPath("tests/pemanifest/PeManifest.dll"))));
    EXPECT_FALSE(readNetMetadata("MZ not a program"));
    EXPECT_FALSE(readNetMetadata(""));
}

// Without a framework attribute, System.Runtime and no mscorlib among the
// references means .NET (Core): hide mscorlib's name from the references.
TEST(NetMetadata, ReferencingSystemRuntimeWithoutMscorlibIsNetCore) {
    const std::string image = netAddin("AddinSystemRuntime");
    const auto withMscorlib = readNetMetadata(image);
    const auto without =
        readNetMetadata(patched(image, std::string("mscorlib\0", 9), std::string("xscorlib\0", 9)));
    ASSERT_TRUE(withMscorlib && without);
    EXPECT_FALSE(withMscorlib->netCore);
    EXPECT_TRUE(without->netCore);
    EXPECT_EQ(without->addinClass, withMscorlib->addinClass);
}

TEST(NetMetadata, GuidFormsRegAsmReadsAreWrittenAsTheRegistryDoesOthersGiveNoClsid) {
    const std::string image = netAddin("AddinProgId");
    const std::string source = "3f2a9c4e-1b7d-4e60-a5c8-0d9e7f6b5a41";
    const struct {
        std::string guid;  // the same length as the source's
        const char* clsid;
    } cases[] = {
        {"3F2A9C4E-1b7d-4E60-a5c8-0D9E7F6B5A41", "{3F2A9C4E-1B7D-4E60-A5C8-0D9E7F6B5A41}"},
        {"  3f2a9c4e1b7d4e60a5c80d9e7f6b5a41  ", "{3F2A9C4E-1B7D-4E60-A5C8-0D9E7F6B5A41}"},
        {"3f2a9c4e-1b7d-4e60-a5c8-0d9e7f6b5a4g", ""},
        {"3f2a9c4e+1b7d-4e60-a5c8-0d9e7f6b5a41", ""},
        {"{3f2a9c4e-1b7d-4e60-a5c8-0d9e7f6b5a4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        const auto facts = readNetMetadata(patched(image, source, c.guid));
        ASSERT_TRUE(facts);
        if (*c.clsid) {
            ASSERT_TRUE(facts->addinClass);
            EXPECT_EQ(facts->addinClass->clsid, c.clsid);
        } else {
            EXPECT_FALSE(facts->addinClass);
        }
    }
}

// A copy cut short anywhere reads as nothing, or, when only what follows the
// metadata is gone, as the whole file does.
TEST(NetMetadata, TruncatedCopiesReadAsNothingOrAsTheWhole) {
    for (const char* fixture : {"AddinProgId", "AddinNet8", "AddinNested", "AddinSeveral"}) {
        SCOPED_TRACE(fixture);
        const std::string image = netAddin(fixture);
        const auto whole = readNetMetadata(image);
        ASSERT_TRUE(whole && whole->addinClass);
        std::size_t nothing = 0;
        // Every cut through the metadata, then one every 64 bytes past it.
        const std::size_t metadataEnd = image.find("BSJB") + kMetadataSpan;
        for (std::size_t size = 0; size < image.size(); size += size < metadataEnd ? 1 : 64) {
            // A copy of its own, so the sanitizer sees any read past its end.
            const std::string cut = image.substr(0, size);
            const auto facts = readNetMetadata(cut);
            if (!facts) {
                ++nothing;
            } else {
                EXPECT_EQ(*facts, *whole) << "cut at " << size;
            }
        }
        // At least every cut before the end of the metadata's root.
        EXPECT_GT(nothing, image.find("BSJB"));
    }
}

// Every byte of the metadata flipped in turn: whatever it reads, it reads
// inside the buffer and comes back.
TEST(NetMetadata, FlippedBytesInTheMetadataNeverReadOutside) {
    for (const char* fixture : {"AddinProgId", "AddinNested", "AddinNet8"}) {
        SCOPED_TRACE(fixture);
        const std::string image = netAddin(fixture);
        const std::size_t root = image.find("BSJB");
        ASSERT_NE(root, std::string::npos);
        std::size_t changed = 0;
        for (std::size_t at = root; at < std::min(image.size(), root + kMetadataSpan); ++at) {
            for (unsigned char mask : {0xFFu, 0x80u, 0x01u}) {
                std::string copy = image;
                copy[at] = static_cast<char>(copy[at] ^ mask);
                const auto facts = readNetMetadata(copy);
                if (!facts || !facts->addinClass) ++changed;
            }
        }
        EXPECT_GT(changed, 0u);
    }
}

// Damage that a flipped byte rarely makes: each reads as nothing or as no class.
TEST(NetMetadata, HostileCountsOffsetsAndIndexesGiveNothing) {
    const std::string image = netAddin("AddinNested");
    const std::size_t root = image.find("BSJB");
    const std::size_t tablesHeader = image.find(std::string("#~\0", 3), root);
    const std::size_t stringsHeader = image.find("#Strings", root);
    const std::size_t blobHeader = image.find("#Blob", root);
    ASSERT_NE(root, std::string::npos);
    ASSERT_NE(tablesHeader, std::string::npos);
    ASSERT_NE(stringsHeader, std::string::npos);
    ASSERT_NE(blobHeader, std::string::npos);
    const std::size_t tables = root + getLittle(image, tablesHeader - 8, 4);
    const std::size_t rowCounts = tables + 24;

    const auto changed = [&](std::size_t at, std::uint32_t value, std::size_t width = 4) {
        std::string copy = image;
        putLittle(copy, at, value, width);
        return copy;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool metadataReadable;  // facts, but no add-in class
    } cases[] = {
        {"huge Module row count", changed(rowCounts, 0xFFFFFFFF), false},
        {"huge TypeDef row count", changed(rowCounts + 8, 0xFFFFFFFF), false},
        {"TypeDef row count just past the stream", changed(rowCounts + 8, 0x10000), false},
        {"tables stream offset past the end", changed(tablesHeader - 8, 0x7FFFFFF0), false},
        {"tables stream size past the end", changed(tablesHeader - 4, 0xFFFFFFFF), false},
        {"strings stream offset past the end", changed(stringsHeader - 8, 0xFFFFFFF0), false},
        {"stream count huge", changed(tablesHeader - 10, 0xFFFF, 2), false},
        {"version length huge", changed(root + 12, 0xFFFFFFF0), false},
        {"signature", changed(root, 0x424A5343), false},
        {"every heap index wide", changed(tables + 6, 0x07, 1), false},
        {"strings heap of one byte", changed(stringsHeader - 4, 1), true},
        {"blob heap of one byte", changed(blobHeader - 4, 1), true},
        {"type names past the strings heap",
         withColumn(image, kTypeDefTable, 2, [](std::uint32_t) { return 0xFFFFu; }), true},
        {"interfaces with a tag naming no table",
         withColumn(image, kInterfaceImplTable, 1, [](std::uint32_t v) { return v | 3u; }), true},
        {"interfaces past the TypeRef table",
         withColumn(image, kInterfaceImplTable, 1,
                    [](std::uint32_t v) { return (v & 3u) | 0xFFF0u; }),
         true},
        {"implementing classes past the TypeDef table",
         withColumn(image, kInterfaceImplTable, 0, [](std::uint32_t) { return 0xFFFFu; }), true},
        {"attribute constructors with an unused tag",
         withColumn(image, kCustomAttributeTable, 1, [](std::uint32_t v) { return v & ~7u; }),
         true},
        {"attribute parents with a tag naming no table",
         withColumn(image, kCustomAttributeTable, 0, [](std::uint32_t v) { return v | 31u; }),
         true},
        {"attribute values past the blob heap",
         withColumn(image, kCustomAttributeTable, 2, [](std::uint32_t) { return 0xFFFFu; }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto facts = readNetMetadata(c.bytes);
        EXPECT_EQ(facts.has_value(), c.metadataReadable);
        if (facts) {
            EXPECT_FALSE(facts->addinClass);
        }
    }
}

// A nested class whose enclosing class is itself never reaches a public
// type at the top: the walk ends, and the class is not one Inventor could create.
TEST(NetMetadata, ALoopOfEnclosingClassesEnds) {
    std::string image = netAddin("AddinNested");
    const auto span = metadataTableSpan(image, kNestedClassTable);
    ASSERT_TRUE(span && span->rows == 1 && span->rowSize == 4);
    putLittle(image, span->offset + 2, getLittle(image, span->offset, 2), 2);
    const auto facts = readNetMetadata(image);
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->addinClass);
}

// Base classes that lead back to themselves implement nothing, and the walk ends.
TEST(NetMetadata, ALoopOfBaseClassesEnds) {
    const std::string image = netAddin("AddinInherited");
    // Every type's base is the TypeDef row 3 (a coded index with tag 0), row 3's too.
    const auto facts =
        readNetMetadata(withColumn(image, kTypeDefTable, 4, [](std::uint32_t) { return 3u << 2; }));
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->addinClass);
}

}  // namespace
}  // namespace vantrel
