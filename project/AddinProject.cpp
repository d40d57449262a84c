#include "project/AddinProject.h"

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

}  // namespace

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
    return std::nullopt;
}

}  // namespace vantrel
