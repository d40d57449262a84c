// The main window: the add-in's fields, the three browse buttons, Build
// Script, Create Installer, Create MSI and Package Settings. It owns the project record and the class
// catalogue and keeps its fields and the record equal at all times.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppLifetime.h"
#include "app/AppWindow.h"
#include "app/FileDialog.h"
#include "app/MainWindowLayout.h"
#include "project/RememberedValues.h"
#include "external/MsiBuild.h"
#include "external/RegistryFree.h"
#include "project/AddinProject.h"
#include "registry/CaseFold.h"
#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"
#include "registry/ClassPrefetch.h"
#include "seams/CommandApprovals.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/Prompt.h"
#include "seams/Registry.h"
#include "workflow/AddinWorkflow.h"

namespace vantrel {

// Shown in the class name's field while a pick waits for the class table.
inline constexpr const char* kLookingForClass = "Looking for the add-in's class...";

// The class table's worker starts by this timer, which fires only once the
// shown window has nothing else to do, and posts the message when its table
// is complete.
inline constexpr UINT_PTR kStartClassTableTimer = 1;
inline constexpr UINT kStartClassTableDelayMs = 50;
inline constexpr UINT kMsgClassTableReady = WM_APP + 1;
// Posted at creation when files were handed over on the command line, so
// they are picked once the window is shown.
inline constexpr UINT kMsgPickHandedOver = WM_APP + 2;

// Everything the window talks to; all of it outlives the window.
struct WindowServices {
    Prompt& prompt;
    FileSystem& files;
    Registry& registry;
    Launcher& launcher;
    Shell& shell;
    FileDialog& fileDialog;
    AppLifetime& lifetime;
    std::string exeFolder;            // where the template files may lie
    RegistryWatch& classesWatch;      // tells the class table when to read again
    const CaseRules& caseRules;       // how paths are compared
    CommandApprovals& signApprovals;  // the project files' sign commands the user accepted
    // Embeds the registry's class in the DLL (the Registry-free check box).
    std::function<RegistryFreeOutcome(const RegistryFreeRequest&)> makeRegistryFree = nullptr;
    // Writes the Windows Installer package (Create MSI); none: the button does nothing.
    MsiWriter* msiWriter = nullptr;
};

class MainWindow : public AppWindow {
public:
    // Creates the window, hidden; the registered classes are read once it
    // has been shown. The object deletes itself once the window is closed
    // and every handler that was running at the time has returned.
    // handedOver: the files given on the command line; one DLL among them
    // is picked as the browse button picks it.
    static MainWindow* create(const WindowServices& services,
                              std::vector<std::string> handedOver = {});

    const AddinProject& project() const { return project_; }
    const ClassCatalogue& catalogue() const { return catalogue_; }

    // The controls by what they show or do (nullptr once the window is
    // closed): the field that shows a record member, the check box of a
    // record flag, the picture button whose dialog fills a record member, and
    // the button of an action (the first, for the two browsing for a file).
    HWND field(std::string AddinProject::*member) const;
    HWND checkBox(bool AddinProject::*flag) const;
    HWND browseButton(std::string AddinProject::*target) const;
    HWND button(Action action) const;
    // The label that names a control, or nullptr.
    HWND captionLabel(HWND control) const;
    // A group's frame by its caption, and the step numeral of a frame.
    HWND group(const std::string& caption) const;
    HWND numeral(HWND frame) const;
    HWND tooltip() const { return tooltip_; }

private:
    explicit MainWindow(const WindowServices& services);
    ~MainWindow() override = default;

    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;

    void onCreate();
    void createControls();
    void onCommand(int id, int code);
    LRESULT controlColour(HDC dc, HWND control, bool& handled);

    void browseForDll(const BrowseDialog& dialog);
    // The DLL chosen by the button, the command line or a drop.
    void pickDll(const std::string& path);
    // Files from the command line or a drop: exactly one DLL is picked.
    void handOver(const std::vector<std::string>& paths);
    void onDropFiles(HDROP drop);
    // The project file's values, or the DLL's version facts without one.
    void loadRememberedValues();
    void saveProjectFile(const AddinProject& record);
    void dllPathChanged();
    // cmdReadMe and cmdLicenseFile.
    void browseForFile(const BrowseDialog& dialog);
    void buildScript();
    // Build Script's first step when Registry-free is checked: false when
    // the DLL was not changed and the build stops.
    bool makeDllRegistryFree();
    void createInstaller();
    void createMsi();
    // After an .addin is written or shipped: what would stop Inventor loading it, in words.
    void tellLoadProblems();
    // A value the code page could not hold as typed: the message to show,
    // naming the field, or nothing.
    std::optional<std::string> codePageLoss() const;
    // The check before a build writes anything, told when it refuses.
    bool passes(BuildCheckRequest::Values values, bool builds, bool msi = false);
    // Package Settings: the record takes the sheet's values on OK.
    void openSettings();
    void cancel();
    void showAbout();
    void fieldChanged(size_t row);

    // The operations that the class matching calls back.
    void enableButtons();
    bool pendingEvents();
    bool waitForEvents();
    void lookingForClass(bool looking);

    // Shows every record member in its field; the fields' change events are
    // ignored meanwhile, so showing never writes back.
    void refreshFields();
    // Enables the controls that become usable at this stage.
    void enableFrom(EnabledFrom stage);
    // Each control as its stage allows; Build Script and Create Installer
    // wait while a pick is under way.
    void applyEnabled();
    // The control of the first row that matches, or nullptr.
    template <class Match>
    HWND controlWhere(Match match) const;

    WindowServices services_;
    AddinProject project_;
    ClassCatalogue catalogue_;
    AddinWorkflow workflow_;
    std::unique_ptr<ClassPrefetch> classTable_;
    std::vector<std::string> handedOver_;
    // What the last pick brought along: a value still as it came goes back
    // to its starting value when another DLL is picked, and a later
    // version's keys are written back with the project file.
    RememberedValues remembered_;

    bool refreshing_ = false;
    bool autoFilled_ = false;  // a DLL was chosen: colour the derived fields
    bool looking_ = false;     // a pick waits for the class table
    // Counts the picks: a pick whose number is no longer the last one was
    // replaced by a newer pick while it waited, and its answer is dropped.
    unsigned long pickNumber_ = 0;
    bool picking_ = false;        // the newest pick has not ended yet
    bool classLookedUp_ = false;  // EnabledFrom::ClassLookedUp reached
    bool scriptBuilt_ = false;    // EnabledFrom::ScriptBuilt reached

    struct ControlWindows {
        HWND control = nullptr;
        HWND caption = nullptr;  // its label, if it has one
    };
    struct GroupWindows {
        HWND frame = nullptr;
        HWND numeral = nullptr;  // its step numeral, if it has one
    };
    std::vector<ControlWindows> controls_;  // one per control row
    std::vector<GroupWindows> groups_;      // one per group row
    HWND tooltip_ = nullptr;
    HWND lastFocus_ = nullptr;
};

}  // namespace vantrel
