// Templates beside the program, with built-in defaults, and the placeholder
// substitution that both generators use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generators/CodePage.h"
#include "seams/FileSystem.h"
#include "seams/Prompt.h"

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

// Loads "<exeFolder>\<fileName>" into currentText, or the default when the
// file is missing, empty or unreadable (warning the user as the rules say).
void loadTemplate(FileSystem& files, Prompt& prompt, const std::string& exeFolder,
                  const std::string& fileName, const std::string& defaultText,
                  std::string& currentText, bool& warned);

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

// Messages about generated files, shared by both generators.
inline constexpr const char* kMsgFailedToOpen = "Failed to open: ";
inline constexpr const char* kMsgFailedToWrite = "Failed to write: ";
inline constexpr const char* kMsgPathTooLong = "The path is too long to write: ";
// Messages about a template file that is not used.
inline constexpr const char* kMsgNotFoundOrEmpty = "Not Found or Empty file: ";
inline constexpr const char* kMsgUsingDefault = "using built in default";
inline constexpr const char* kMsgUsingDefaults = "using built in defaults";

// Reports a failed whole-file write, naming the file as shownName (OK box);
// true when the file was written.
bool reportWriteResult(Prompt& prompt, WriteResult result, const std::string& shownName);

// The Inventor add-in category identifiers.
inline constexpr const char* kInventorR6Category = "{39AD2B5C-7A29-11D6-8E0A-0010B541CAA8}";
inline constexpr const char* kInventorPreR6Category = "{E357129A-DB40-11D2-B783-0060B0F159EF}";

}  // namespace vantrel
