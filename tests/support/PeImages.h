// Small PE images made byte by byte for the tests.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::test {

inline void put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t width = 4) {
    for (std::size_t i = 0; i < width; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 64-bit PE image whose one section, .rsrc at RVA 0x1000 and file offset
// 0x200, holds `section` and is the resource directory.
inline std::string imageWithResources(const std::string& section) {
    constexpr std::size_t pe = 0x40, coff = pe + 4, optional = coff + 20, sections = optional + 240;
    std::string image(0x200, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put(image, 0x3C, pe);
    image.replace(pe, 4, std::string("PE\0\0", 4));
    put(image, coff, 0x8664, 2);
    put(image, coff + 2, 1, 2);      // one section
    put(image, coff + 16, 240, 2);   // optional header size
    put(image, optional, 0x20B, 2);  // PE32+
    put(image, optional + 108, 16);  // data directories
    put(image, optional + 112 + 8 * 2, 0x1000);
    put(image, optional + 112 + 8 * 2 + 4, static_cast<std::uint32_t>(section.size()));
    image.replace(sections, 5, ".rsrc");
    put(image, sections + 8, static_cast<std::uint32_t>(section.size()));
    put(image, sections + 12, 0x1000);
    put(image, sections + 16, static_cast<std::uint32_t>(section.size()));
    put(image, sections + 20, 0x200);
    return image + section;
}

// A 64-bit DLL image whose resources hold `manifest` as resource 2 of type
// 24 (the one its activation context comes from), language neutral.
inline std::string imageWithManifest(const std::string& manifest) {
    std::string section(0x60 + manifest.size(), '\0');
    const auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        put(section, at + 14, 1, 2);  // one entry, by id
        put(section, at + 16, id);
        put(section, at + 20, target);
    };
    directory(0x00, 24, 0x80000000 | 0x18);
    directory(0x18, 2, 0x80000000 | 0x30);
    directory(0x30, 0, 0x48);
    put(section, 0x48, 0x1000 + 0x60);
    put(section, 0x4C, static_cast<std::uint32_t>(manifest.size()));
    section.replace(0x60, manifest.size(), manifest);
    std::string image = imageWithResources(section);
    put(image, 0x40 + 4 + 18, 0x2022, 2);  // an executable DLL for a large address space
    return image;
}

// A PE32 header with no sections whose security directory points at a
// certificate table of `size` bytes at file offset `at`; the table is
// appended there.
inline std::string signedImage(std::uint32_t at, std::uint32_t size, std::uint16_t type = 2) {
    const auto put = [](std::string& b, std::size_t i, std::uint32_t v, int width) {
        for (int k = 0; k < width; ++k) b[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    std::string b(0x138, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put(b, 0x3C, 0x40, 4);
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    put(b, 0x44, 0x14C, 2);    // Machine
    put(b, 0x54, 0xE0, 2);     // SizeOfOptionalHeader
    put(b, 0x58, 0x10B, 2);    // PE32
    put(b, 0x58 + 92, 16, 4);  // NumberOfRvaAndSizes
    put(b, 0xB8 + 4 * 8, at, 4);
    put(b, 0xB8 + 4 * 8 + 4, size, 4);
    if (b.size() < at) b.resize(at, 'x');
    std::string table(size, '\0');
    if (size >= 8) {
        put(table, 0, size, 4);
        put(table, 4, 0x200, 2);
        put(table, 6, type, 2);
    }
    return b.substr(0, at) + table;
}

}  // namespace vantrel::test
