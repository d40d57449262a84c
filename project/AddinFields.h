// The add-in record's values, one row each: what the window, the console and
// the project file call a value, what kind it is and how the build check
// treats it. The window's rows, the check's names, the console's options and
// their help, and the project file's keys all come from here, so a new value
// is one row (plus its place in the window and its use in the files).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "project/AddinProject.h"

namespace vantrel {

enum class FieldKind {
    Text,
    Path,      // a file's full path; the project file keeps it relative to the DLL's folder
    FileName,  // a file name alone, beside the DLL
    Flag,      // 1 or 0
    Builds,    // one line per further build: releases=DLL
};

enum class FieldNeed {
    Optional,
    Required,
    FromClass,  // required once the class has been looked up
};

// Where the console's help lists the option.
enum class HelpSection { None, Addin, Installer };

struct AddinField {
    // The record's member: exactly one of the three, after the kind.
    std::string AddinProject::*text = nullptr;
    bool AddinProject::*flag = nullptr;
    std::vector<FurtherBuild> AddinProject::*builds = nullptr;
    FieldKind kind = FieldKind::Text;

    // The window's name for it, also in the build check's messages;
    // nullptr: the window does not show it.
    const char* caption = nullptr;
    // The console's name for it: the option that gives it, or what the
    // console's messages call a value no option gives.
    const char* option = nullptr;
    const char* meta = nullptr;  // the option's placeholder; nullptr: a switch
    const char* help = nullptr;  // nullptr: no option of its own
    HelpSection section = HelpSection::None;
    const char* alias = nullptr;      // the option's other spelling
    const char* offOption = nullptr;  // a flag's option that clears it
    const char* offHelp = nullptr;
    // Options that contradict each other share a slot; empty: the option's own.
    const char* slot = nullptr;
    // What the option's value does, when more than setting the member.
    void (*fromOption)(AddinProject&, const std::string&) = nullptr;

    // The project file's key; nullptr: not remembered.
    const char* key = nullptr;
    bool omitEmpty = false;  // the key is not written while the value is empty

    FieldNeed need = FieldNeed::Optional;
    // The longest value the files hold; 0: the value is not checked.
    std::size_t limit = 0;
    // What else makes the value one the files cannot hold, or nothing.
    std::optional<std::string> (*rule)(const std::string&) = nullptr;
    // Not typed: made from the DLL's path (deriveNames) and written over at
    // each pick, or kept by a build for the next one.
    bool derived = false;

    // Row builders, so that the table reads as one line of facts per value.
    AddinField& window(const char* c) {
        caption = c;
        return *this;
    }
    AddinField& console(const char* name, const char* placeholder, const char* text,
                        HelpSection in) {
        option = name, meta = placeholder, help = text, section = in;
        return *this;
    }
    AddinField& spokenOf(const char* name) {
        option = name;
        return *this;
    }
    AddinField& also(const char* name) {
        alias = name;
        return *this;
    }
    AddinField& off(const char* name, const char* text) {
        offOption = name, offHelp = text;
        return *this;
    }
    AddinField& sharing(const char* name) {
        slot = name;
        return *this;
    }
    AddinField& setBy(void (*f)(AddinProject&, const std::string&)) {
        fromOption = f;
        return *this;
    }
    AddinField& remembered(const char* k, bool onlyWhenSet = false) {
        key = k, omitEmpty = onlyWhenSet;
        return *this;
    }
    AddinField& required(FieldNeed n = FieldNeed::Required) {
        need = n;
        return *this;
    }
    AddinField& atMost(std::size_t n) {
        limit = n;
        return *this;
    }
    AddinField& refusing(std::optional<std::string> (*r)(const std::string&)) {
        rule = r;
        return *this;
    }
    AddinField& fromDll() {
        derived = true;
        return *this;
    }
    // A value a build keeps for the next one: no one types it.
    AddinField& notTyped() {
        derived = true;
        return *this;
    }
};

// Every value in the order the build check visits them and the project file
// lists them.
const std::vector<AddinField>& addinFields();

// The row of a member; nullptr when it has none.
const AddinField* fieldOf(std::string AddinProject::*member);
const AddinField* fieldOf(bool AddinProject::*member);

// Whether two records hold the same value for the field, and copying it.
bool sameValue(const AddinField& field, const AddinProject& a, const AddinProject& b);
void copyValue(const AddinField& field, const AddinProject& from, AddinProject& to);

// A text value the build check visits: it has a limit.
inline bool checked(const AddinField& f) { return f.text && f.limit > 0; }

}  // namespace vantrel
