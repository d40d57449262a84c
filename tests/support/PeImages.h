// Small PE images made byte by byte for the tests.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::test {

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
    put(b, 0x44, 0x14C, 2);     // Machine
    put(b, 0x54, 0xE0, 2);      // SizeOfOptionalHeader
    put(b, 0x58, 0x10B, 2);     // PE32
    put(b, 0x58 + 92, 16, 4);   // NumberOfRvaAndSizes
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
