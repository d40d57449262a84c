#include "app/frmIVAddinLayout.h"

#include <algorithm>
#include <cstring>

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

// Room between a caption label and its field, and between a numeral and a label.
constexpr int kCaptionGap = 60;
constexpr int kCaptionMargin = 120;
constexpr int kCaptionAboveHeight = 225;
constexpr int kCaptionAboveGap = 15;

}  // namespace

const std::vector<GroupRow>& groupRows() {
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
    return rows;
}

const std::vector<ControlRow>& controlRows() {
    using K = ControlKind;
    using C = CaptionPlace;
    using S = StartState;
    static const std::vector<ControlRow> rows = {
        {"lblClassName", K::DisplayLabel, kLookInfoBack, kFraDll, "Class Name", C::Left, "",
         S::Enabled, "Class Name as Found in the Registry", {1320, 300, 4950, 300},
         &AddinProject::lblClassName},
        {"lblClsId", K::DisplayLabel, kLookInfoBack, kFraDll, "CLSID", C::Left, "", S::Enabled,
         "Class ID as Found in the Registry", {1320, 660, 4950, 300}, &AddinProject::lblClsId},
        {"tbxInProcServer", K::TextBox, kLookInfoBack | kLookNoBorder | kLookReadOnly, kFraDll,
         "InProcServer", C::Left, "", S::Enabled,
         "Should be the same as your Dll, as found in registry", {1320, 1020, 4950, 300},
         &AddinProject::tbxInProcServer},
        {"txtAddinDll", K::TextBox, kLookReadOnly | kLookAutoFilled, kFraSelectDll, nullptr, C::None,
         "MyAddin.dll", S::Enabled, "Your Addin File", {120, 240, 5595, 350},
         &AddinProject::txtAddinDll},
        {"cmdBrowseDll", K::PictureButton, kLookPlain, kFraSelectDll, nullptr, C::None, nullptr,
         S::Enabled, kBrowseTip, {5760, 240, 435, 375}, nullptr},
        {"tbMenu", K::TextBox, kLookPlain, kFraAddinInfo, "Add-in Manager Menu", C::Left, "",
         S::Enabled, "What shows in the Add-In Manager", {2340, 240, 4125, 350},
         &AddinProject::tbMenu},
        {"txtDescription", K::TextBox, kLookPlain, kFraAddinInfo, "Description", C::Left, "",
         S::Enabled, "The Description shown in the Inventor Add-in Manager", {1500, 660, 4965, 350},
         &AddinProject::txtDescription},
        {"txtVerGreaterThan", K::TextBox, kLookPlain, kFraAddinInfo,
         "Use with Inventor Version Greater Than", C::Left, "5", S::Enabled,
         "Minimum Inventor Version that will support this Add-in i.e. \"5.3.2\"",
         {3480, 1020, 435, 315}, &AddinProject::txtVerGreaterThan},
        {"chkR6", K::CheckBox, kLookPlain, kFraAddinInfo, "Inventor R6  + Class ID", C::Own, nullptr,
         S::Checked, "Uncheck to use Pre R6 style Class ID's  (for legacy only)",
         {4140, 1020, 2175, 315}, nullptr},
        {"txtInstallDir", K::TextBox, kLookPlain, kFraInstall, "Default Install Directory", C::Left,
         kDefaultInstallDir, S::Enabled, "Type in the Directory where you want users to install to",
         {2460, 180, 4000, 350}, &AddinProject::txtInstallDir},
        {"txtProductName", K::TextBox, kLookPlain, kFraInstall, "Product Name", C::Left, "",
         S::Enabled,
         "The name of your program to display in the Install and used as a key for Install / "
         "Unistall pointers in the registry",
         {2460, 600, 4000, 350}, &AddinProject::txtProductName},
        {"txtVersion", K::TextBox, kLookPlain, kFraInstall, "Product Version", C::Left, "1.0.0",
         S::Enabled, "Your Add-In's Version number", {2460, 1020, 915, 315},
         &AddinProject::txtVersion},
        {"txtReadMe", K::TextBox, kLookReadOnly, kFraReadMe, nullptr, C::None, "", S::Enabled,
         "Readme to display at Install time.  You will need to uncomment in the NSI script to "
         "enable",
         {120, 240, 5595, 350}, &AddinProject::txtReadMe},
        {"cmdReadMe", K::PictureButton, kLookPlain, kFraReadMe, nullptr, C::None, nullptr,
         S::Disabled, kBrowseTip, {5760, 240, 435, 375}, nullptr},
        {"txtLicenseFile", K::TextBox, kLookReadOnly | kLookHighlightBack, kFraLicense, nullptr,
         C::None, "", S::Enabled, "Protect yourself and use a license file", {120, 240, 5595, 350},
         &AddinProject::txtLicenseFile},
        {"cmdLicenseFile", K::PictureButton, kLookPlain, kFraLicense, nullptr, C::None, nullptr,
         S::Disabled, kBrowseTip, {5760, 240, 435, 375}, nullptr},
        {"txtInstall", K::TextBox, kLookAutoFilled, kFraInstall, "Install exe", C::Above, "",
         S::Enabled, "Name of the Installer that will be created", {240, 3060, 2835, 315},
         &AddinProject::txtInstall},
        {"txtUnInstall", K::TextBox, kLookAutoFilled, kFraInstall, "Uninstall exe", C::Above, "",
         S::Enabled, "Name of the uninstall program that will be created at install time",
         {3300, 3060, 3195, 315}, &AddinProject::txtUnInstall},
        {"tbRegFileName", K::TextBox, kLookAutoFilled, kFraRegFiles, "RegFileName", C::Left, "",
         S::Enabled, "Name of the file for debugging and development", {1500, 300, 5085, 350},
         &AddinProject::tbRegFileName},
        {"tbUnRegFileName", K::TextBox, kLookAutoFilled, kFraRegFiles, "UnRegFileName", C::Left, "",
         S::Enabled, "Registry file to remove the Inventor Addin registration for this dll",
         {1500, 720, 5085, 350}, &AddinProject::tbUnRegFileName},
        {"cmdBuildScript", K::Button, kLookPlain, nullptr, "Build Script", C::Own, nullptr,
         S::Disabled, "Builds the Reg Files", {1140, 8700, 1335, 375}, nullptr},
        {"cmdMakeExe", K::Button, kLookPlain, nullptr, "Create Installer", C::Own, nullptr,
         S::Disabled, "Build the NSI Installer Script", {2580, 8700, 1635, 375}, nullptr},
        {"Command5", K::Button, kLookPlain, nullptr, "Cancel", C::Own, nullptr, S::Enabled,
         "Give Up??", {4380, 8700, 1215, 375}, nullptr},
    };
    return rows;
}

const GroupRow* findGroup(const std::string& name) {
    for (const GroupRow& g : groupRows())
        if (name == g.name) return &g;
    return nullptr;
}

const ControlRow* findControl(const std::string& name) {
    for (const ControlRow& c : controlRows())
        if (name == c.name) return &c;
    return nullptr;
}

namespace {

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
    const int right = field.left - kCaptionGap;
    return {left, field.top, right - left, field.height};
}

}  // namespace vantrel
