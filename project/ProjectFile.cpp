#include "project/ProjectFile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "common/Sentence.h"
#include "common/Text.h"
#include "project/AddinBuilds.h"
#include "project/FileSystem.h"

namespace vantrel {

namespace {

constexpr const char* kHeaderComment =
    "; Vantrel project: read when the DLL beside it is picked, written after each build.";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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

// The path a stored one stands for: storedPath undone.
std::string resolveStoredPath(const std::string& stored, const std::string& dllDir) {
    if (stored.empty() || isAbsolute(stored)) return stored;
    return dllDir + stored;
}

// Verbatim where reading gives the same text back, else quoted.
std::string quotedIfNeeded(const std::string& value) {
    const bool needsQuotes =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || value.front() == '"');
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
    raw = trimmed(raw, kBlanks);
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
    return damaged(fill(kProblemOnLine, {{"line", std::to_string(line)}, {"problem", problem}}));
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kUtf16LeMark = "\xFF\xFE";
const std::string kUtf16BeMark = "\xFE\xFF";

ProjectFileEncoding encodingOf(std::string_view bytes) {
    if (bytes.substr(0, 3) == kUtf8Mark) return ProjectFileEncoding::Utf8Mark;
    if (bytes.substr(0, 2) == kUtf16LeMark) return ProjectFileEncoding::Utf16Le;
    if (bytes.substr(0, 2) == kUtf16BeMark) return ProjectFileEncoding::Utf16Be;
    // ANSI text beyond ASCII is valid UTF-8 only by rare chance.
    const bool beyondAscii = std::any_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyondAscii && isUtf8(bytes) ? ProjectFileEncoding::Utf8 : ProjectFileEncoding::Ansi;
}

}  // namespace

const std::vector<AddinField>& projectKeys() {
    static const std::vector<AddinField> keys = [] {
        std::vector<AddinField> keyed;
        for (const AddinField& f : addinFields())
            if (f.key) keyed.push_back(f);
        return keyed;
    }();
    return keys;
}

const char* keyOf(std::string AddinProject::*member) {
    const AddinField* f = fieldOf(member);
    return f && f->key ? f->key : "";
}

std::string projectFilePath(const AddinProject& project) {
    return project.dllFolder + project.dllBaseName + kProjectFileExtension;
}

namespace {

// The file's text in the encoding already told.
ProjectFileRead parseText(std::string_view bytes, ProjectFileEncoding encoding,
                          const std::string& dllDir, const AnsiText& ansi) {
    // The text, in UTF-8 for every encoding but ANSI.
    std::string decoded;
    switch (encoding) {
    case ProjectFileEncoding::Utf16Le:
    case ProjectFileEncoding::Utf16Be: {
        auto utf8 = utf16ToUtf8(bytes.substr(2), encoding == ProjectFileEncoding::Utf16Be);
        if (!utf8) return damaged(kProblemNotUtf16);
        decoded = std::move(*utf8);
        bytes = decoded;
        break;
    }
    case ProjectFileEncoding::Utf8Mark: bytes.remove_prefix(3); break;
    case ProjectFileEncoding::Utf8:
    case ProjectFileEncoding::Ansi: break;
    }
    if (bytes.find('\0') != std::string_view::npos) return damaged(kProblemNotText);
    const bool unicode = encoding != ProjectFileEncoding::Ansi;
    // Keys and the section are ASCII; a value goes into the code page here.
    const auto inCodePage = [&](const std::string& text) -> std::optional<std::string> {
        if (!unicode) return text;
        return ansi.fromUtf8(text);
    };
    // Text of the file quoted in a problem, which is shown in the code page too.
    const auto shown = [&](std::string_view text) {
        if (const auto converted = inCodePage(std::string(text))) return *converted;
        std::string ascii(text);
        for (char& c : ascii)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        return ascii;
    };

    const std::vector<AddinField>& keys = projectKeys();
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
            const bool crlf =
                bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            bytes.remove_prefix(end + (crlf ? 2 : 1));
        }
        ++lineNumber;
        if (encoding == ProjectFileEncoding::Utf8Mark && !isUtf8(line))
            return damagedLine(lineNumber, kProblemNotUtf8);

        line = trimmed(line, kBlanks);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return damagedLine(lineNumber, kProblemNotALine);
            inSection =
                equalsNoCase(trimmed(line.substr(1, line.size() - 2), kBlanks), kProjectSection);
            anySection = true;
            sawSection = sawSection || inSection;
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view name = trimmed(line.substr(0, equals), kBlanks);
        if (equals == std::string_view::npos || name.empty())
            return damagedLine(lineNumber, kProblemNotALine);
        if (!anySection) return damagedLine(lineNumber, kProblemKeyOutsideSection);
        // Other sections belong to someone else.
        if (!inSection) continue;

