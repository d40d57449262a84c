// Splits a fuzzer's bytes into the fields a target needs: each field ends at
// a NUL byte, and the last one takes the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::fuzz {

inline std::vector<std::string> fields(const std::uint8_t* data, std::size_t size,
                                       std::size_t count) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < size && out.size() + 1 < count; ++i)
        if (data[i] == 0) {
            out.emplace_back(reinterpret_cast<const char*>(data) + from, i - from);
            from = i + 1;
        }
    out.emplace_back(reinterpret_cast<const char*>(data) + from, size - from);
    out.resize(count);
    return out;
}

// Stops the run where a rule of the format is broken.
#define FUZZ_CHECK(condition)               \
    do {                                    \
        if (!(condition)) __builtin_trap(); \
    } while (0)

}  // namespace vantrel::fuzz
