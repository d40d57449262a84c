#include "app/MainWindowLayout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "project/AddinBuilds.h"
#include "project/AddinFields.h"

namespace vantrel {

namespace {

constexpr const char* kFraDll = "fraDll";
constexpr const char* kFraSelectDll = "fraSelectDll";
constexpr const char* kFraAddinInfo = "fraAddinInfo";
constexpr const char* kFraInstall = "fraInstall";
constexpr const char* kFraReadMe = "fraReadMe";
constexpr const char* kFraLicense = "fraLicense";
constexpr const char* kFraRegFiles = "fraRegFiles";

constexpr const char* kBrowseTip = "Browse to Source Template";

const BrowseDialog kDllDialog{kTitleSelectDll,       kDllFilter, "dll",
                              kOfnHideReadOnly,      "",         DialogFolder::Default,
                              &AddinProject::dllPath};
const BrowseDialog kReadMeDialog{kTitleSelectReadMe,
                                 kDocFilter,
                                 "",
                                 kOfnHideReadOnly | kOfnFileMustExist,
                                 "Readme.txt",
                                 DialogFolder::DllFolder,
                                 &AddinProject::readmePath};
const BrowseDialog kLicenceDialog{kTitleSelectLicence,
                                  kTextFilter,
                                  "txt",
                                  kOfnHideReadOnly | kOfnFileMustExist,
                                  "License.txt",
                                  DialogFolder::NsisLicences,
                                  &AddinProject::licensePath};

// Room between a caption label and its field, and between a numeral and a label.
constexpr int kCaptionGap = 60;
constexpr int kCaptionMargin = 120;
constexpr int kCaptionAboveHeight = 225;
constexpr int kCaptionAboveGap = 15;

}  // namespace

const std::vector<GroupRow>& groupRows() {
    // clang-format off
    static const std::vector<GroupRow> rows = {
        {kFraDll, "Addin Dll Properties", nullptr, {120, 60, 6735, 2235}, "1", {6330, 240, 300, 600}},
        {kFraSelectDll, "Select Add-In Dll", kFraDll, {60, 1380, 6375, 735}, nullptr, {}},
        {kFraAddinInfo, "Fill in Addin Info that will display in Inventor Add-in Manager", nullptr,
         {120, 2340, 6735, 1455}, "2", {120, 210, 300, 600}},
        {kFraInstall, "Install Script Properties", nullptr, {120, 3840, 6735, 3555}, "3",
         {120, 210, 300, 600}},
        {kFraReadMe, "Readme File to Include", kFraInstall, {240, 1320, 6255, 735}, nullptr, {}},
        {kFraLicense, "License File", kFraInstall, {240, 2040, 6255, 735}, nullptr, {}},
        {kFraRegFiles, "Reg Files for Debugging / Compiling", nullptr, {120, 7440, 6735, 1155},
         nullptr, {}},
    };
    // clang-format on
    return rows;
}

const std::vector<ControlRow>& controlRows() {
    using K = ControlKind;
    using C = CaptionPlace;
    using E = EnabledFrom;
    using A = Action;
    using P = AddinProject;
    // clang-format off
    static const std::vector<ControlRow> rows = {
        {"lblClassName", K::DisplayLabel, kLookInfoBack, kFraDll, nullptr, C::Left, E::Start,
         "Class Name as Found in the Registry", {1320, 300, 4950, 300}, &P::className},
        {"lblClsId", K::DisplayLabel, kLookInfoBack, kFraDll, nullptr, C::Left, E::Start,
         "Class ID as Found in the Registry", {1320, 660, 4950, 300}, &P::clsid},
        {"tbxInProcServer", K::TextBox, kLookInfoBack | kLookNoBorder | kLookReadOnly, kFraDll,
         nullptr, C::Left, E::Start,
         "Should be the same as your Dll, as found in registry", {1320, 1020, 4950, 300},
         &P::serverPath},
        {"txtAddinDll", K::TextBox, kLookReadOnly | kLookAutoFilled, kFraSelectDll, nullptr,
         C::None, E::Start, "Your Addin File", {120, 240, 5595, 350}, &P::dllPath,
         A::DllPathChanged},
        {"cmdBrowseDll", K::PictureButton, kLookPlain, kFraSelectDll, nullptr, C::None, E::Start,
         kBrowseTip, {5760, 240, 435, 375}, nullptr, A::BrowseDll, &kDllDialog},
        {"tbMenu", K::TextBox, kLookPlain, kFraAddinInfo, nullptr, C::Left, E::Start,
         "What shows in the Add-In Manager", {2340, 240, 4125, 350}, &P::menuName},
        {"txtDescription", K::TextBox, kLookPlain, kFraAddinInfo, nullptr, C::Left, E::Start,
         "The Description shown in the Inventor Add-in Manager", {1500, 660, 4965, 350},
         &P::description},
        // A year, where the version it stands for stood.
        {"txtFirstRelease", K::TextBox, kLookNarrow, kFraAddinInfo, nullptr, C::Left,
         E::Start, "The first Inventor release the add-in is for, by year, i.e. 2022",
         {3480, 1020, 435, 315}, &P::firstRelease, A::ReleasesChanged},
        {"chkR6", K::CheckBox, kLookPlain, kFraAddinInfo, nullptr, C::Own,
         E::Start, "Uncheck to use Pre R6 style Class ID's  (for legacy only)",
         {4140, 1020, 2175, 315}, nullptr, A::CheckChanged, nullptr, &P::r6Category},
        {"txtInstallDir", K::TextBox, kLookPlain, kFraInstall, nullptr, C::Left,
         E::Start, "Type in the Directory where you want users to install to",
         {2460, 180, 4000, 350}, &P::installDir},
        {"txtProductName", K::TextBox, kLookPlain, kFraInstall, nullptr, C::Left, E::Start,
         "The name of your program to display in the Install and used as a key for Install / "
         "Unistall pointers in the registry",
         {2460, 600, 4000, 350}, &P::productName},
        {"txtVersion", K::TextBox, kLookPlain, kFraInstall, nullptr, C::Left, E::Start,
         "Your Add-In's Version number", {2460, 1020, 915, 315}, &P::productVersion},
        // Beside the version, where the group has room for one line.
        {"lblSettings", K::DisplayLabel, kLookPlain, kFraInstall, nullptr, C::None, E::Start,
         "The package settings in effect: the releases, further builds, signing and the "
         "registry-free choice; Package Settings changes them",
         {3480, 1020, 3015, 315}, nullptr, A::ShowsSettings, nullptr, nullptr, settingsLine},
        {"txtReadMe", K::TextBox, kLookReadOnly, kFraReadMe, nullptr, C::None, E::Start,
         "Readme to display at Install time.  You will need to uncomment in the NSI script to "
         "enable",
         {120, 240, 5595, 350}, &P::readmePath},
        {"cmdReadMe", K::PictureButton, kLookPlain, kFraReadMe, nullptr, C::None, E::ClassLookedUp,
         kBrowseTip, {5760, 240, 435, 375}, nullptr, A::BrowseFile, &kReadMeDialog},
        {"txtLicenseFile", K::TextBox, kLookReadOnly | kLookHighlightBack, kFraLicense, nullptr,
         C::None, E::Start, "Protect yourself and use a license file", {120, 240, 5595, 350},
         &P::licensePath},
        {"cmdLicenseFile", K::PictureButton, kLookPlain, kFraLicense, nullptr, C::None,
         E::ClassLookedUp, kBrowseTip, {5760, 240, 435, 375}, nullptr, A::BrowseFile,
         &kLicenceDialog},
        {"txtInstall", K::TextBox, kLookAutoFilled, kFraInstall, nullptr, C::Above, E::Start,
         "Name of the Installer that will be created", {240, 3060, 2835, 315}, &P::installerName},
        {"txtUnInstall", K::TextBox, kLookAutoFilled, kFraInstall, nullptr, C::Above,
         E::Start, "Name of the uninstall program that will be created at install time",
         {3300, 3060, 3195, 315}, &P::uninstallerName},
        {"tbRegFileName", K::TextBox, kLookAutoFilled, kFraRegFiles, nullptr, C::Left,
         E::Start, "Name of the file for debugging and development", {1500, 300, 5085, 350},
         &P::regFilePath},
        {"tbUnRegFileName", K::TextBox, kLookAutoFilled, kFraRegFiles, nullptr, C::Left,
         E::Start, "Registry file to remove the Inventor Addin registration for this dll",
         {1500, 720, 5085, 350}, &P::unregFilePath},
        // The actions left to right as they are taken, in the row the
        // window's three buttons stand in: Create MSI beside the installer it
        // stands in for, the settings before Cancel.
        {"cmdBuildScript", K::Button, kLookPlain, nullptr, "Build Script", C::Own, E::ClassLookedUp,
         "Builds the Reg Files", {120, 8700, 1215, 375}, nullptr, A::BuildScript},
        {"cmdMakeExe", K::Button, kLookPlain, nullptr, "Create Installer", C::Own, E::ScriptBuilt,
         "Build the NSI Installer Script", {1425, 8700, 1395, 375}, nullptr, A::CreateInstaller},
        {"cmdMakeMsi", K::Button, kLookPlain, nullptr, "Create MSI", C::Own, E::ScriptBuilt,
         "Build a Windows Installer package of the registry-free add-in, for silent deployment",
         {2910, 8700, 1155, 375}, nullptr, A::CreateMsi},
        {"cmdSettings", K::Button, kLookPlain, nullptr, "&Package Settings...", C::Own, E::Start,
         "The last release, further builds, signing, the Windows Installer package and the "
         "registry-free choice",
         {4155, 8700, 1515, 375}, nullptr, A::PackageSettings},
        {"Command5", K::Button, kLookPlain, nullptr, "Cancel", C::Own, E::Start, "Give Up??",
         {5760, 8700, 1050, 375}, nullptr, A::Cancel},
    };
    // clang-format on
    return rows;
}

const char* captionOf(const ControlRow& row) {
    if (row.caption) return row.caption;
    const AddinField* field = row.member ? fieldOf(row.member)
                              : row.flag ? fieldOf(row.flag)
                                         : nullptr;
    return field && field->caption ? field->caption : "";
}

std::string releasesShown(const AddinProject& p) {
    if (!p.minInventorVersion.empty())
        return "Inventor versions greater than " + p.minInventorVersion +
               " (an older project's number)";
    const auto range = projectReleases(p);
    if (!range) return "Releases are years, such as 2022";
    return "Inventor " + releaseRangeVersions(*range);
}

std::string settingsLine(const AddinProject& p) {
    std::string line;
    if (!p.minInventorVersion.empty())
        line = "Inventor versions above " + p.minInventorVersion;
    else if (const auto range = projectReleases(p))
        line = "Inventor " + releaseRangeWords(*range);
    else
        line = "Releases not yet years";
    const std::size_t builds = p.furtherBuilds.size();
    if (builds == 1) line += ", 1 more build";
    if (builds > 1) line += ", " + std::to_string(builds) + " more builds";
    if (!p.signCommand.empty()) line += ", signed";
    if (p.makeRegistryFree) line += ", made registry-free";
    return line;
}

FileDialogSettings dialogSettings(const BrowseDialog& dialog, const AddinProject& project) {
    FileDialogSettings settings;
    settings.title = dialog.title;
    settings.filter = dialog.filter;
    settings.defaultExt = dialog.defaultExt;
    settings.flags = dialog.flags;
    settings.fileName = dialog.fileName;
    switch (dialog.folder) {
    case DialogFolder::Default: break;
    case DialogFolder::DllFolder: settings.initialFolder = project.dllFolder; break;
    case DialogFolder::NsisLicences: settings.initialFolder = kNsisLicenseFolder; break;
    }
    return settings;
}

namespace {

const GroupRow* findGroup(const char* name) {
    for (const GroupRow& g : groupRows())
        if (std::strcmp(name, g.name) == 0) return &g;
    return nullptr;
}

// Top-left corner of a group (or of the client area for nullptr) in client twips.
void groupOrigin(const char* name, int& left, int& top) {
    left = top = 0;
    for (const GroupRow* g = name ? findGroup(name) : nullptr; g;
         g = g->parent ? findGroup(g->parent) : nullptr) {
        left += g->place.left;
        top += g->place.top;
    }
}

bool overlapsVertically(const Twips& a, const Twips& b) {
    return a.top < b.top + b.height && b.top < a.top + a.height;
}

}  // namespace

Twips absoluteGroupPlace(const GroupRow& group) {
    int left, top;
    groupOrigin(group.parent, left, top);
    return {left + group.place.left, top + group.place.top, group.place.width, group.place.height};
}

Twips absoluteControlPlace(const ControlRow& row) {
    int left, top;
    groupOrigin(row.group, left, top);
    return {left + row.place.left, top + row.place.top, row.place.width, row.place.height};
}

Twips absoluteNumeralPlace(const GroupRow& group) {
    int left, top;
    groupOrigin(group.name, left, top);
    return {left + group.numeralPlace.left, top + group.numeralPlace.top, group.numeralPlace.width,
            group.numeralPlace.height};
}

Twips captionPlace(const ControlRow& row) {
    const Twips field = absoluteControlPlace(row);
    if (row.captionPlace == CaptionPlace::Above)
        return {field.left, field.top - kCaptionAboveHeight - kCaptionAboveGap, field.width,
                kCaptionAboveHeight};
    if (row.captionPlace != CaptionPlace::Left) return field;

    const GroupRow* group = row.group ? findGroup(row.group) : nullptr;
    int left = group ? absoluteGroupPlace(*group).left + kCaptionMargin : kCaptionMargin;
    // A numeral on the group's left keeps the labels beside it clear of it.
    if (group && group->numeral) {
        const Twips numeral = absoluteNumeralPlace(*group);
        if (numeral.left < field.left && overlapsVertically(numeral, field))
            left = std::max(left, numeral.left + numeral.width + kCaptionGap / 2);
    }
    // Nor does it run over a control on its left in the same row.
    for (const ControlRow& other : controlRows()) {
        if (&other == &row || other.group != row.group) continue;
        const Twips place = absoluteControlPlace(other);
        if (place.left < field.left && place.left + place.width <= field.left &&
            overlapsVertically(place, field))
            left = std::max(left, place.left + place.width + kCaptionGap);
    }
    const int right = field.left - kCaptionGap;
    return {left, field.top, right - left, field.height};
}

}  // namespace vantrel