        std::string value, problem;
        if (!readValue(line.substr(equals + 1), value, problem))
            return damagedLine(lineNumber, problem);
        if (equalsNoCase(name, kProjectFormatKey)) {
            if (sawFormat)
                return damagedLine(lineNumber,
                                   fill(kProblemKeyTwice, {{"key", kProjectFormatKey}}));
            if (value != kProjectFormatVersion && value != kProjectFormatVersion1)
                return damaged(
                    fill(kProblemUnknownFormat, {{"format", shownEscaped(shown(value))}}));
            sawFormat = true;
            continue;
        }
        std::size_t k = 0;
        while (k < keys.size() && !equalsNoCase(name, keys[k].key)) ++k;
        if (k == keys.size()) {
            // A later version's value: ignored here, and kept for writing back.
            const std::optional<std::string> keyName = inCodePage(std::string(name));
            const std::optional<std::string> text = inCodePage(value);
            if (!keyName || !text)
                return damagedLine(lineNumber, fill(kProblemOutsideCodePage,
                                                    {{"key", shownEscaped(shown(name))}}));
            read.file.otherKeys.push_back({*keyName, *text, lineNumber});
            continue;
        }
        const AddinField& key = keys[k];
        if (read.file.present[k] && key.kind != FieldKind::Builds)
            return damagedLine(lineNumber, fill(kProblemKeyTwice, {{"key", key.key}}));
        // A list keeps the line of its first entry.
        if (!read.file.present[k]) read.file.lines[k] = lineNumber;
        read.file.present[k] = true;
        switch (key.kind) {
        case FieldKind::Builds: {
            const std::optional<std::string> text = inCodePage(value);
            if (!text)
                return damagedLine(lineNumber, fill(kProblemOutsideCodePage, {{"key", key.key}}));
            auto build = parseFurtherBuild(*text);
            if (!build) return damagedLine(lineNumber, fill(kProblemBadBuild, {{"key", key.key}}));
            build->dllPath = resolveStoredPath(build->dllPath, dllDir);
            (read.file.values.*key.builds).push_back(*build);
            break;
        }
        case FieldKind::Flag:
            if (!readFlag(value, read.file.values.*key.flag))
                return damagedLine(lineNumber, fill(kProblemBadFlag, {{"key", key.key}}));
            break;
        case FieldKind::Path:
        case FieldKind::FileName:
        case FieldKind::Text: {
            const std::optional<std::string> text = inCodePage(value);
            if (!text)
                return damagedLine(lineNumber, fill(kProblemOutsideCodePage, {{"key", key.key}}));
            read.file.values.*key.text =
                key.kind == FieldKind::Path ? resolveStoredPath(*text, dllDir) : *text;
            break;
        }
        }
    }
    if (!sawSection) return damaged(kProblemNoSection);
    if (!sawFormat) return damaged(kProblemNoFormat);
    return read;
}

}  // namespace

ProjectFileRead parseProjectFile(std::string_view bytes, const std::string& dllDir,
                                 const AnsiText& ansi) {
    const ProjectFileEncoding encoding = encodingOf(bytes);
    ProjectFileRead read = parseText(bytes, encoding, dllDir, ansi);
    read.encoding = encoding;
    return read;
}

ProjectFileRead readProjectFile(FileSystem& files, const std::string& path,
                                const std::string& dllDir, const AnsiText& ansi) {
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
    if (const ReadOutcome read = files.readAll(path, bytes); !read) {
        // A file locked by another program says so in the system's words.
        return damaged(read.reason.empty() ? std::string(kProblemUnreadable) : read.reason);
    }
    if (bytes.size() > kProjectFileMaxBytes) return damaged(kProblemTooLarge);
    return parseProjectFile(bytes, dllDir, ansi);
}

ProjectFileEncoding projectFileEncoding(FileSystem& files, const std::string& path) {
    std::uint64_t length = 0;
    std::string bytes;
    if (!files.fileExists(path) ||
        (files.fileLength(path, length) && length > kProjectFileMaxBytes) ||
        !files.readAll(path, bytes))
        return ProjectFileEncoding::Ansi;
    return encodingOf(bytes);
}

