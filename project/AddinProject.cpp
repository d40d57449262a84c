#include "project/AddinProject.h"

#include <cctype>

#include "common/Sentence.h"
#include "project/AddinBuilds.h"
#include "project/AddinFields.h"

namespace vantrel {

SplitPath splitPath(const std::string& path) {
    const std::string::size_type cut = path.rfind('\\');
    if (cut == std::string::npos) return {std::string(), path};
    // Components joined with one backslash each are exactly the text up to
    // and including the last backslash.
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

namespace {

// Drops the last four characters (".dll"). A name too short for that loses
// its extension at the last dot instead, or stays whole when it has none.
std::string baseName(const std::string& file) {
    if (file.size() >= 4) return file.substr(0, file.size() - 4);
    const std::string::size_type dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) return file;
    return file.substr(0, dot);
}

// The number the version starts with; nullopt when it starts with no digit.
std::optional<long> leadingNumber(const std::string& text) {
    long value = 0;
    size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < 100000) value = value * 10 + (text[i] - '0');
    if (i == 0) return std::nullopt;
    return value;
}

// The tags are written as "<version>..": that reads as a version of at most
// four parts, each a whole number of up to nine digits or empty, one of them
// given. "28" and "28.5" do; "5.3.2" (five parts) and "x" do not.
bool makesVersionTag(const std::string& version) {
    std::size_t parts = 1;
    bool digit = false;
    std::size_t run = 0;
    for (const char c : version) {
        if (c == '.') {
            ++parts;
            run = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && ++run <= 9) {
            digit = true;
        } else {
            return false;
        }
    }
    return digit && parts + 2 <= 4;
}

// Checks that only an add-in developer's knowledge of Inventor catches.
std::optional<std::string> versionCheck(const AddinProject& p) {
    const std::string& version = p.minInventorVersion;
    if (version.empty()) return std::nullopt;
    const auto number = leadingNumber(version);
    if (number && version.size() == 4 && *number >= 2000)
        return fill(kMsgVersionIsYear,
                    {{"version", version}, {"number", std::to_string(*number - 1996)}});
    if (!makesVersionTag(version)) return fill(kMsgVersionNotWhole, {{"version", version}});
    if (number && p.dllIsDotNet && p.declaration.netCore && *number < 28)
        return fill(kMsgNetCoreVersion, {{"version", version}});
    return std::nullopt;
}

// The releases of step 2 are years, the last one none before the first.
std::optional<std::string> releasesCheck(const AddinProject& p, const FieldNames& names) {
    if (!p.minInventorVersion.empty() || projectReleases(p)) return std::nullopt;
    const BuildTable table = addinBuilds(p);
    return fill(kMsgValueRefused,
                {{"field", names.nameOf(&AddinProject::firstRelease)}, {"problem", table.problem}});
}

}  // namespace

void readDllFacts(AddinProject& p, FileSystem& files, Bits windows) {
    std::string image;
    if (p.dllPath.empty() || !files.readAll(p.dllPath, image)) image.clear();
    const PeInfo info = image.empty() ? PeInfo() : readPe(image);
    p.dllBits = addinBits(info, windows);
    p.dllIsDotNet = info.dotNet;
    p.dllDamage = info.damage;
    p.declaration = readDeclaration(image, splitPath(p.dllPath).file);
}

std::string installerScriptName(const AddinProject& p) { return p.dllBaseName + ".nsi"; }

std::string installerScriptPath(const AddinProject& p) {
    return p.dllFolder + installerScriptName(p);
}

std::string installerPath(const AddinProject& p) { return p.dllFolder + p.installerName; }

std::string msiPackagePath(const AddinProject& p) { return p.dllFolder + p.dllBaseName + ".msi"; }

std::string compilerLogName(const std::string& installerName) {
    const std::size_t slash = installerName.find_last_of("\\/");
    const std::size_t dot = installerName.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? installerName.substr(0, dot) : installerName) + ".log";
}

std::string compilerLogPath(const AddinProject& p) {
    return p.dllFolder + compilerLogName(p.installerName);
}

std::string addinManifestName(const AddinProject& p) {
    return "Autodesk." + p.dllBaseName + ".Inventor.addin";
}

std::string addinManifestPath(const AddinProject& p) { return p.dllFolder + addinManifestName(p); }

