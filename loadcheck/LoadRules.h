// The load check's rules as one table: each reason Inventor has not to load
// an add-in, and each note a user should know either way, with its code (the
// same for build servers and the README's table), when it applies, and its
// words as one whole sentence with named places. The sentence is said of the
// file it is listed under ("is hidden: ..."). A new reason is one row here.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "common/Sentence.h"
#include "loadcheck/AddinFile.h"

namespace vantrel {

enum class Rule {
    TagsExclude,
    BlockedAddin,
    BlockedDll,
    Hidden,
    NotAutomatic,
    NotAtStartUp,
    TagsIgnored,
    ContextNotRead,
    ContextOwn,
    ContextInventor,
    ContextOther,
    AssemblyUnnameable,
    AssemblyMissing,
    NotADll,
    DllUnreadable,
    Damaged,
    Machine,
    Machine64BitOnly,
    MachineUnknown,
    NoNetClass,
    NetClassMismatch,
    ManifestClassMismatch,
    NotRegistered,
    Runtime,
    RuntimeUpdateUnknown,
    RuntimeFramework,
    OutsideFolders,
    FolderDisputed,
    FolderNotRead,
    Overridden,
    AlsoRead,
    ReadFirst,
    FoundTwice,
    RegistryHidden,
    NoServer,
    ServerMissing,
    NoBuild,
    BuildForRelease,
    UnnameableFile,
    UnnameableFolder,
};

struct LoadRule {
    Rule rule;
    const char* code;
    bool reason;       // a reason it will not load; else a note
    const char* when;  // when it applies
    const char* sentence;
};

inline constexpr LoadRule kLoadRules[] = {
    {Rule::TagsExclude, "tags-exclude", true,
     "a version tag leaves the release out, outside the release's own folder (the verdict is "
     "\"not for this release\")",
     "excludes {release} (version {version}): its {tag}"},
    {Rule::BlockedAddin, "blocked", true, "the .addin carries the mark of the web, zone 3 or 4",
     "is marked as downloaded from {site} (zone {zone}), so Windows blocks it: unblock it "
     "in its Properties"},
    {Rule::BlockedDll, "blocked", true, "the DLL, a .NET assembly in a release that runs the .NET Framework, carries the mark "
     "of the web, zone 3 or 4",
     "the DLL is marked as downloaded from {site} (zone {zone}), so Windows blocks it: "
     "unblock it in its Properties"},
    {Rule::Hidden, "hidden", false, "Hidden is 1",
     "is hidden: Hidden is 1, so the Add-In Manager does not list it"},
    {Rule::NotAutomatic, "not-automatic", false,
     "LoadAutomatically (or, without it, LoadOnStartUp) is not 1",
     "is not loaded automatically: {element} is {value}; the user loads it in the Add-In "
     "Manager"},
    {Rule::NotAtStartUp, "not-automatic", false,
     "neither LoadAutomatically nor LoadOnStartUp, and LoadBehavior is not 0",
     "is not loaded at start-up: LoadBehavior is {value}"},
    {Rule::TagsIgnored, "tags-ignored", false, "tags on an .addin in the release's own folder",
     "lies in {release}'s own folder, where its SupportedSoftwareVersion tags are not consulted"},
    {Rule::ContextNotRead, "assembly-context", false,
     "UseInventorAssemblyContext, in a release before 2027",
     "has UseInventorAssemblyContext {value}, which {release} does not read: only Inventor 2027 "
     "and later do"},
    {Rule::ContextOwn, "assembly-context", false, "UseInventorAssemblyContext 0, 2027 on",
     "has UseInventorAssemblyContext 0: {release} loads it in a load context of its own, with "
     "the assemblies it brings"},
    {Rule::ContextInventor, "assembly-context", false, "UseInventorAssemblyContext 1, 2027 on",
     "has UseInventorAssemblyContext 1: {release} loads it in its own load context (the "
     "default)"},
    {Rule::ContextOther, "assembly-context", false,
     "UseInventorAssemblyContext neither 0 nor 1, 2027 on",
     "has UseInventorAssemblyContext {value}, which is neither 0 nor 1: {release} is expected "
     "to take the default, its own load context"},
    {Rule::AssemblyUnnameable, "unnameable", true,
     "the Assembly holds characters outside the code page (the verdict is \"not checked\")",
     "names the Assembly {assembly}, whose name holds characters outside this system's code "
     "page: this check cannot open it, so whether it loads is not known"},
    {Rule::AssemblyMissing, "assembly-missing", true, "no file where the Assembly points",
     "names the Assembly {assembly}, which is not found (looked for {places})"},
    {Rule::NotADll, "not-a-dll", true, "the file found is no PE image for x86 or x64",
     "the Assembly is no DLL for Windows on x86 or x64"},
    {Rule::DllUnreadable, "not-a-dll", true, "the file found cannot be read",
     "the Assembly cannot be read"},
    {Rule::Damaged, "damaged", true, "the DLL is an image the file does not hold whole",
     "the DLL is damaged: {damage}"},
    {Rule::Machine, "machine", true, "the DLL's machine is not that of the installed Inventor.exe",
     "the DLL is {bits} code, and {release} is a {inventorBits} program"},
    {Rule::Machine64BitOnly, "machine", true,
     "a DLL that is not 64-bit code, for a release from 2018 on that is not installed here",
     "the DLL is {bits} code, and {release} is a 64-bit program: every release from 2018 on "
     "ships as a 64-bit program only"},
    {Rule::MachineUnknown, "machine-unknown", false,
     "a release before 2018 that is not installed here",
     "{release} is not installed here, so whether it runs {bits} code is not known"},
    {Rule::NoNetClass, "no-class", true,
     "a .NET DLL with no [Guid] class implementing ApplicationAddInServer",
     "the DLL declares no add-in class: none of its classes that implement "
     "Inventor.ApplicationAddInServer carries a [Guid]"},
    {Rule::NetClassMismatch, "class-mismatch", true,
     "the .addin's ClassId is not the .NET add-in class's [Guid]",
     "its ClassId {classId} is not the [Guid] of the DLL's add-in class {className}, {clsid}"},
    {Rule::ManifestClassMismatch, "class-mismatch", true,
     "the .addin's ClassId is not the class of the native DLL's embedded manifest",
     "its ClassId {classId} is not the class that the DLL's embedded manifest declares, {clsid}"},
    {Rule::NotRegistered, "no-class", true,
     "a native DLL whose manifest declares no class, its ClassId not registered",
     "its ClassId {classId} is neither declared in the DLL's embedded manifest nor registered"},
    {Rule::Runtime, "runtime", true, "the DLL targets a newer .NET than the release runs",
     "the DLL targets .NET {net}{target}, and {release} runs {runtime}"},
    {Rule::RuntimeUpdateUnknown, "runtime", true,
     "the DLL targets a .NET that only a later update of the release runs, the update not known",
     "the DLL targets .NET {net}{target}, and {release} runs {runtime} up to its {update} update "
     "(which update is installed is not known: name it with --release)"},
    {Rule::RuntimeFramework, "runtime-framework", false,
     "a .NET Framework DLL in a release that runs .NET 8 or 10",
     "the DLL targets the .NET Framework, and {release} runs {runtime}, which loads most such "
     "add-ins: try it there"},
    {Rule::OutsideFolders, "outside-folders", false, "the .addin lies in no folder Inventor reads",
     "lies in no folder that Inventor reads: checked as if it were installed into one that every "
     "release reads"},
    {Rule::FolderDisputed, "folder-disputed", false,
     "the all-users Inventor 2024\\Addins folder, for 2024",
     "lies in {folder}, and public sources disagree whether {release} reads it (it was the "
     "all-users folder up to 2023; the 2024 documentation names the Bin\\Addins folder of the "
     "installation instead): checked as if it does, and to be sure install into {sure}"},
    {Rule::FolderNotRead, "folder", true, "the .addin lies in a folder the release does not read",
     "lies in {folder}, which {release} does not read{which}"},
    {Rule::Overridden, "overridden", false,
     "this user's own folder of the release holds an .addin of the same file name (the verdict "
     "is \"overridden\")",
     "is overridden for this user by an .addin of the same file name in {release}'s own folder "
     "of this user"},
    {Rule::AlsoRead, "duplicate", true,
     "the release also takes up another .addin of the same ClassId",
     "{release} also reads another .addin with the same ClassId: only one of them loads"},
    {Rule::ReadFirst, "duplicate", true,
     "the whole machine: the release takes up another .addin of the same ClassId first",
     "{release} reads the same ClassId from another .addin first"},
    {Rule::FoundTwice, "found-twice", false,
     "the whole machine: the first of two .addin files of one ClassId",
     "is found twice: another .addin has the same ClassId"},
    {Rule::RegistryHidden, "registry-hidden", true,
     "a registry-based add-in, 2022 on, without the user's LoadRegisterBasedAddins preference",
     "is registered, not found through an .addin file, and {release} lists such add-ins only "
     "when the user's LoadRegisterBasedAddins preference is 1"},
    {Rule::NoServer, "assembly-missing", true, "a registry-based add-in without InprocServer32",
     "has no InprocServer32 server"},
    {Rule::ServerMissing, "assembly-missing", true,
     "a registry-based add-in whose server is not there",
     "names the server {server}, which is not found"},
    {Rule::NoBuild, "no-build", false,
     "builds of one ClassId, none of which the release takes up",
     "is one of {count} .addin files of this add-in (ClassId {classId}), and none of them is for "
     "{release}"},
    {Rule::BuildForRelease, "build-for-release", false,
     "builds of one ClassId: the one the release loads, the others passed by for their tags",
     "is the build of this add-in that {release} loads: the other .addin files of its ClassId "
     "are for other releases"},
    {Rule::UnnameableFile, "unnameable", true,
     "a file whose name holds characters outside the code page (\"not checked\")",
     "is a file whose name holds characters outside this system's code page: this check cannot "
     "open it, so what it holds is not known"},
    {Rule::UnnameableFolder, "unnameable", true,
     "a folder whose name holds characters outside the code page (\"not checked\")",
     "is a folder whose name holds characters outside this system's code page: this check cannot "
     "open it, so what it holds is not known"},
};

inline const LoadRule& loadRule(Rule rule) {
    for (const LoadRule& row : kLoadRules)
        if (row.rule == rule) return row;
    return kLoadRules[0];  // every Rule has its row: the tests hold it
}

// The rule's finding, its sentence filled with the named places.
inline Finding ruleFinding(Rule rule, std::initializer_list<SentencePart> places = {},
                           std::string file = std::string()) {
    const LoadRule& row = loadRule(rule);
    return Finding{row.code, fill(row.sentence, places), std::move(file)};
}

}  // namespace vantrel
