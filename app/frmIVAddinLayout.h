// The main window as data: its groups and controls, with their captions,
// starting states, tooltips and places in twips. The window is built from
// these tables, and the layout test checks the window against them.
#pragma once

#include <string>
#include <vector>

#include "app/Twips.h"
#include "project/AddinProject.h"

namespace vantrel {

inline constexpr const char* kMainCaption = "Create NSIS Script for Inventor Add-In";
inline constexpr int kMainClientWidth = 6930;   // twips
inline constexpr int kMainClientHeight = 9120;  // twips
inline constexpr const char* kMenuHelp = "Help";
inline constexpr const char* kNumeralFont = "MS Sans Serif";
inline constexpr int kNumeralPoints = 24;

// A group frame; its place is relative to the enclosing group, or to the
// client area when it has none.
struct GroupRow {
    const char* name;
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
};

// Where the control's caption label stands.
enum class CaptionPlace { None, Left, Above, Own };

enum class StartState { Enabled, Disabled, Checked };

struct ControlRow {
    const char* name;
    ControlKind kind;
    unsigned look;
    const char* group;  // nullptr: the window itself
    const char* caption;
    CaptionPlace captionPlace;
    const char* initialText;
    StartState state;
    const char* tooltip;
    Twips place;  // relative to the group
    std::string AddinProject::*member;  // the record member it shows, if any
};

const std::vector<GroupRow>& groupRows();
const std::vector<ControlRow>& controlRows();

const GroupRow* findGroup(const std::string& name);
const ControlRow* findControl(const std::string& name);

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

// The three file dialogs.
inline constexpr const char* kDllFilter = "DLL (*.dll) | *.dll";
inline constexpr const char* kDocFilter =
    "All Doc (*.Txt,*.Doc,*.PDF)|*.txt;*.doc;*.pdf|Text (*.txt) |*.txt|Doc (*.doc)|*.doc| PDF (*.pdf)|*.pdf|All Files(*.*)|*.*";
inline constexpr const char* kTextFilter = "Text (*.txt) |*.txt";
inline constexpr const char* kNsisLicenseFolder = "C:\\Program Files\\NSIS\\Contrib\\Licenses";

}  // namespace vantrel
