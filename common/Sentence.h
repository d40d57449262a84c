// Messages are whole sentences with named places, "{path} cannot be read:
// {reason}", filled here, so that a sentence reads as it is shown and its
// parts can move without new constants.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

using SentencePart = std::pair<std::string_view, std::string_view>;

// Each {name} of the sentence replaced by its value; a brace with no value
// named stays as it is, and a value's own braces are never read again.
inline std::string fill(std::string_view sentence, std::initializer_list<SentencePart> parts) {
    std::string out;
    out.reserve(sentence.size() + 64);
    std::size_t i = 0;
    while (i < sentence.size()) {
        if (sentence[i] == '{') {
            const std::size_t close = sentence.find('}', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view name = sentence.substr(i + 1, close - i - 1);
                const SentencePart* found = nullptr;
                for (const SentencePart& part : parts)
                    if (part.first == name) found = &part;
                if (found) {
                    out.append(found->second);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += sentence[i++];
    }
    return out;
}

}  // namespace vantrel