std::vector<const AddinField*> applyProjectFile(
    const ProjectFileValues& file, AddinProject& project,
    const std::function<bool(const AddinField&)>& keep) {
    std::vector<const AddinField*> set;
    const std::vector<AddinField>& keys = projectKeys();
    for (std::size_t k = 0; k < keys.size() && k < file.present.size(); ++k) {
        if (!file.present[k] || (keep && keep(keys[k]))) continue;
        copyValue(keys[k], file.values, project);
        set.push_back(&keys[k]);
    }
    // An older file's number set the releases too.
    if (!project.minInventorVersion.empty())
        for (const AddinField& key : keys)
            if (key.text == &AddinProject::firstRelease || key.text == &AddinProject::lastRelease)
                if (std::find(set.begin(), set.end(), &key) == set.end()) set.push_back(&key);
    adoptInventorVersion(project);
    return set;
}

std::string projectValueSource(const ProjectFileValues& file, const AddinField& key,
                               const std::string& path) {
    const std::vector<AddinField>& keys = projectKeys();
    std::size_t line = 0;
    for (std::size_t k = 0; k < keys.size() && k < file.lines.size(); ++k)
        if (keys[k].text == key.text && keys[k].flag == key.flag) line = file.lines[k];
    if (!line) return fill(kValueFromFile, {{"key", key.key}, {"path", path}});
    return fill(kValueFromLine, {{"key", key.key}, {"line", std::to_string(line)}, {"path", path}});
}

std::string otherKeyNotice(const OtherKey& other) {
    return fill(kNoticeOtherKey,
                {{"line", std::to_string(other.line)}, {"key", shownEscaped(other.name)}});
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

namespace {

// This version's own lines of the [Vantrel] section, Format first, in the
// code page; empty with a problem when a value cannot stand on a line.
std::vector<std::string> ownedLines(const AddinProject& project, std::string& problem) {
    std::vector<std::string> lines = {kProjectFormatKey + std::string("=") + kProjectFormatVersion};
    for (const AddinField& key : projectKeys()) {
        std::vector<std::string> values(1);
        std::string& value = values.front();
        switch (key.kind) {
        case FieldKind::Flag: value = project.*key.flag ? "1" : "0"; break;
        case FieldKind::Path: value = storedPath(project.*key.text, project.dllFolder); break;
        case FieldKind::FileName:
        case FieldKind::Text: value = project.*key.text; break;
        case FieldKind::Builds:
            values.clear();
            for (const FurtherBuild& build : project.*key.builds)
                values.push_back(furtherBuildText(
                    {build.releases, storedPath(build.dllPath, project.dllFolder)}));
            break;
        }
        if (key.omitEmpty && values.size() == 1 && values.front().empty()) continue;
        for (const std::string& line : values) {
            if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
                problem = fill(kProblemLineBreak, {{"key", key.key}});
                return {};
            }
            lines.push_back(key.key + std::string("=") + quotedIfNeeded(line));
        }
    }
    return lines;
}

// A key this version writes: Format and every key of projectKeys().
bool isOwnedKey(std::string_view name) {
    if (equalsNoCase(name, kProjectFormatKey)) return true;
    for (const AddinField& key : projectKeys())
        if (equalsNoCase(name, key.key)) return true;
    return false;
}

// Text in the file's own encoding from the code page's; UTF-16 files are
// handled as UTF-8 until the end.
std::string inFileText(const std::string& text, ProjectFileEncoding encoding,
                       const AnsiText& ansi) {
    return encoding == ProjectFileEncoding::Ansi ? text : ansi.toUtf8(text);
}

// The bytes for text that is in the code page (inCodePage) or already in the
// file's encoding, UTF-16 as UTF-8.
std::string encodedFile(std::string text, ProjectFileEncoding& encoding, const AnsiText& ansi,
                        bool inCodePage) {
    // Without a mark such bytes would be read as UTF-8, so they get one; an
    // ANSI file that reads so holds nothing but ASCII besides the new lines.
    if (encoding == ProjectFileEncoding::Ansi && encodingOf(text) == ProjectFileEncoding::Utf8) {
        encoding = ProjectFileEncoding::Utf8Mark;
        inCodePage = true;
    }
    if (inCodePage && encoding != ProjectFileEncoding::Ansi) text = ansi.toUtf8(text);
    switch (encoding) {
    case ProjectFileEncoding::Ansi:
    case ProjectFileEncoding::Utf8: return text;
    case ProjectFileEncoding::Utf8Mark: return kUtf8Mark + text;
    case ProjectFileEncoding::Utf16Le: return kUtf16LeMark + utf8ToUtf16(text, false);
    case ProjectFileEncoding::Utf16Be: return kUtf16BeMark + utf8ToUtf16(text, true);
    }
    return text;
}

}  // namespace

