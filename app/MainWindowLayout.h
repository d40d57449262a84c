// The main window as data: its groups and controls, with their captions,
// tooltips, places in twips, the record members they show and what using
// them does. The window is built and driven from these tables, and the
// layout test checks the window against them. The fields' first values are
// the record's own.
#pragma once

#include <string>
#include <vector>

#include "app/FileDialog.h"
#include "app/Twips.h"
#include "project/AddinProject.h"

namespace vantrel {

inline constexpr const char* kMainCaption = "Create NSIS Script for Inventor Add-In";
inline constexpr int kMainClientWidth = 6930;   // twips
inline constexpr int kMainClientHeight = 9120;  // twips
inline constexpr const char* kMenuHelp = "Help";
inline constexpr const char* kMenuSettings = "&Settings";
inline constexpr const char* kNumeralFont = "MS Sans Serif";
inline constexpr int kNumeralPoints = 24;

// A group frame; its place is relative to the enclosing group, or to the
// client area when it has none.
struct GroupRow {
    const char* name;  // traces the layout; the window finds a group by its caption
    const char* caption;
    const char* parent;  // enclosing group, or nullptr
    Twips place;
    const char* numeral;  // step numeral, or nullptr
    Twips numeralPlace;   // relative to the group
};

enum class ControlKind { DisplayLabel, TextBox, PictureButton, CheckBox, Button };

// How a control looks beyond its kind.
enum ControlLook : unsigned {
    kLookPlain = 0,
    kLookReadOnly = 1,
    kLookNoBorder = 2,
    kLookInfoBack = 4,       // info-background colour from the start
    kLookHighlightBack = 8,  // 3-D highlight background
    kLookAutoFilled = 16,    // info background once a DLL has been chosen
    kLookMultiLine = 32,     // several lines, scrolled up and down
    kLookNarrow = 64,        // no margins inside: a narrow field shows all it holds
};

// Where the control's caption label stands.
enum class CaptionPlace { None, Left, Above, Own };

// From when on a control can be used: from the start, once the DLL's class
// was looked for, or once Build Script has run.
enum class EnabledFrom { Start, ClassLookedUp, ScriptBuilt };

// What using a control does; the window switches on it in one place.
enum class Action {
    None,
    DllPathChanged,   // derive the names again
    BrowseDll,        // choose the DLL and find its class
    BrowseFile,       // choose a file into the dialog's target
    CheckChanged,     // the check box's record flag follows it
    ReleasesChanged,  // an older project's number gives way to the year typed
    ShowsSettings,    // the package settings in effect, in one line
    BuildScript,
    CreateInstaller,
    CreateMsi,
    PackageSettings,  // the sheet of everything beyond this window
    Cancel,
};

// Where a browse dialog opens.
enum class DialogFolder { Default, DllFolder, NsisLicences };

// A browse button's open-file dialog and the record member the file goes to.
struct BrowseDialog {
    const char* title;
    const char* filter;
    const char* defaultExt;
    unsigned long flags;
    const char* fileName;
    DialogFolder folder;
    std::string AddinProject::*target;
};

// The settings the dialog opens with for this project.
FileDialogSettings dialogSettings(const BrowseDialog& dialog, const AddinProject& project);

struct ControlRow {
    const char* name;  // traces the layout; the window finds a control by what it shows or does
    ControlKind kind;
    unsigned look;
    const char* group;  // nullptr: the window itself (the buttons' row)
    // nullptr: the caption of the record member's field (project/AddinFields.h);
    // a row gives its own where the window shows a shorter one ("to").
    const char* caption;
    CaptionPlace captionPlace;
    EnabledFrom enabledFrom;
    const char* tooltip;
    Twips place;                                  // relative to the group or the client area
    std::string AddinProject::*member = nullptr;  // the text it shows, if any
    Action action = Action::None;
    const BrowseDialog* dialog = nullptr;  // for BrowseDll and BrowseFile
    bool AddinProject::*flag = nullptr;    // the check box's record member
    // The text of a label that shows no member as it is: made from the record.
    std::string (*textOf)(const AddinProject&) = nullptr;
};

// The releases of step 2 in words with Inventor's versions, or what is
// wrong with them.
std::string releasesShown(const AddinProject& project);
// The package settings in effect, short enough for one line of the window:
// the releases, the further builds, signing and the registry-free choice.
std::string settingsLine(const AddinProject& project);

const std::vector<GroupRow>& groupRows();
const std::vector<ControlRow>& controlRows();
// The text of the row's caption, or of the button or check box itself.
const char* captionOf(const ControlRow& row);

// The client area's height in twips.
inline int mainClientHeight() { return kMainClientHeight; }

// Places in twips relative to the client area.
Twips absoluteGroupPlace(const GroupRow& group);
Twips absoluteControlPlace(const ControlRow& row);
Twips absoluteNumeralPlace(const GroupRow& group);
// The caption label's place; for CaptionPlace::Left it ends a little before
// the field and keeps clear of a step numeral beside it.
Twips captionPlace(const ControlRow& row);

// Control identifiers: the row's index plus this base.
inline constexpr int kFirstControlId = 1000;
inline constexpr int kMenuHelpId = 900;
inline constexpr int kMenuSettingsId = 901;

// The three file dialogs.
inline constexpr const char* kTitleSelectDll = "Select Inventor Addin Dll";
inline constexpr const char* kTitleSelectReadMe = "Select Read Me File";
inline constexpr const char* kTitleSelectLicence = "Select License File";
inline constexpr const char* kDllFilter = "DLL (*.dll) | *.dll";
inline constexpr const char* kDocFilter =
    "All Doc (*.Txt,*.Doc,*.PDF)|*.txt;*.doc;*.pdf|Text (*.txt) |*.txt|Doc (*.doc)|*.doc| PDF "
    "(*.pdf)|*.pdf|All Files(*.*)|*.*";
inline constexpr const char* kTextFilter = "Text (*.txt) |*.txt";
inline constexpr const char* kNsisLicenseFolder = "C:\\Program Files\\NSIS\\Contrib\\Licenses";

}  // namespace vantrel
