/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, with one code point as the common step.
 * Input in UTF-8 is decoded by nextCodePoint, and output in UTF-8 is built by appendUtf8, so the
 * strict rules stand in one place. The functions share no state beyond a constant table, which
 * serves both directions of Windows-1252. Bad input ends a conversion with nothing, except in
 * utf8ToUtf16, which drops the bad bytes and goes on.
 */
#include "seams/AnsiText.h"

namespace vantrel {

namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Checks nothing itself: callers pass no surrogate and nothing past U+10FFFF. For example, U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point that starts at `at`, moving `at` past it; false for
// anything strict UTF-8 does not allow.
bool nextCodePoint(std::string_view bytes, std::size_t& at, char32_t& c) {
    // A plain char may be signed, so bytes from 0x80 up must become unsigned before they are
    // compared or shifted.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(at);
    std::size_t length;
    char32_t least;
    if (first < 0x80) {
        c = first;
        ++at;
        return true;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, least = 0x80, c = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, c = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, c = first & 0x07;
    } else {
        return false;
    }
    // Callers keep `at` below the size, so the subtraction cannot wrap. The test must precede the
    // loop, which reads up to `length` bytes.
    if (bytes.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // `least` catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and is refused.
    // `at` has not moved on any failure, and utf8ToUtf16 relies on that.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += length;
    return true;
}

void appendUtf16(std::string& out, char16_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

}  // namespace

std::string windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        const unsigned char b = static_cast<unsigned char>(byte);
        // Byte 0x80 takes entry 0, U+20AC, while 0xE9 is outside the table and stays U+00E9.
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

std::optional<std::string> utf8ToWindows1252(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        if (!nextCodePoint(utf8, at, c)) return std::nullopt;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // The position in the table gives the byte: U+2122 is entry 25, so it becomes 0x99. U+0081
        // is found as its own entry, but U+0080 has none and is refused.
        std::size_t high = 0;
        while (high < 32 && kWindows1252High[high] != c) ++high;
        if (high == 32) return std::nullopt;
        out += static_cast<char>(0x80 + high);
    }
    return out;
}

AnsiText windows1252Text() { return {windows1252ToUtf8, utf8ToWindows1252}; }

bool isUtf8(std::string_view bytes) {
    char32_t c = 0;
    for (std::size_t at = 0; at < bytes.size();)
        if (!nextCodePoint(bytes, at, c)) return false;
    return true;
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2) return std::nullopt;
    const auto unit = [&](std::size_t i) -> char16_t {
        const unsigned char a = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned char b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u < 0xD800 || u > 0xDFFF) {
            appendUtf8(out, u);
            continue;
        }
        // A pair must open with a high surrogate and have a unit after it; this check keeps the
        // read below inside the input.
        if (u > 0xDBFF || i + 1 == units) return std::nullopt;
        const char16_t low = unit(++i);
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
        appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
    }
    return out;
}

std::string utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    // Enough for any input: one to three bytes of UTF-8 become one unit, and four become two.
    out.reserve(utf8.size() * 2);
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        // Invalid bytes, which valid input never has, are skipped one by one.
        if (!nextCodePoint(utf8, at, c)) {
            ++at;
            continue;
        }
        if (c < 0x10000) {
            appendUtf16(out, static_cast<char16_t>(c), bigEndian);
        } else {
            // Leaves twenty bits to split: U+1F600 becomes 0xF600, giving D83D and DE00.
            c -= 0x10000;
            appendUtf16(out, static_cast<char16_t>(0xD800 + (c >> 10)), bigEndian);
            appendUtf16(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), bigEndian);
        }
    }
    return out;
}

}  // namespace vantrel
