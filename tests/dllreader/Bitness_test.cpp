// The add-in DLL's machine, read from its PE header.
#include "dllreader/Bitness.h"

#include <gtest/gtest.h>

#include "project/AddinProject.h"
#include "project/FileSystem.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

// A minimal image: "MZ", the PE offset at 0x3C, then "PE\0\0" and Machine.
std::string image(unsigned machine, unsigned peOffset = 0x80) {
    std::string bytes(peOffset + 24, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((peOffset >> (8 * i)) & 0xFF);
    bytes.replace(peOffset, 4, std::string("PE\0\0", 4));
    bytes[peOffset + 4] = static_cast<char>(machine & 0xFF);
    bytes[peOffset + 5] = static_cast<char>(machine >> 8);
    return bytes;
}

TEST(PeMachine, TellsX86FromX64AndRefusesEverythingElse) {
    std::string badSignature = image(0x8664);
    badSignature[0x80] = 'N';
    std::string pastTheEnd = image(0x14C);
    pastTheEnd[0x3D] = 0x7F;  // the PE offset points far beyond the file
    const struct {
        const char* what;
        std::string bytes;
        Bits expected;
    } cases[] = {
        {"i386", image(0x14C), Bits::X86},
        {"amd64", image(0x8664), Bits::X64},
        {"amd64, PE header right after the DOS header", image(0x8664, 0x40), Bits::X64},
        {"arm64", image(0xAA64), Bits::Unknown},
        {"not PE", badSignature, Bits::Unknown},
        {"PE offset past the end", pastTheEnd, Bits::Unknown},
        {"cut before Machine", image(0x14C).substr(0, 0x85), Bits::Unknown},
        {"text file", std::string(200, 'x'), Bits::Unknown},
        {"empty", std::string(), Bits::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(peMachine(c.bytes), c.expected) << c.what;
}

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Real DLLs, whole and damaged: a damaged one is named with the part the file
// does not hold, whatever its metadata still says.
TEST(ReadPe, AnImageTheFileDoesNotHoldWholeIsDamaged) {
    const std::string net = test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll"));
    const std::string native = test::readFile(test::binaryPath("tests/pemanifest/PeManifest.dll"));
    ASSERT_GT(net.size(), 1024u);
    const std::size_t pe = getU32(net, 0x3C);
    // PE32 (mcs's AnyCPU): the data directories follow 96 bytes of the optional header.
    const std::size_t directories = pe + 24 + 96;
    std::string signedTooShort = net;
    putU32(signedTooShort, directories + 8 * 4, static_cast<std::uint32_t>(net.size() - 8));
    putU32(signedTooShort, directories + 8 * 4 + 4, 64);
    // The CLR header (72 bytes, runtime 2.5) and its metadata's size.
    std::string metadataTooLarge = net;
    const std::size_t clr = net.find(std::string("\x48\0\0\0\x02\0\x05\0", 8));
    ASSERT_NE(clr, std::string::npos);
    putU32(metadataTooLarge, clr + 12, 0x00100000);
    std::string sectionTablePast = net;
    sectionTablePast[pe + 6] = sectionTablePast[pe + 7] =
        static_cast<char>(0xFF);  // 65,535 sections

    const struct {
        const char* what;
        std::string bytes;
        std::string damage;
    } cases[] = {
        {"a whole .NET DLL", net, ""},
        {"a whole native DLL", native, ""},
        {"a .NET DLL cut in half", net.substr(0, net.size() / 2),
         "its section .text runs past the end of the file"},
        {"one cut a byte short", net.substr(0, net.size() - 1),
         "its section .reloc runs past the end of the file"},
        {"one cut in its headers", net.substr(0, pe + 200),
         "its headers run past the end of the file"},
        {"more sections than the headers hold", sectionTablePast,
         "its section table runs past the end of the file"},
        {"a certificate table past the end", signedTooShort,
         "its certificate table runs past the end of the file"},
        {".NET metadata larger than its section", metadataTooLarge,
         "its .NET metadata is not in the file whole"},
        {"no PE image at all", "MZ not really", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PeInfo info = readPe(c.bytes);
        EXPECT_EQ(info.damage, c.damage);
    }
    // What the metadata says does not save a cut DLL from the build check.
    AddinProject p;
    p.dllPath = "C:\\Addins\\Cut.dll";
    p.dllDamage = readPe(net.substr(0, net.size() / 2)).damage;
    EXPECT_EQ(buildCheck(p),
              "C:\\Addins\\Cut.dll is not an add-in: the file is damaged (its section "
              ".text runs past the end of the file).");
}

// Real assemblies built by mcs for each platform, and a native DLL image.
TEST(ReadPe, TellsDotNetAssembliesAndTheirPlatformFromNativeDlls) {
    StdFileSystem files;
    const auto fixture = [](const char* platform) {
        return test::binaryPath(std::string("tests/dotnet/DotNetAddin-") + platform + ".dll");
    };
    const struct {
        const char* what;
        PeInfo info;
        Bits on64, on32;  // the bitness it runs as on 64-bit and on 32-bit Windows
    } cases[] = {
        {"anycpu", dllInfo(files, fixture("anycpu")), Bits::X64, Bits::X86},
        {"x86", dllInfo(files, fixture("x86")), Bits::X86, Bits::X86},
        {"x64", dllInfo(files, fixture("x64")), Bits::X64, Bits::X64},
        {"native x64", readPe(image(0x8664)), Bits::X64, Bits::X64},
        {"native x86", readPe(image(0x14C)), Bits::X86, Bits::X86},
        {"not PE", readPe("text"), Bits::Unknown, Bits::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.what;
        EXPECT_EQ(c.info.dotNet, name.rfind("native", 0) != 0 && name != "not PE");
        EXPECT_EQ(addinBits(c.info, Bits::X64), c.on64);
        EXPECT_EQ(addinBits(c.info, Bits::X86), c.on32);
    }
    EXPECT_TRUE(cases[0].info.ilOnly);
    EXPECT_FALSE(cases[0].info.requires32Bit);
    EXPECT_TRUE(cases[1].info.requires32Bit);
}

TEST(DllBits, ReadsTheFileAndGivesUnknownWhenItCannot) {
    const std::string folder = test::scratchFolder("bitness");
    const std::string dll = test::joinPath(folder, "Widget.dll");
    test::writeFile(dll, image(0x8664));
    StdFileSystem files;
    EXPECT_EQ(dllBits(files, dll), Bits::X64);
    EXPECT_EQ(dllBits(files, test::joinPath(folder, "missing.dll")), Bits::Unknown);
    EXPECT_EQ(dllBits(files, ""), Bits::Unknown);
}

}  // namespace
}  // namespace vantrel