ProjectFileText formatProjectFile(const AddinProject& project, ProjectFileEncoding encoding,
                                  const AnsiText& ansi, const std::vector<OtherKey>& kept) {
    ProjectFileText out;
    const std::vector<std::string> lines = ownedLines(project, out.problem);
    if (lines.empty()) return out;
    std::string text = std::string(kHeaderComment) + "\r\n[" + kProjectSection + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    // A later version's values stay for it, after this version's own.
    for (const OtherKey& other : kept)
        text += other.name + "=" + quotedIfNeeded(other.value) + "\r\n";
    out.text = encodedFile(std::move(text), encoding, ansi, true);
    out.encoding = encoding;
    out.ok = true;
    return out;
}

ProjectFileText updateProjectFile(std::string_view current, const AddinProject& project,
                                  const AnsiText& ansi) {
    ProjectFileText out;
    const std::vector<std::string> lines = ownedLines(project, out.problem);
    if (lines.empty()) return out;
    ProjectFileEncoding encoding = encodingOf(current);
    std::string body;
    switch (encoding) {
    case ProjectFileEncoding::Utf16Le:
    case ProjectFileEncoding::Utf16Be: {
        auto utf8 = utf16ToUtf8(current.substr(2), encoding == ProjectFileEncoding::Utf16Be);
        if (!utf8) return formatProjectFile(project, ProjectFileEncoding::Ansi, ansi);
        body = std::move(*utf8);
        break;
    }
    case ProjectFileEncoding::Utf8Mark: body.assign(current.substr(3)); break;
    case ProjectFileEncoding::Utf8:
    case ProjectFileEncoding::Ansi: body.assign(current); break;
    }

    // The file's lines, each with its own line end.
    std::vector<std::string_view> fileLines;
    for (std::string_view rest = body; !rest.empty();) {
        std::size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            end = rest.size();
        } else {
            end += rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
        }
        fileLines.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    // New lines end as the file's first line does.
    std::string lineEnd = "\r\n";
    for (std::string_view line : fileLines) {
        const std::size_t end = line.find_first_of("\r\n");
        if (end != std::string_view::npos) {
            lineEnd.assign(line.substr(end));
            break;
        }
    }
    std::string block;
    for (const std::string& line : lines) block += inFileText(line, encoding, ansi) + lineEnd;

    // Only this version's keys inside [Vantrel] are replaced, where the first
    // of them stood; every other line stays as it is, byte for byte.
    std::string text;
    bool inSection = false, placed = false;
    std::size_t afterHeader = std::string::npos;
    for (std::string_view raw : fileLines) {
        const std::string_view line = trimmed(raw, kBlanksAndLineEnds);
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            inSection =
                equalsNoCase(trimmed(line.substr(1, line.size() - 2), kBlanks), kProjectSection);
            text += raw;
            if (inSection && afterHeader == std::string::npos) {
                if (raw.find_first_of("\r\n") == std::string_view::npos) text += lineEnd;
                afterHeader = text.size();
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        const bool owned = inSection && !line.empty() && line.front() != ';' &&
                           line.front() != '#' && equals != std::string_view::npos &&
                           isOwnedKey(trimmed(line.substr(0, equals), kBlanks));
        if (!owned) {
            text += raw;
            continue;
        }
        if (!placed) {
            text += block;
            placed = true;
        }
    }
    if (!placed) {
        if (afterHeader != std::string::npos) {
            text.insert(afterHeader, block);
        } else {
            if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += lineEnd;
            text += inFileText(std::string("[") + kProjectSection + "]", encoding, ansi) + lineEnd +
                    block;
        }
    }
    out.text = encodedFile(std::move(text), encoding, ansi, false);
    out.encoding = encoding;
    out.ok = true;
    return out;
}

ProjectFileText projectFileToWrite(FileSystem& files, const std::string& path,
                                   const AddinProject& project, const AnsiText& ansi,
                                   const std::vector<OtherKey>& kept) {
    std::uint64_t length = 0;
    std::string bytes;
    if (files.fileExists(path) &&
        !(files.fileLength(path, length) && length > kProjectFileMaxBytes) &&
        files.readAll(path, bytes)) {
        const ProjectFileRead read = parseProjectFile(bytes, project.dllFolder, ansi);
        if (read.state == ProjectFileState::Read) return updateProjectFile(bytes, project, ansi);
        // A damaged file is written anew, in the encoding it has.
        return formatProjectFile(project, read.encoding, ansi, kept);
    }
    return formatProjectFile(project, ProjectFileEncoding::Ansi, ansi, kept);
}

}  // namespace vantrel