bool loadsUnregistered(const AddinProject& p) { return p.dllIsDotNet || p.registryFree; }

void deriveNames(AddinProject& p) {
    if (p.dllPath.empty()) return;
    SplitPath parts = splitPath(p.dllPath);
    p.dllFolder = parts.folder;
    p.dllBaseName = baseName(parts.file);
    p.regFilePath = p.dllFolder + "Reg-" + p.dllBaseName + ".reg";
    p.unregFilePath = p.dllFolder + "UnReg-" + p.dllBaseName + ".reg";
    p.installerName = "Inst" + p.dllBaseName + ".exe";
    p.uninstallerName = "Uninst" + p.dllBaseName + ".exe";
}

std::string damagedDllMessage(const AddinProject& p) {
    return fill(kMsgDamagedDll, {{"dll", p.dllPath}, {"damage", p.dllDamage}});
}

const char* FieldNames::nameOf(std::string AddinProject::*member) const {
    for (const Name& n : names)
        if (n.member == member) return n.name;
    const AddinField* field = fieldOf(member);
    return field && field->caption ? field->caption : "";
}

const FieldNames& windowFieldNames() {
    static const FieldNames names = [] {
        FieldNames made;
        for (const AddinField& f : addinFields())
            if (checked(f)) made.names.push_back({f.text, f.caption});
        return made;
    }();
    return names;
}

std::optional<std::string> buildCheck(const AddinProject& p, const FieldNames& names,
                                      ClassFields classFields,
                                      const std::optional<std::string>& lostText) {
    if (!p.dllDamage.empty()) return damagedDllMessage(p);
    if (p.installDir == kDefaultInstallDir)
        return std::string(kMsgInstallDirDefault) + "\r\"" + kDefaultInstallDir + "\"";
    std::string missing;
    for (const AddinField& f : addinFields()) {
        if (!checked(f) || f.need == FieldNeed::Optional) continue;
        // An older project's number stands for the first release.
        if (f.text == &AddinProject::firstRelease && !p.minInventorVersion.empty()) continue;
        if (f.need == FieldNeed::FromClass && classFields == ClassFields::Pending) continue;
        if (!(p.*f.text).empty()) continue;
        if (!names.listMissing) return std::string(kMsgMissingInputs);
        missing += (missing.empty() ? "" : ", ") + std::string(names.nameOf(f.text));
    }
    if (!missing.empty())
        return fill(kMsgMissingNamed, {{"missingInputs", kMsgMissingInputs}, {"names", missing}});
    // Before the value rules, which would read a lost character's '?' as typed.
    if (lostText) return lostText;
    if (auto problem = valueCheck(p, names)) return problem;
    if (auto problem = releasesCheck(p, names)) return problem;
    return versionCheck(p);
}

namespace {

std::string hexByte(unsigned char c) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// What is wrong with a value any file may carry, or nothing.
std::optional<std::string> textProblem(const std::string& value, std::size_t limit,
                                       const char* longer) {
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') return std::string(kMsgLineBreak);
        // A tab is plain text to regedit, NSIS and XML alike.
        if ((u < 0x20 && c != '\t') || u == 0x7F)
            return fill(kMsgControlCharacter, {{"code", hexByte(u)}});
    }
    if (value.size() > limit) return fill(longer, {{"limit", std::to_string(limit)}});
    return std::nullopt;
}

bool isFileNameAlone(const std::string& name) {
    return name.find_first_of("\\/:\"*?<>|") == std::string::npos;
}

}  // namespace

std::optional<std::string> valueCheck(const AddinProject& p, const FieldNames& names) {
    for (const AddinField& f : addinFields()) {
        if (!checked(f)) continue;
        const std::string& value = p.*f.text;
        const auto refused = [&](const std::string& problem) {
            return fill(kMsgValueRefused, {{"field", names.nameOf(f.text)}, {"problem", problem}});
        };
        // Only a registry key's name is held to 255.
        const char* longer = f.limit == kKeyNameLimit ? kMsgLongerThanKey : kMsgLongerThanString;
        if (const auto problem = textProblem(value, f.limit, longer)) return refused(*problem);
        if (f.rule)
            if (const auto problem = f.rule(value)) return refused(*problem);
        if (f.kind == FieldKind::FileName && !isFileNameAlone(value))
            return refused(kMsgNotAFileName);
    }
    return std::nullopt;
}

}  // namespace vantrel
