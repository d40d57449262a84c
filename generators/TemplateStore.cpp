#include "generators/TemplateStore.h"

#include <cstdint>

#include "project/FileSystem.h"

namespace vantrel {

std::string loadTemplate(FileSystem& files, const std::string& exeFolder,
                         const std::string& fileName, const std::string& defaultText, bool& noticed,
                         TemplateNotices& notices) {
    const std::string path = exeFolder + kFolderSeparator + fileName;

    std::uint64_t length = 0;
    if (!files.fileLength(path, length) || length == 0) {
        if (!noticed) notices.push_back({TemplateProblem::NotFoundOrEmpty, path});
        noticed = true;
        return defaultText;
    }

    // A file that cannot be read whole is no better than one that cannot be
    // opened: fall back rather than produce a template of blanks. This case
    // leaves the flag alone, so a locked file is noticed at every load.
    std::string data;
    if (!files.readAll(path, data)) {
        if (!noticed) notices.push_back({TemplateProblem::Unreadable, path});
        return defaultText;
    }
    return data;
}

std::vector<std::string> templatePaths(const std::string& exeFolder) {
    std::vector<std::string> paths;
    for (const char* name : kTemplateFiles) paths.push_back(exeFolder + kFolderSeparator + name);
    return paths;
}

FileWritten writeGeneratedFile(FileSystem& files, const std::string& path,
                               const std::string& text) {
    const WriteOutcome written = files.writeWhole(path, text);
    return FileWritten{path, written.result, written.reason};
}

void substitute(std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return;
    std::string::size_type at = text.find(search);
    if (at == std::string::npos) return;

    std::string result;
    result.reserve(text.size());
    std::string::size_type from = 0;
    for (; at != std::string::npos; at = text.find(search, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + search.size();
    }
    result.append(text, from, std::string::npos);
    text.swap(result);
}

void substituteAll(std::string& text, const std::vector<Substitution>& substitutions) {
    std::string result;
    result.reserve(text.size());
    std::string::size_type at = 0;
    bool defineLine = false;
    while (at < text.size()) {
        if (at == 0 || text[at - 1] == '\n') {
            const std::string::size_type first = text.find_first_not_of(" \t", at);
            defineLine = first != std::string::npos && text.compare(first, 7, "!define") == 0;
        }
        const Substitution* match = nullptr;
        for (const Substitution& s : substitutions)
            if (!s.search.empty() && text.compare(at, s.search.size(), s.search) == 0) {
                match = &s;
                break;
            }
        if (!match) {
            result += text[at++];
            continue;
        }
        result += defineLine && match->inDefine ? *match->inDefine : match->replacement;
        at += match->search.size();
    }
    text.swap(result);
}

std::string regedit4Quoted(const std::string& value, const CodePage& codePage) {
    std::string out;
    out.reserve(value.size());
    for (std::string::size_type i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (codePage.isLeadByte(static_cast<unsigned char>(c)) && i + 1 < value.size()) {
            // regedit drops a line whose character was split by a backslash.
            out += c;
            out += value[++i];
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string nsisQuoted(const std::string& value, NsisDollar dollar, NsisPlace place) {
    std::string out;
    out.reserve(value.size());
    const bool defined = place == NsisPlace::InDefine;
    for (std::string::size_type i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') out += "$\\";
        if (c != '$' || dollar == NsisDollar::Kept) {
            out += c;
            continue;
        }
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        const bool expands = next == '{' || next == '%' || next == '\\';
        if (dollar == NsisDollar::Path) {
            // makensis reads ${U+24} as a dollar and does not read that dollar
            // again in the same pass; a !define needs it one pass later.
            if (next == '\\') {
                out += "$\\.";
            } else if (expands) {
                out += defined ? "${U+24}{U+24}" : "${U+24}";
            } else {
                out += c;
            }
            continue;
        }
        out += "$$";
        // makensis reads each dollar for ${define}, $%variable% and $\ escapes
        // before it reads $$, so the character after a doubled dollar goes in
        // as a character code, whose character it does not read again in that
        // pass. A !define's value is read once more where it is used: there
        // the code itself goes in as one ("${U+24}" gives a lone "$").
        if (expands) {
            ++i;
            out += defined ? "${U+24}" : "$";
            out += next == '{' ? "{U+7B}" : next == '%' ? "{U+25}" : "{U+5C}";
        }
    }
    return out;
}

}  // namespace vantrel
