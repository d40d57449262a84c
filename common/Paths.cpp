#include "common/Paths.h"

namespace vantrel {

std::string_view fileNameOf(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace vantrel
