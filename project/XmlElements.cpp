#include "project/XmlElements.h"

namespace vantrel {

std::string XmlElement::attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes)
        if (key == name) return value;
    return std::string();
}

}  // namespace vantrel
