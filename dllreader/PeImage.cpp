#include "dllreader/PeImage.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kClrHeaderSize = 72;
constexpr std::size_t kClrMetadataOffset = 8;
constexpr const char* kPastTheEnd = " runs past the end of the file";
constexpr const char* kNotWhole = " is not in the file whole";

}  // namespace

bool readLittle(std::string_view bytes, std::size_t at, std::size_t width, std::uint64_t& value) {
    if (width > 8 || at > bytes.size() || bytes.size() - at < width) return false;
    value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return true;
}

bool readU8(std::string_view bytes, std::size_t at, std::uint8_t& value) {
    std::uint64_t wide = 0;
    if (!readLittle(bytes, at, 1, wide)) return false;
    value = static_cast<std::uint8_t>(wide);
    return true;
}

bool readU16(std::string_view bytes, std::size_t at, std::uint16_t& value) {
    std::uint64_t wide = 0;
    if (!readLittle(bytes, at, 2, wide)) return false;
    value = static_cast<std::uint16_t>(wide);
    return true;
}

bool readU32(std::string_view bytes, std::size_t at, std::uint32_t& value) {
    std::uint64_t wide = 0;
    if (!readLittle(bytes, at, 4, wide)) return false;
    value = static_cast<std::uint32_t>(wide);
    return true;
}

std::string_view boundedSlice(std::string_view bytes, std::uint64_t at, std::uint64_t size) {
    if (at > bytes.size() || bytes.size() - at < size) return {};
    return bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
}

PeImage::PeImage(std::string_view image) : image_(image) {
    // "MZ", and at 0x3C the offset of "PE\0\0", which the COFF header follows.
    std::uint32_t pe = 0;
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return;
    if (!readU32(image, 0x3C, pe) || boundedSlice(image, pe, 4) != std::string_view("PE\0\0", 4) ||
        !readU16(image, std::size_t(pe) + 4, machine_))
        return;
    valid_ = true;

    const std::size_t coff = std::size_t(pe) + 4, optional = coff + 20;
    std::uint16_t optionalSize = 0, magic = 0;
    if (!readU16(image, coff + 2, sectionCount_) || !readU16(image, coff + 16, optionalSize)) {
        sectionCount_ = 0;
        return;
    }
    sectionTable_ = optional + optionalSize;
    if (!readU16(image, optional, magic)) return;
    std::size_t countAt;
    if (magic == kMagicPe32)
        countAt = optional + 92;
    else if (magic == kMagicPe32Plus)
        countAt = optional + 108;
    else
        return;
    std::uint32_t count = 0;
    if (!readU32(image, countAt, count)) return;
    readU32(image, optional + 60, headersSize_);
    directories_ = countAt + 4;
    // Only the directories inside the optional header count, at most the 16 defined.
    const std::size_t room = sectionTable_ > directories_ ? (sectionTable_ - directories_) / 8 : 0;
    directoryCount_ = static_cast<std::uint32_t>(std::min<std::size_t>({count, room, 16}));
}

std::string PeImage::damage() const {
    if (!valid_) return std::string();
    if (headersSize_ > image_.size()) return "its headers run past the end of the file";
    if (sectionTable_ + std::uint64_t(kSectionHeaderSize) * sectionCount_ > image_.size())
        return std::string("its section table") + kPastTheEnd;
    for (std::uint32_t i = 0; i < sectionCount_; ++i) {
        const std::size_t at = sectionTable_ + kSectionHeaderSize * i;
        std::uint32_t rawSize = 0, rawPointer = 0;
        readU32(image_, at + 16, rawSize);
        readU32(image_, at + 20, rawPointer);
        if (rawSize && std::uint64_t(rawPointer) + rawSize > image_.size()) {
            // The name as far as it is printable, so hostile bytes stay out of the message.
            std::string name;
            for (char c : image_.substr(at, 8)) {
                if (c < 0x21 || c > 0x7E) break;
                name += c;
            }
            return "its section " + (name.empty() ? std::to_string(i + 1) : name) + kPastTheEnd;
        }
    }
    const DataDirectory certificates = directory(kCertificateDirectory);
    if (certificates.size && std::uint64_t(certificates.rva) + certificates.size > image_.size())
        return std::string("its certificate table") + kPastTheEnd;
    const DataDirectory clr = directory(kClrDirectory);
    if (clr.rva && clr.size) {
        std::uint32_t metadataRva = 0, metadataSize = 0;
        const std::string_view header = atRva(clr.rva, kClrHeaderSize);
        if (header.empty()) return std::string("its .NET header") + kNotWhole;
        readU32(header, kClrMetadataOffset, metadataRva);
        readU32(header, kClrMetadataOffset + 4, metadataSize);
        if (atRva(metadataRva, metadataSize).size() != metadataSize)
            return std::string("its .NET metadata") + kNotWhole;
    }
    return std::string();
}

DataDirectory PeImage::directory(std::size_t index) const {
    DataDirectory entry;
    if (index >= directoryCount_) return entry;
    if (!readU32(image_, directories_ + 8 * index, entry.rva) ||
        !readU32(image_, directories_ + 8 * index + 4, entry.size))
        return DataDirectory();
    return entry;
}

std::string_view PeImage::fromRva(std::uint32_t rva) const {
    for (std::uint32_t i = 0; i < sectionCount_; ++i) {
        const std::size_t at = sectionTable_ + kSectionHeaderSize * i;
        std::uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
        if (!readU32(image_, at + 8, virtualSize) || !readU32(image_, at + 12, virtualAddress) ||
            !readU32(image_, at + 16, rawSize) || !readU32(image_, at + 20, rawPointer))
            return {};
        const std::uint32_t size = virtualSize ? virtualSize : rawSize;
        if (rva < virtualAddress || rva - virtualAddress >= size) continue;
        const std::uint64_t into = rva - virtualAddress;
        // Past the raw data the loader fills zeros; the file holds nothing there.
        if (into >= rawSize) return {};
        const std::uint64_t start = std::uint64_t(rawPointer) + into;
        if (start >= image_.size()) return {};
        const std::uint64_t available =
            std::min<std::uint64_t>(rawSize - into, image_.size() - start);
        return image_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(available));
    }
    return {};
}

std::string_view PeImage::atRva(std::uint32_t rva, std::uint32_t size) const {
    return boundedSlice(fromRva(rva), 0, size);
}

}  // namespace vantrel
