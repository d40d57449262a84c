// An add-in's remembered values: <DLL base>.vantrel beside the DLL, an INI
// file that the window writes after each successful build and reads when the
// DLL is picked, and that the console program replays.
//
// Format: a [Vantrel] section with Format=2 (1 is read too) and one key per
// value; Build may stand several times, one line per further build. A value
// is kept verbatim after the first '=' (blanks around it dropped); one with
// leading or trailing blanks, or starting with a double quote, is written in
// double quotes, inside which "" stands for one quote. Lines starting with
// ';' or '#' are comments. Paths inside the DLL's folder are kept relative to
// it; a relative path is read from the DLL's folder.
//
// A key this version does not know is a later version's: it is ignored,
// with a notice, and written back as it is, so that a file shared by two
// versions loses nothing. Format rises only when a key an earlier version
// knows would be misread by it; a Format this version does not know is
// refused, and one it knows is read the way it was written.
//
// The file may be ANSI, UTF-8 with or without its mark, or UTF-16 with its
// mark; values are used in the ANSI code page, and a file is written back in
// the encoding it was read in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "project/AddinFields.h"
#include "project/AddinProject.h"
#include "seams/AnsiText.h"
#include "seams/FileSystem.h"

namespace vantrel {

inline constexpr const char* kProjectFileExtension = ".vantrel";
inline constexpr const char* kProjectSection = "Vantrel";
inline constexpr const char* kProjectFormatKey = "Format";
inline constexpr const char* kProjectFormatVersion = "2";
// Files of the format before the releases by year and the further builds.
inline constexpr const char* kProjectFormatVersion1 = "1";
// Larger files are not read: no add-in's values come near it.
inline constexpr std::uint64_t kProjectFileMaxBytes = 1024 * 1024;

// What is wrong with a file; where a line is to blame, named with it.
inline constexpr const char* kProblemOnLine = "line {line}: {problem}";
// Where a value came from, as a refusal of it names it.
inline constexpr const char* kValueFromLine = "{key} on line {line} of {path}";
inline constexpr const char* kValueFromFile = "{key} of {path}";
inline constexpr const char* kProblemNotText = "it holds a zero byte, so it is no text file";
inline constexpr const char* kProblemTooLarge = "it is larger than 1 MB";
inline constexpr const char* kProblemUnreadable = "it cannot be read";
inline constexpr const char* kProblemNotALine =
    "this is neither a [section], a key=value line nor a comment";
inline constexpr const char* kProblemKeyOutsideSection = "a key before the [Vantrel] section";
// One line of the notice for each key this version does not know.
inline constexpr const char* kNoticeOtherKey =
    "line {line}: {key} is a value of a later version of Vantrel; it has no effect here and "
    "stays in the file.";
inline constexpr const char* kProblemKeyTwice = "{key} is given twice";
inline constexpr const char* kProblemUnclosedQuote = "the quoted value has no closing quote";
inline constexpr const char* kProblemAfterQuote = "text after the closing quote";
inline constexpr const char* kProblemBadFlag = "{key} must be 1 or 0";
inline constexpr const char* kProblemBadBuild =
    "{key} must be the releases and the DLL of a further build, such as 2025-=net8\\Widget.dll";
inline constexpr const char* kProblemNoSection = "it has no [Vantrel] section";
inline constexpr const char* kProblemNoFormat = "it has no Format key";
inline constexpr const char* kProblemUnknownFormat = "its format version is not known: {format}";
inline constexpr const char* kProblemNotUtf8 =
    "this is not UTF-8, though the file is marked as UTF-8";
inline constexpr const char* kProblemNotUtf16 = "it is marked as UTF-16 but is not UTF-16";
inline constexpr const char* kProblemOutsideCodePage =
    "{key} holds characters that the Windows code page cannot hold";
// Why a project cannot be written (a value no line can hold).
inline constexpr const char* kProblemLineBreak = "{key} holds a line break or a zero byte";

// The remembered values, the rows of addinFields() with a key, in the order
// the file lists them. A Build key may stand several times.
const std::vector<AddinField>& projectKeys();
// The key of a remembered value.
const char* keyOf(std::string AddinProject::*member);

// The values a file holds: `values` has them with full paths, `present`
// says which keys of projectKeys() the file has.
// A key this version does not know, from a later version's file.
struct OtherKey {
    std::string name;
    std::string value;  // in the code page, as for the known keys
    std::size_t line = 0;
};

struct ProjectFileValues {
    AddinProject values;
    // Ignored, and written back as they are when the file is written again.
    std::vector<OtherKey> otherKeys;
    std::vector<bool> present;
    std::vector<std::size_t> lines;  // the line each present key stands on, from 1
};

enum class ProjectFileState { Missing, Read, Damaged };

// How a file's bytes stand for its text. A file without a mark is UTF-8
// when it holds bytes beyond ASCII and all of them are valid UTF-8, else ANSI.
enum class ProjectFileEncoding { Ansi, Utf8, Utf8Mark, Utf16Le, Utf16Be };

struct ProjectFileRead {
    ProjectFileState state = ProjectFileState::Missing;
    std::string problem;  // Damaged: what is wrong, in words
    ProjectFileValues file;
    // Told by the bytes alone, for a damaged file too.
    ProjectFileEncoding encoding = ProjectFileEncoding::Ansi;
};

// The project file of the record's DLL: <dllFolder><dllBaseName>.vantrel.
std::string projectFilePath(const AddinProject& project);

// Reads a file's bytes; relative paths are taken from dllDir (which ends in
// a backslash, or is empty). `ansi` turns a Unicode file's values into the
// code page (on Windows, systemAnsiText()).
ProjectFileRead parseProjectFile(std::string_view bytes, const std::string& dllDir,
                                 const AnsiText& ansi);

// Reads the file at path: Missing when there is none; Damaged, with the
// file system's reason, when it is a folder, a device or cannot be read.
ProjectFileRead readProjectFile(FileSystem& files, const std::string& path,
                                const std::string& dllDir, const AnsiText& ansi);

// The encoding of the file at path, for writing it anew; ANSI when there is
// none or it cannot be read.
ProjectFileEncoding projectFileEncoding(FileSystem& files, const std::string& path);

// Puts the file's values into the record, except for the keys `keep` names,
// and an older file's InventorVersion into the releases it meant.
// Returns the keys it set.
std::vector<const AddinField*> applyProjectFile(
    const ProjectFileValues& file, AddinProject& project,
    const std::function<bool(const AddinField&)>& keep = nullptr);

// Where a value of the file came from, for messages that name it:
// "MenuName on line 4 of C:\\Addins\\Widget.vantrel".
std::string projectValueSource(const ProjectFileValues& file, const AddinField& key,
                               const std::string& path);

// Text from a file shown on one line of a terminal or a message: line
// breaks as \n and \r, other control characters as \xNN, so that none
// moves the cursor or colours what follows.
std::string shownEscaped(std::string_view text);

struct ProjectFileText {
    bool ok = false;
    std::string text;     // the file's bytes
    std::string problem;  // when not ok: which value cannot be written
    ProjectFileEncoding encoding = ProjectFileEncoding::Ansi;  // the one written
};

// The file for the record: every key, CR LF line ends, paths inside the
// DLL's folder relative to it, in the encoding asked for. ANSI text that
// would read back as UTF-8 is written as UTF-8 with its mark instead.
ProjectFileText formatProjectFile(const AddinProject& project, ProjectFileEncoding encoding,
                                  const AnsiText& ansi, const std::vector<OtherKey>& kept = {});

// The file for the record written over an existing project file's bytes:
// only the keys this version owns in its [Vantrel] section are rewritten,
// where the first of them stood; other sections, comments, blank lines and
// a later version's keys stay byte for byte, in the file's encoding and
// line ends. `current` must read as a project file.
ProjectFileText updateProjectFile(std::string_view current, const AddinProject& project,
                                  const AnsiText& ansi);

// What to write at path for the record: the file there updated when it
// reads, else a new file (in a damaged file's encoding) keeping `kept`.
ProjectFileText projectFileToWrite(FileSystem& files, const std::string& path,
                                   const AddinProject& project, const AnsiText& ansi,
                                   const std::vector<OtherKey>& kept);

// The notice for a key this version does not know: its line, its name, and
// that it is kept.
std::string otherKeyNotice(const OtherKey& key);

}  // namespace vantrel
