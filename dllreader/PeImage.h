// A PE image read from its bytes: bounded little-endian reads, the section
// table, and the mapping from relative virtual addresses to file bytes.
// Every read is checked against the buffer; nothing here trusts the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// A little-endian number of `width` bytes (1 to 8) at `at`; false when the
// bytes run past the end.
bool readLittle(std::string_view bytes, std::size_t at, std::size_t width, std::uint64_t& value);
bool readU8(std::string_view bytes, std::size_t at, std::uint8_t& value);
bool readU16(std::string_view bytes, std::size_t at, std::uint16_t& value);
bool readU32(std::string_view bytes, std::size_t at, std::uint32_t& value);

// `size` bytes of `bytes` from `at`; empty when they do not all fit.
std::string_view boundedSlice(std::string_view bytes, std::uint64_t at, std::uint64_t size);

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// Numbers of the optional header's data directories that this program reads.
constexpr std::size_t kResourceDirectory = 2;
constexpr std::size_t kCertificateDirectory = 4;  // a file offset, not an address
constexpr std::size_t kClrDirectory = 14;

class PeImage {
public:
    explicit PeImage(std::string_view image);

    // "MZ", the "PE\0\0" signature and the COFF Machine could be read.
    bool valid() const { return valid_; }
    std::uint16_t machine() const { return machine_; }

    // What makes a valid image damaged, in words ("its section .rsrc runs
    // past the end of the file"): headers, sections, the certificate table or
    // the .NET metadata that the file does not hold whole. Empty when it is
    // whole, and for bytes that are no PE image at all.
    std::string damage() const;

    // A data directory; zeros when the optional header lacks it.
    DataDirectory directory(std::size_t index) const;

    // The file bytes from `rva` to the end of its section's raw data (never
    // past the file); empty when no section holds that address in the file.
    std::string_view fromRva(std::uint32_t rva) const;
    // Exactly `size` bytes at `rva`, all within one section's file data; empty otherwise.
    std::string_view atRva(std::uint32_t rva, std::uint32_t size) const;

private:
    std::string_view image_;
    bool valid_ = false;
    std::uint16_t machine_ = 0;
    std::size_t sectionTable_ = 0;
    std::uint16_t sectionCount_ = 0;
    std::size_t directories_ = 0;       // file offset of the data directories
    std::uint32_t directoryCount_ = 0;  // how many the optional header holds
    std::uint32_t headersSize_ = 0;     // SizeOfHeaders
};

}  // namespace vantrel
