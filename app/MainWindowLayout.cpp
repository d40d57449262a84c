#include "app/MainWindowLayout.h"

#include <algorithm>
#include <cstring>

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

// The groups of the window itself stand one below the other at one left
// edge and width: the first this far from the top, each next one this far
// below the one above. The buttons' row follows the last group, and the
// client area ends below it.
constexpr int kGroupLeft = 120;
constexpr int kGroupWidth = 6735;
constexpr int kFirstGroupTop = 60;
constexpr int kGroupGap = 45;
constexpr int kButtonRowGap = 105;
constexpr int kButtonRowHeight = 420;  // the buttons and the margin below them

// A group of the window itself, of this height; stacked() gives it its top.
Twips stackedGroup(int height) { return {kGroupLeft, 0, kGroupWidth, height}; }

// Each group of the window itself starts the gap below the one above it.
std::vector<GroupRow> stacked(std::vector<GroupRow> rows) {
    int top = kFirstGroupTop;
    for (GroupRow& g : rows) {
        if (g.parent) continue;
        g.place.top = top;
        top += g.place.height + kGroupGap;
    }
    return rows;
}

// The top of the buttons' row, below the last group of the window itself.
int buttonRowTop() {
    int bottom = 0;
    for (const GroupRow& g : groupRows())
        if (!g.parent) bottom = g.place.top + g.place.height;
    return bottom + kButtonRowGap;
}

}  // namespace

const std::vector<GroupRow>& groupRows() {
    // clang-format off
    static const std::vector<GroupRow> rows = stacked({
        {kFraDll, "Addin Dll Properties", nullptr, stackedGroup(2235), "1", {6330, 240, 300, 600}},
        {kFraSelectDll, "Select Add-In Dll", kFraDll, {60, 1380, 6375, 735}, nullptr, {}},
        {kFraAddinInfo, "Fill in Addin Info that will display in Inventor Add-in Manager", nullptr,
         stackedGroup(2535), "2", {120, 210, 300, 600}},
        {kFraInstall, "Install Script Properties", nullptr, stackedGroup(3975), "3",
         {120, 210, 300, 600}},
        {kFraReadMe, "Readme File to Include", kFraInstall, {240, 1320, 6255, 735}, nullptr, {}},
        {kFraLicense, "License File", kFraInstall, {240, 2040, 6255, 735}, nullptr, {}},
        {kFraRegFiles, "Reg Files for Debugging / Compiling", nullptr, stackedGroup(1155),
         nullptr, {}},
    });
    // clang-format on
    return rows;
}

int mainClientHeight() { return buttonRowTop() + kButtonRowHeight; }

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
        {"txtFirstRelease", K::TextBox, kLookPlain, kFraAddinInfo, nullptr, C::Left,
         E::Start, "The first Inventor release the add-in is for, by year, i.e. 2022",
         {2340, 1020, 555, 315}, &P::firstRelease, A::ReleasesChanged},
        {"txtLastRelease", K::TextBox, kLookPlain, kFraAddinInfo, "to", C::Left, E::Start,
         "The last Inventor release the add-in is for; empty for every later one",
         {3240, 1020, 555, 315}, &P::lastRelease, A::ReleasesChanged},
        {"lblReleases", K::DisplayLabel, kLookPlain, kFraAddinInfo, nullptr, C::None, E::Start,
         "The releases with Inventor's own version numbers, which the .addin file and the "
         "registration use",
         {2340, 1380, 4125, 300}, nullptr, A::ShowsReleases, nullptr, nullptr, releasesShown},
        {"txtBuilds", K::TextBox, kLookMultiLine, kFraAddinInfo, "Further Builds", C::Left,
         E::Start,
         "Other builds of this add-in, one a line as releases=DLL, i.e. 2025-=C:\\Addins\\net8\\"
         "Widget.dll; the installer puts each in a folder of its own",
         {1500, 1740, 4965, 675}, nullptr, A::BuildsChanged, nullptr, nullptr, furtherBuildsText,
         takeFurtherBuildsText},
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
        {"txtSignCommand", K::TextBox, kLookReadOnly, kFraInstall, nullptr, C::Left,
         E::Start,
         "The command that signs the installer, from the add-in's project file; Create "
         "Installer runs it only once you have accepted it",
         {1500, 3480, 4995, 315}, &P::signCommand},
        {"tbRegFileName", K::TextBox, kLookAutoFilled, kFraRegFiles, nullptr, C::Left,
         E::Start, "Name of the file for debugging and development", {1500, 300, 5085, 350},
         &P::regFilePath},
        {"tbUnRegFileName", K::TextBox, kLookAutoFilled, kFraRegFiles, nullptr, C::Left,
         E::Start, "Registry file to remove the Inventor Addin registration for this dll",
         {1500, 720, 5085, 350}, &P::unregFilePath},
        // The actions left to right as they are taken; Create MSI beside the
        // installer it stands in for.
        {"cmdBuildScript", K::Button, kLookPlain, nullptr, "Build Script", C::Own, E::ClassLookedUp,
         "Builds the Reg Files", {120, 0, 1335, 375}, nullptr, A::BuildScript},
        {"cmdMakeExe", K::Button, kLookPlain, nullptr, "Create Installer", C::Own, E::ScriptBuilt,
         "Build the NSI Installer Script", {1560, 0, 1635, 375}, nullptr, A::CreateInstaller},
        {"cmdMakeMsi", K::Button, kLookPlain, nullptr, "Create MSI", C::Own, E::ScriptBuilt,
         "Build a Windows Installer package of the registry-free add-in, for silent deployment",
         {3300, 0, 1215, 375}, nullptr, A::CreateMsi},
        {"Command5", K::Button, kLookPlain, nullptr, "Cancel", C::Own, E::Start, "Give Up??",
         {4620, 0, 1000, 375}, nullptr, A::Cancel},
        // Shown only for a registered native DLL that declares no class.
        {"chkRegistryFree", K::CheckBox, kLookPlain, nullptr, nullptr, C::Own, E::Start,
         "Embed the registry's class in the DLL at Build Script, so that Inventor loads it "
         "with nothing registered",
         {5700, 30, 1215, 315}, nullptr, A::CheckChanged, nullptr, &P::makeRegistryFree},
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

std::string furtherBuildsText(const AddinProject& p) {
    std::string text;
    for (const FurtherBuild& build : p.furtherBuilds)
        text += (text.empty() ? "" : "\r\n") + furtherBuildText(build);
    return text;
}

void takeFurtherBuildsText(AddinProject& p, const std::string& text) {
    p.furtherBuilds.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // A line without its DLL yet is a build the check refuses by name.
        if (const auto build = parseFurtherBuild(line))
            p.furtherBuilds.push_back(*build);
        else
            p.furtherBuilds.push_back({line, std::string()});
    }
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
    if (!row.group) top = buttonRowTop();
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
