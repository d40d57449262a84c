// Package Settings: a property sheet for every value of the record that the
// main window has no place for, one page per concern. The pages show and
// change the record's own members, found through the field table; the
// sheet works on a copy, and OK hands the copy back for the window to take.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/FileDialog.h"
#include "project/AddinFields.h"
#include "project/AddinProject.h"
#include "seams/FileSystem.h"

namespace vantrel {

inline constexpr const char* kSettingsCaption = "Package Settings";

// The pages, in the order of their tabs.
enum class SettingsPage { Releases, Signing, Files, Msi, RegistryFree };
inline constexpr int kSettingsPageCount = 5;
const char* settingsPageTitle(SettingsPage page);

// The pages' controls.
enum SettingsControl : int {
    kIdLastRelease = 101,
    kIdReleasesLine,
    kIdBuildsList,
    kIdBuildsProblem,
    kIdBuildReleases,
    kIdBuildDll,
    kIdBuildBrowse,
    kIdBuildAdd,
    kIdBuildRemove,
    kIdSignCommand = 201,
    kIdSignNote,
    kIdFilesNote = 301,
    kIdPublisher = 401,
    kIdUpgradeCode,
    kIdMakeRegistryFree = 501,
    kIdRegistryFreeNote,
};

// The columns of the further builds' list.
enum BuildsColumn { kColumnReleases, kColumnDll, kColumnProblem };

// A value the sheet shows: its page, its row of the field table and its control.
struct SheetField {
    SettingsPage page;
    const AddinField* field;
    int id;
};
const std::vector<SheetField>& sheetFields();

// The record takes every value the sheet shows from the sheet's copy.
void takeSheetValues(const AddinProject& sheet, AddinProject& record);

// What keeps each further build from being installed, one entry per build
// (empty where nothing does): releases that are not years, no DLL or a DLL
// that is not there, releases that step 2 or an earlier build serves too.
std::vector<std::string> furtherBuildProblems(const AddinProject& project, FileSystem& files);

inline constexpr const char* kTitleSelectBuildDll = "Select a Further Build's Dll";

struct SettingsServices {
    FileDialog& fileDialog;  // the further build's DLL
    FileSystem& files;       // whether each build's DLL is there
};

// Shows the sheet over owner, modally, on a copy of the record: the copy as
// changed on OK, nothing on Cancel.
std::optional<AddinProject> editPackageSettings(HWND owner, const AddinProject& record,
                                                const SettingsServices& services,
                                                SettingsPage first = SettingsPage::Releases);

}  // namespace vantrel
