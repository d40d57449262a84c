// Helpers of the generator tests: byte strings with NULs, and the file
// system with faults on demand.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/FaultyFileSystem.h"

namespace vantrel::test {

// A string literal with every byte, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

}  // namespace vantrel::test
