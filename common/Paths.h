// Paths as text, with either slash as the separator.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// What follows the last separator: the whole path when it has none.
std::string_view fileNameOf(std::string_view path);

// The path made full from the current folder, as a shell does for a path
// handed over; the path itself when it cannot be made full.
std::string fullPath(const std::string& path);

}  // namespace vantrel
