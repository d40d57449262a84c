#include "project/AddinProject.h"

#include <cctype>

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

// Checks that only an add-in developer's knowledge of Inventor catches.
std::optional<std::string> versionCheck(const AddinProject& p) {
    const std::string& version = p.txtVerGreaterThan;
    const auto number = leadingNumber(version);
    if (!number) return std::nullopt;
    if (version.size() == 4 && *number >= 2000)
        return kMsgVersionIsYear1 + version + kMsgVersionIsYear2 +
               std::to_string(*number - 1996) + kMsgVersionIsYear3;
    if (p.dllIsDotNet && p.declaration.netCore && *number < 28)
        return kMsgNetCoreVersion1 + version + kMsgNetCoreVersion2;
    return std::nullopt;
}

}  // namespace

void readDllFacts(AddinProject& p, FileSystem& files, Bits windows) {
    std::string image;
    if (p.txtAddinDll.empty() || !files.readAll(p.txtAddinDll, image)) image.clear();
    const PeInfo info = image.empty() ? PeInfo() : readPe(image);
    p.dllBits = addinBits(info, windows);
    p.dllIsDotNet = info.dotNet;
    p.declaration = readDeclaration(image, splitPath(p.txtAddinDll).file);
}

bool loadsUnregistered(const AddinProject& p) { return p.dllIsDotNet || p.registryFree; }

void deriveNames(AddinProject& p) {
    if (p.txtAddinDll.empty()) return;
    SplitPath parts = splitPath(p.txtAddinDll);
    p.sDllDir = parts.folder;
    p.sDllBase = baseName(parts.file);
    p.tbRegFileName = p.sDllDir + "Reg-" + p.sDllBase + ".reg";
    p.tbUnRegFileName = p.sDllDir + "UnReg-" + p.sDllBase + ".reg";
    p.txtInstall = "Inst" + p.sDllBase + ".exe";
    p.txtUnInstall = "Uninst" + p.sDllBase + ".exe";
}

std::optional<std::string> buildCheck(const AddinProject& p) {
    if (p.txtInstallDir == kDefaultInstallDir)
        return std::string(kMsgInstallDirDefault) + "\r\"" + kDefaultInstallDir + "\"";
    const std::string* required[] = {
        &p.txtAddinDll, &p.lblClassName, &p.lblClsId, &p.tbxInProcServer, &p.tbMenu,
        &p.txtDescription, &p.txtVerGreaterThan, &p.txtInstallDir, &p.txtProductName,
        &p.txtVersion, &p.txtInstall, &p.txtUnInstall, &p.tbRegFileName, &p.tbUnRegFileName,
    };
    for (const std::string* value : required)
        if (value->empty()) return std::string(kMsgMissingInputs);
    return versionCheck(p);
}

}  // namespace vantrel
