// Templates beside the program, with built-in defaults, and the placeholder
// substitution that both generators use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generators/CodePage.h"
#include "seams/FileSystem.h"

namespace vantrel {

// The template files beside the program that replace the built-in ones.
inline constexpr const char* kRegTemplateFile = "AddInTemplate.Reg";
inline constexpr const char* kNsiTemplateFile = "InventorAddinTemplate.nsi";
inline constexpr const char* kNetNsiTemplateFile = "InventorAddinNetTemplate.nsi";
inline constexpr const char* kManifestTemplateFile = "InventorAddinTemplate.addin";
inline constexpr const char* kTemplateFiles[] = {kRegTemplateFile, kNsiTemplateFile,
                                                 kNetNsiTemplateFile, kManifestTemplateFile};
// Where each of them would lie, for the check that no output lands on one.
std::vector<std::string> templatePaths(const std::string& exeFolder);

// A template file beside the program that was not used: the built-in one was.
enum class TemplateProblem {
    NotFoundOrEmpty,  // missing, or of no bytes
    Unreadable,       // there, but it could not be read whole
};
struct TemplateNotice {
    TemplateProblem problem;
    std::string path;
    bool operator==(const TemplateNotice& o) const {
        return problem == o.problem && path == o.path;
    }
};
using TemplateNotices = std::vector<TemplateNotice>;

// The text of "<exeFolder>\<fileName>", or defaultText when the file is
// missing, empty or unreadable. A notice is added to notices unless one was
// given already (noticed): a missing or empty file is noticed once, an
// unreadable one at every load until then, since it may be unlocked later.
std::string loadTemplate(FileSystem& files, const std::string& exeFolder,
                         const std::string& fileName, const std::string& defaultText, bool& noticed,
                         TemplateNotices& notices);

// How the whole-file write of one generated file ended.
struct FileWritten {
    std::string path;
    WriteResult result = WriteResult::Ok;
    std::string reason;  // the system's words for a failure, taken as it failed; may be empty
    bool ok() const { return result == WriteResult::Ok; }
};
FileWritten writeGeneratedFile(FileSystem& files, const std::string& path, const std::string& text);

// Replaces every occurrence of search (case-sensitive, never empty), left to
// right, never rescanning inserted text.
void substitute(std::string& text, const std::string& search, const std::string& replacement);

struct Substitution {
    std::string search;  // never empty
    std::string replacement;
    // Used instead on a line that starts with "!define", when given.
    std::optional<std::string> inDefine = std::nullopt;
};
// Replaces every placeholder of the list in one pass from left to right:
// where several match at one place, the earliest in the list wins, and
// text that a replacement put in is never read again, so a value holding
// "#CLSID" is written as typed.
void substituteAll(std::string& text, const std::vector<Substitution>& substitutions);

// Values inside quoted REGEDIT4 strings: a backslash or double quote gets a
// backslash before it. A double-byte character of codePage is copied whole,
// whatever its trail byte; so is a lead byte that ends the value.
std::string regedit4Quoted(const std::string& value, const CodePage& codePage = CodePage());

// What a '$' in a value means to NSIS. makensis reads a line once before
// the command sees it: there ${define}, $%variable% and the escapes $\r,
// $\n, $\t, $\" take the dollar, and a !define's value is read once more
// wherever the define is used.
enum class NsisDollar {
    Escaped,  // plain text: written as $$ so that it shows as typed, with a
              // brace, percent sign or backslash after it as ${U+7B},
              // ${U+25} or ${U+5C}
    Kept,     // NSIS variables such as $PROGRAMFILES
    Path,     // a path that makensis opens itself (File, OutFile, LicenseData),
              // which takes no $$: a dollar before a backslash gets ".\" after
              // that backslash, which names the same folder and reads as typed
              // however often it is read; one before a brace or percent sign
              // goes in as ${U+24}
};
// Where a value stands in an NSIS script: makensis reads a !define's value
// once more wherever the define is used.
enum class NsisPlace { Direct, InDefine };
// Values inside quoted NSIS strings: a double quote becomes $\" .
std::string nsisQuoted(const std::string& value, NsisDollar dollar,
                       NsisPlace place = NsisPlace::Direct);

// The Inventor add-in category identifiers.
inline constexpr const char* kInventorR6Category = "{39AD2B5C-7A29-11D6-8E0A-0010B541CAA8}";
inline constexpr const char* kInventorPreR6Category = "{E357129A-DB40-11D2-B783-0060B0F159EF}";

}  // namespace vantrel
