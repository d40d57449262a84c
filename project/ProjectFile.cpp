#include "project/ProjectFile.h"

#include <cctype>
#include <string>

#include "project/FileSystem.h"

namespace vantrel {

namespace {

constexpr const char* kHeaderComment =
    "; Vantrel project: read when the DLL beside it is picked, written after each build.";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keys, section names and folders compare without regard to ASCII letter case.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool isAbsolute(const std::string& path) {
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

// The path as the file keeps it: relative when it lies inside the DLL's folder.
std::string storedPath(const std::string& path, const std::string& dllDir) {
    if (dllDir.empty() || path.size() <= dllDir.size()) return path;
    if (!equalsNoCase(std::string_view(path).substr(0, dllDir.size()), dllDir)) return path;
    // A rest that reads as a full path of its own stays whole.
    const std::string rest = path.substr(dllDir.size());
    return isAbsolute(rest) ? path : rest;
}

std::string fullPath(const std::string& stored, const std::string& dllDir) {
    if (stored.empty() || isAbsolute(stored)) return stored;
    return dllDir + stored;
}

// Verbatim where reading gives the same text back, else quoted.
std::string quotedIfNeeded(const std::string& value) {
    const bool needsQuotes = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                                value.front() == '"');
    if (!needsQuotes) return value;
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// The value after '=': verbatim, or quoted with "" for a quote.
bool readValue(std::string_view raw, std::string& value, std::string& problem) {
    raw = trimmed(raw);
    if (raw.empty() || raw.front() != '"') {
        value.assign(raw);
        return true;
    }
    value.clear();
    for (std::size_t i = 1; i < raw.size(); ++i) {
        if (raw[i] != '"') {
            value += raw[i];
            continue;
        }
        if (i + 1 < raw.size() && raw[i + 1] == '"') {
            value += '"';
            ++i;
            continue;
        }
        if (i + 1 != raw.size()) {
            problem = kProblemAfterQuote;
            return false;
        }
        return true;
    }
    problem = kProblemUnclosedQuote;
    return false;
}

bool readFlag(const std::string& text, bool& flag) {
    for (const char* yes : {"1", "yes", "true"})
        if (equalsNoCase(text, yes)) return flag = true;
    for (const char* no : {"0", "no", "false"})
        if (equalsNoCase(text, no)) {
            flag = false;
            return true;
        }
    return false;
}

ProjectFileRead damaged(std::string problem) {
    ProjectFileRead read;
    read.state = ProjectFileState::Damaged;
    read.problem = std::move(problem);
    return read;
}

ProjectFileRead damagedLine(std::size_t line, const std::string& problem) {
    return damaged(kProblemLine + std::to_string(line) + ": " + problem);
}

}  // namespace

const std::vector<ProjectKey>& projectKeys() {
    using K = ProjectValueKind;
    using P = AddinProject;
    static const std::vector<ProjectKey> keys = {
        {kKeyMenuName, K::Text, &P::menuName},
        {kKeyDescription, K::Text, &P::description},
        {kKeyInventorVersion, K::Text, &P::minInventorVersion},
        {kKeyR6Category, K::Flag, nullptr, &P::r6Category},
        {kKeyInstallDir, K::Text, &P::installDir},
        {kKeyProductName, K::Text, &P::productName},
        {kKeyProductVersion, K::Text, &P::productVersion},
        {kKeyReadme, K::Path, &P::readmePath},
        {kKeyLicence, K::Path, &P::licensePath},
        {kKeyRegFile, K::Path, &P::regFileName},
        {kKeyUnRegFile, K::Path, &P::unregFileName},
        {kKeyInstaller, K::Text, &P::installerName},
        {kKeyUninstaller, K::Text, &P::uninstallerName},
        {kKeySignCommand, K::Text, &P::signCommand},
    };
    return keys;
}

bool sameValue(const ProjectKey& key, const AddinProject& a, const AddinProject& b) {
    return key.flag ? a.*key.flag == b.*key.flag : a.*key.text == b.*key.text;
}

void copyValue(const ProjectKey& key, const AddinProject& from, AddinProject& to) {
    if (key.flag)
        to.*key.flag = from.*key.flag;
    else
        to.*key.text = from.*key.text;
}

std::string projectFilePath(const AddinProject& project) {
    return project.dllFolder + project.dllBaseName + kProjectFileExtension;
}

ProjectFileRead parseProjectFile(std::string_view bytes, const std::string& dllDir) {
    if (bytes.find('\0') != std::string_view::npos) return damaged(kProblemNotText);
    // An editor's UTF-8 mark; the values are read as the bytes they are.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

    const std::vector<ProjectKey>& keys = projectKeys();
    ProjectFileRead read;
    read.state = ProjectFileState::Read;
    read.file.present.assign(keys.size(), false);
    read.file.lines.assign(keys.size(), 0);
    bool anySection = false, inSection = false, sawSection = false, sawFormat = false;
    std::size_t lineNumber = 0;
    while (!bytes.empty()) {
        // CR LF, LF or a lone CR ends a line.
        const std::size_t end = bytes.find_first_of("\r\n");
        std::string_view line = bytes.substr(0, end);
        if (end == std::string_view::npos) {
            bytes = {};
        } else {
            const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            bytes.remove_prefix(end + (crlf ? 2 : 1));
        }
        ++lineNumber;

        line = trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return damagedLine(lineNumber, kProblemNotALine);
            inSection = equalsNoCase(trimmed(line.substr(1, line.size() - 2)), kProjectSection);
            anySection = true;
            sawSection = sawSection || inSection;
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view name = trimmed(line.substr(0, equals));
        if (equals == std::string_view::npos || name.empty())
            return damagedLine(lineNumber, kProblemNotALine);
        if (!anySection) return damagedLine(lineNumber, kProblemKeyOutsideSection);
        // Other sections belong to someone else.
        if (!inSection) continue;

        std::string value, problem;
        if (!readValue(line.substr(equals + 1), value, problem))
            return damagedLine(lineNumber, problem);
        if (equalsNoCase(name, kProjectFormatKey)) {
            if (sawFormat) return damagedLine(lineNumber, kProjectFormatKey + std::string(kProblemKeyTwice));
            if (value != kProjectFormatVersion) return damaged(kProblemUnknownFormat + shownEscaped(value));
            sawFormat = true;
            continue;
        }
        std::size_t k = 0;
        while (k < keys.size() && !equalsNoCase(name, keys[k].name)) ++k;
        if (k == keys.size()) return damagedLine(lineNumber, kProblemUnknownKey + shownEscaped(name));
        const ProjectKey& key = keys[k];
        if (read.file.present[k])
            return damagedLine(lineNumber, std::string(key.name) + kProblemKeyTwice);
        read.file.present[k] = true;
        read.file.lines[k] = lineNumber;
        switch (key.kind) {
        case ProjectValueKind::Flag:
            if (!readFlag(value, read.file.values.*key.flag))
                return damagedLine(lineNumber, std::string(key.name) + kProblemBadFlag);
            break;
        case ProjectValueKind::Path: read.file.values.*key.text = fullPath(value, dllDir); break;
        case ProjectValueKind::Text: read.file.values.*key.text = value; break;
        }
    }
    if (!sawSection) return damaged(kProblemNoSection);
    if (!sawFormat) return damaged(kProblemNoFormat);
    return read;
}

ProjectFileRead readProjectFile(FileSystem& files, const std::string& path,
                                const std::string& dllDir) {
    switch (files.pathKind(path)) {
    case PathKind::Missing: return {};
    case PathKind::Folder: return damaged(kMsgIsAFolder);
    case PathKind::Device: return damaged(kMsgIsADevice);
    case PathKind::File: break;
    }
    std::uint64_t length = 0;
    if (files.fileLength(path, length) && length > kProjectFileMaxBytes)
        return damaged(kProblemTooLarge);
    std::string bytes;
    if (!files.readAll(path, bytes)) {
        // A file locked by another program says so in the system's words.
        const std::string reason = files.lastFailure();
        return damaged(reason.empty() ? std::string(kProblemUnreadable) : reason);
    }
    if (bytes.size() > kProjectFileMaxBytes) return damaged(kProblemTooLarge);
    return parseProjectFile(bytes, dllDir);
}

std::vector<const ProjectKey*> applyProjectFile(const ProjectFileValues& file,
                                                AddinProject& project,
                                                const std::function<bool(const ProjectKey&)>& keep) {
    std::vector<const ProjectKey*> set;
    const std::vector<ProjectKey>& keys = projectKeys();
    for (std::size_t k = 0; k < keys.size() && k < file.present.size(); ++k) {
        if (!file.present[k] || (keep && keep(keys[k]))) continue;
        copyValue(keys[k], file.values, project);
        set.push_back(&keys[k]);
    }
    return set;
}

std::string projectValueSource(const ProjectFileValues& file, const ProjectKey& key,
                               const std::string& path) {
    const std::vector<ProjectKey>& keys = projectKeys();
    std::size_t line = 0;
    for (std::size_t k = 0; k < keys.size() && k < file.lines.size(); ++k)
        if (keys[k].text == key.text && keys[k].flag == key.flag) line = file.lines[k];
    return key.name + (line ? kProblemOnLine + std::to_string(line) : std::string()) + kProblemOf +
           path;
}

std::string shownEscaped(std::string_view text) {
    const char* const digits = "0123456789ABCDEF";
    std::string line;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            line += "\\x";
            line += digits[u >> 4];
            line += digits[u & 15];
        } else {
            line += c;
        }
    }
    return line;
}

ProjectFileText formatProjectFile(const AddinProject& project) {
    ProjectFileText out;
    std::string& text = out.text;
    text = std::string(kHeaderComment) + "\r\n[" + kProjectSection + "]\r\n" + kProjectFormatKey +
           "=" + kProjectFormatVersion + "\r\n";
    for (const ProjectKey& key : projectKeys()) {
        std::string value;
        switch (key.kind) {
        case ProjectValueKind::Flag: value = project.*key.flag ? "1" : "0"; break;
        case ProjectValueKind::Path: value = storedPath(project.*key.text, project.dllFolder); break;
        case ProjectValueKind::Text: value = project.*key.text; break;
        }
        if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            out.problem = key.name + std::string(kProblemLineBreak);
            out.text.clear();
            return out;
        }
        text += key.name + std::string("=") + quotedIfNeeded(value) + "\r\n";
    }
    out.ok = true;
    return out;
}

}  // namespace vantrel
