#include "project/AddinFields.h"

#include "project/AddinBuilds.h"

namespace vantrel {

namespace {

using P = AddinProject;
using H = HelpSection;

AddinField text(std::string P::*member, FieldKind kind = FieldKind::Text) {
    AddinField f;
    f.text = member;
    f.kind = kind;
    return f;
}

AddinField flag(bool P::*member) {
    AddinField f;
    f.flag = member;
    f.kind = FieldKind::Flag;
    return f;
}

AddinField builds(std::vector<FurtherBuild> P::*member) {
    AddinField f;
    f.builds = member;
    f.kind = FieldKind::Builds;
    return f;
}

// The add-in's name names its key in Programs and Features.
std::optional<std::string> noBackslash(const std::string& value) {
    if (value.find('\\') == std::string::npos) return std::nullopt;
    return std::string(kMsgBackslashInName);
}

std::optional<std::string> zeroOrOne(const std::string& value) {
    if (value.empty() || value == "0" || value == "1") return std::nullopt;
    return std::string(kMsgAssemblyContext);
}

// The script copies the DLL by a name that NSIS would expand.
std::optional<std::string> noDollarInFileName(const std::string& value) {
    if (splitPath(value).file.find('$') == std::string::npos) return std::nullopt;
    return std::string(kMsgDollarInDll);
}

// "2022-2024", "2025-" or "2025": the first and the last release at once.
void setReleases(P& p, const std::string& v) {
    const auto dash = v.find('-');
    p.minInventorVersion.clear();
    p.firstRelease = v.substr(0, dash);
    p.lastRelease = dash == std::string::npos ? v : v.substr(dash + 1);
}

void setInventorVersion(P& p, const std::string& v) { takeInventorVersion(p, v); }

void addBuild(P& p, const std::string& v) {
    if (auto build = parseFurtherBuild(v)) p.furtherBuilds.push_back(*build);
}

}  // namespace

const std::vector<AddinField>& addinFields() {
    using K = FieldKind;
    using N = FieldNeed;
    static const std::vector<AddinField> fields = {
        text(&P::dllPath, K::Path)
            .window("Select Add-In Dll")
            .console("--dll", "PATH", "the add-in DLL (required)", H::Addin)
            .required()
            .atMost(kInstallerStringLimit)
            .refusing(noDollarInFileName),
        // The class is found in the registry or the DLL, never typed.
        text(&P::className)
            .window("Class Name")
            .spokenOf("the class of --dll")
            .required(N::FromClass)
            .atMost(kInstallerStringLimit),
        text(&P::clsid)
            .window("CLSID")
            .spokenOf("the CLSID of --dll")
            .required(N::FromClass)
            .atMost(kInstallerStringLimit),
        text(&P::serverPath)
            .window("InProcServer")
            .spokenOf("the server of --dll")
            .required(N::FromClass)
            .atMost(kInstallerStringLimit),
        text(&P::menuName)
            .window("Add-in Manager Menu")
            .console("--menu", "TEXT", "the add-in's name in Inventor's Add-In Manager", H::Addin)
            .remembered("MenuName")
            .required()
            .atMost(kKeyNameLimit)
            .refusing(noBackslash),
        text(&P::description)
            .window("Description")
            .console("--description", "TEXT", "its description there", H::Addin)
            .remembered("Description")
            .required()
            .atMost(kInstallerStringLimit),
        // Required unless an older project's number stands for it.
        text(&P::firstRelease)
            .window("First Inventor Release")
            .console(
                "--releases", "YEARS",
                "the Inventor releases it serves: 2022-2024, 2025- (and later) or 2025 (2002-)",
                H::Addin)
            .setBy(setReleases)
            .remembered("FirstRelease")
            .required()
            .atMost(kInstallerStringLimit),
        text(&P::lastRelease)
            .window("Last Inventor Release")
            .spokenOf("--releases")
            .remembered("LastRelease")
            .atMost(kInstallerStringLimit),
        // Written only while no year stands for it.
        text(&P::minInventorVersion)
            .window("Inventor Version Greater Than")
            .console("--inventor-version", "N",
                     "instead of --releases, as older projects did: the releases above version N",
                     H::Addin)
            .sharing("--releases")
            .setBy(setInventorVersion)
            .remembered("InventorVersion", true)
            .atMost(kInstallerStringLimit),
        flag(&P::r6Category)
            .window("Inventor R6  + Class ID")
            .console("--r6", nullptr, "the R6-and-later add-in category (the default)", H::Addin)
            .off("--no-r6", "the category of earlier versions")
            .remembered("R6Category"),
        text(&P::installDir)
            .window("Default Install Directory")
            .console("--install-dir", "DIR",
                     "default install folder (required; NSIS variables such as $PROGRAMFILES work)",
                     H::Installer)
            .remembered("InstallDir")
            .required()
            .atMost(kInstallerStringLimit),
        text(&P::productName)
            .window("Product Name")
            .console("--product", "NAME", "product name", H::Installer)
            .remembered("ProductName")
            .required()
            .atMost(kKeyNameLimit),
        text(&P::productVersion)
            .window("Product Version")
            .console("--product-version", "VERSION", "product version (1.0.0)", H::Installer)
            .remembered("ProductVersion")
            .required()
            .atMost(kInstallerStringLimit),
        text(&P::readmePath, K::Path)
            .window("Readme File to Include")
            .console("--readme", "PATH", "readme file, copied and shown by the installer",
                     H::Installer)
            .remembered("Readme")
            .atMost(kInstallerStringLimit),
        text(&P::licensePath, K::Path)
            .window("License File")
            .console("--licence", "PATH", "licence file the installer shows (also --license)",
                     H::Installer)
            .also("--license")
            .remembered("Licence")
            .atMost(kInstallerStringLimit),
        text(&P::regFilePath, K::Path)
            .window("RegFileName")
            .console("--reg-file", "PATH", "registration file (Reg-<name>.reg beside the DLL)",
                     H::Addin)
            .remembered("RegFile")
            .required()
            .atMost(kInstallerStringLimit)
            .fromDll(),
        text(&P::unregFilePath, K::Path)
            .window("UnRegFileName")
            .console("--unreg-file", "PATH",
                     "unregistration file (UnReg-<name>.reg beside the DLL)", H::Addin)
            .remembered("UnRegFile")
            .required()
            .atMost(kInstallerStringLimit)
            .fromDll(),
        text(&P::installerName, K::FileName)
            .window("Install exe")
            .console("--installer", "NAME",
                     "installer's file name, beside the DLL (Inst<name>.exe)", H::Installer)
            .remembered("Installer")
            .required()
            .atMost(kInstallerStringLimit)
            .fromDll(),
        text(&P::uninstallerName, K::FileName)
            .window("Uninstall exe")
            .console("--uninstaller", "NAME", "uninstaller's file name (Uninst<name>.exe)",
                     H::Installer)
            .remembered("Uninstaller")
            .required()
            .atMost(kInstallerStringLimit)
            .fromDll(),
        // Not checked: the command is the developer's own, shown before it runs.
        text(&P::signCommand)
            .window("Sign Command")
            .console("--sign", "COMMAND",
                     "sign the installer and its uninstaller, or the package; %1 is the file",
                     H::Installer)
            .remembered("SignCommand"),
        flag(&P::makeRegistryFree)
            .window("Registry-free")
            .console("--make-registry-free", nullptr,
                     "embed the registry's class in a registered native DLL, so that Inventor "
                     "loads it with nothing registered",
                     H::Addin)
            .off("--keep-registered", "leave a registered native DLL as it is (the default)")
            .remembered("MakeRegistryFree"),
        // Written only when set, so that earlier versions read the file.
        text(&P::publisher)
            .window("Publisher")
            .console("--publisher", "NAME",
                     "the publisher the Windows Installer package names (the product name)",
                     H::Installer)
            .remembered("Publisher", true)
            .atMost(kInstallerStringLimit),
        text(&P::upgradeCode)
            .window("UpgradeCode")
            .console("--upgrade-code", "GUID",
                     "the package's UpgradeCode, the same for every version (one made from the "
                     "CLSID)",
                     H::Installer)
            .remembered("UpgradeCode", true)
            .atMost(kInstallerStringLimit),
        // Kept by Create MSI, never typed.
        text(&P::msiVersion).remembered("MsiVersion", true).notTyped(),
        builds(&P::furtherBuilds)
            .window("Further Builds")
            .console("--build", "YEARS=PATH",
                     "a further build of the add-in and the releases it serves, such as "
                     "2025-=net8\\Widget.dll (repeatable)",
                     H::Addin)
            .setBy(addBuild)
            .remembered("Build"),
        // Written only when set, so that earlier versions read the file.
        text(&P::includeFiles)
            .window("Include Files")
            .console("--include", "PATTERNS",
                     "files the add-in ships besides those its DLLs need, relative to the DLL's "
                     "folder: *.png;Help\\** (; between patterns)",
                     H::Installer)
            .remembered("Include", true),
        text(&P::excludeFiles)
            .window("Exclude Files")
            .console("--exclude", "PATTERNS",
                     "files it does not ship though its DLLs need them, relative to the DLL's "
                     "folder",
                     H::Installer)
            .remembered("Exclude", true),
        text(&P::targetHas)
            .window("Target Machine Has")
            .console("--target-has", "NAMES",
                     "assemblies and DLLs the target machine has, so that the build does not "
                     "refuse them as missing: Newtonsoft.Json;helper.dll",
                     H::Installer)
            .remembered("TargetHas", true),
        // Written only when set, so that earlier versions read the file.
        text(&P::assemblyContext)
            .window("Use Inventor's Assembly Context")
            .console("--assembly-context", "N",
                     "UseInventorAssemblyContext in the .addin of builds for 2027 and later: "
                     "1 Inventor's load context, 0 the add-in's own (not written when not given)",
                     H::Addin)
            .remembered("UseInventorAssemblyContext", true)
            .refusing(zeroOrOne),
        // The parts of the DLL's path the names above are made from.
        text(&P::dllFolder).fromDll(),
        text(&P::dllBaseName).fromDll(),
    };
    return fields;
}

const AddinField* fieldOf(std::string AddinProject::*member) {
    for (const AddinField& f : addinFields())
        if (f.text == member) return &f;
    return nullptr;
}

const AddinField* fieldOf(bool AddinProject::*member) {
    for (const AddinField& f : addinFields())
        if (f.flag == member) return &f;
    return nullptr;
}

bool sameValue(const AddinField& f, const AddinProject& a, const AddinProject& b) {
    if (f.builds) return a.*f.builds == b.*f.builds;
    return f.flag ? a.*f.flag == b.*f.flag : a.*f.text == b.*f.text;
}

void copyValue(const AddinField& f, const AddinProject& from, AddinProject& to) {
    if (f.builds)
        to.*f.builds = from.*f.builds;
    else if (f.flag)
        to.*f.flag = from.*f.flag;
    else
        to.*f.text = from.*f.text;
}

}  // namespace vantrel
