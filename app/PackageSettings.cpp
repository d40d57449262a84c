#include "app/PackageSettings.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <memory>

#include "app/AppWindow.h"
#include "app/MainWindowLayout.h"
#include "common/Sentence.h"
#include "external/RegistryFree.h"
#include "project/AddinBuilds.h"

namespace vantrel {

namespace {

const AddinField* buildsField() {
    for (const AddinField& f : addinFields())
        if (f.builds == &AddinProject::furtherBuilds) return &f;
    return nullptr;
}

// The first year both ranges serve, or 0.
int sharedYear(const ReleaseRange& a, const ReleaseRange& b) {
    const int year = std::max(a.first, b.first);
    return a.serves(year) && b.serves(year) ? year : 0;
}

constexpr const char* kMsgBuildReleasesNotYears =
    "Its releases are not years: give them as 2022-2024, 2025- or 2025.";
constexpr const char* kMsgBuildNoDll = "It has no DLL yet: choose one with Browse.";
constexpr const char* kMsgBuildDllMissing = "Its DLL is not there.";
constexpr const char* kMsgBuildStepOneServes =
    "The DLL of step 1 serves Inventor {year} too: give each release one build.";
constexpr const char* kMsgBuildEarlierServes =
    "The build in row {row} serves Inventor {year} too: give each release one build.";

constexpr const char* kNoteLastRelease = "Empty: every later release.";
constexpr const char* kNoteSign =
    "%1 stands for the file to sign. Create Installer signs the installer and its uninstaller "
    "with this command, Create MSI signs the package, and Build Script signs the DLL it makes "
    "registry-free. A command read from the add-in's project file runs only after you have "
    "accepted it for that file. Empty: the files are built unsigned.";
constexpr const char* kNoteFiles =
    "Create Installer ships the files the DLL of step 1 needs beside it (the assemblies it "
    "references, the DLLs it imports, its .deps.json assets, satellite assemblies and "
    ".dll.config), found from the DLL itself; with further builds, and in the MSI, each "
    "build's DLL alone. Add or leave out files with Include=, Exclude= and TargetHas= in "
    "the project file (vantrelc --list-files shows the list).";
constexpr const char* kNotePublisher = "Empty: the product name.";
constexpr const char* kNoteUpgradeCode =
    "Empty: one made from the CLSID. Keep it the same for every version, so that each package "
    "replaces the one before it.";
constexpr const char* kNoteRegistryFreeApplies =
    "The chosen DLL is a registered native DLL that declares no class: Build Script can embed "
    "the registry's class in it, so that Inventor loads it with nothing registered.";
constexpr const char* kNoteRegistryFreeElsewhere =
    "This applies only to a registered native DLL that declares no class. The chosen DLL is not "
    "one, so Build Script leaves it as it is.";
constexpr const char* kRegistryFreeChoice = "Make the DLL &registry-free at Build Script";

// The caption of a field with its mnemonic before the letter at `at`, and a colon.
std::string labelOf(const AddinField* field, std::size_t at) {
    std::string text = field && field->caption ? field->caption : "";
    if (at < text.size()) text.insert(at, "&");
    return text + ":";
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

// A dialog template in memory: the page and its controls in tab order.
class PageTemplate {
public:
    PageTemplate(short width, short height) {
        put32(WS_CHILD | WS_CAPTION | DS_SETFONT | DS_CONTROL | DS_3DLOOK);
        put32(0);
        count_ = words_.size();
        words_.push_back(0);  // the count of controls, set as they come
        for (short v : {short(0), short(0), width, height}) words_.push_back(WORD(v));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the dialog class
        words_.push_back(0);  // no caption: the sheet gives the tab's
        words_.push_back(8);
        putText("MS Shell Dlg");
    }
    void add(const char* cls, const std::string& text, DWORD style, int id, short x, short y,
             short cx, short cy, DWORD exStyle = 0) {
        if (words_.size() % 2) words_.push_back(0);  // each item on a DWORD
        put32(WS_CHILD | WS_VISIBLE | style);
        put32(exStyle);
        for (short v : {x, y, cx, cy}) words_.push_back(WORD(v));
        words_.push_back(WORD(id));
        putText(cls);
        putText(text);
        words_.push_back(0);  // no creation data
        ++words_[count_];
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void put32(DWORD v) {
        words_.push_back(LOWORD(v));
        words_.push_back(HIWORD(v));
    }
    void putText(const std::string& text) {
        for (wchar_t c : wide(text)) words_.push_back(WORD(c));
        words_.push_back(0);
    }
    std::vector<WORD> words_;
    size_t count_ = 0;
};

constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kNote = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr int kNoId = -1;
constexpr short kPageWidth = 276;
constexpr short kPageHeight = 196;
constexpr short kWide = kPageWidth - 14;

std::unique_ptr<PageTemplate> releasesPage() {
    auto t = std::make_unique<PageTemplate>(kPageWidth, kPageHeight);
    t->add("STATIC", labelOf(fieldOf(&AddinProject::lastRelease), 0), kLabel, kNoId, 7, 9, 90, 8);
    t->add("EDIT", "", kEdit, kIdLastRelease, 100, 7, 40, 12);
    t->add("STATIC", kNoteLastRelease, kNote, kNoId, 146, 9, 123, 8);
    t->add("STATIC", "", kNote, kIdReleasesLine, 7, 24, kWide, 16);
    t->add("STATIC", labelOf(buildsField(), 8), kLabel, kNoId, 7, 44, 200, 8);
    t->add(WC_LISTVIEWA, "",
           LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
           kIdBuildsList, 7, 55, kWide, 80, WS_EX_CLIENTEDGE);
    t->add("STATIC", "", kNote, kIdBuildsProblem, 7, 139, kWide, 18);
    t->add("STATIC", "&Releases:", kLabel, kNoId, 7, 163, 36, 8);
    t->add("EDIT", "", kEdit, kIdBuildReleases, 44, 161, 44, 12);
    t->add("STATIC", "&DLL:", kLabel, kNoId, 94, 163, 18, 8);
    t->add("EDIT", "", kEdit, kIdBuildDll, 114, 161, 110, 12);
    t->add("BUTTON", "Br&owse...", kPush, kIdBuildBrowse, 228, 160, 41, 14);
    t->add("BUTTON", "&Add", kPush, kIdBuildAdd, 174, 178, 45, 14);
    t->add("BUTTON", "Re&move", kPush, kIdBuildRemove, 224, 178, 45, 14);
    return t;
}

std::unique_ptr<PageTemplate> signingPage() {
    auto t = std::make_unique<PageTemplate>(kPageWidth, kPageHeight);
    t->add("STATIC", labelOf(fieldOf(&AddinProject::signCommand), 5), kLabel, kNoId, 7, 9, 60, 8);
    t->add("EDIT", "", kEdit, kIdSignCommand, 70, 7, kWide - 63, 12);
    t->add("STATIC", kNoteSign, kNote, kIdSignNote, 7, 26, kWide, 60);
    return t;
}

std::unique_ptr<PageTemplate> filesPage() {
    auto t = std::make_unique<PageTemplate>(kPageWidth, kPageHeight);
    t->add("STATIC", kNoteFiles, kNote, kIdFilesNote, 7, 7, kWide, 80);
    return t;
}

std::unique_ptr<PageTemplate> msiPage() {
    auto t = std::make_unique<PageTemplate>(kPageWidth, kPageHeight);
    t->add("STATIC", labelOf(fieldOf(&AddinProject::publisher), 0), kLabel, kNoId, 7, 9, 60, 8);
    t->add("EDIT", "", kEdit, kIdPublisher, 70, 7, kWide - 63, 12);
    t->add("STATIC", kNotePublisher, kNote, kNoId, 70, 22, kWide - 63, 8);
    t->add("STATIC", labelOf(fieldOf(&AddinProject::upgradeCode), 0), kLabel, kNoId, 7, 41, 60, 8);
    t->add("EDIT", "", kEdit, kIdUpgradeCode, 70, 39, kWide - 63, 12);
    t->add("STATIC", kNoteUpgradeCode, kNote, kNoId, 70, 54, kWide - 63, 26);
    return t;
}

std::unique_ptr<PageTemplate> registryFreePage() {
    auto t = std::make_unique<PageTemplate>(kPageWidth, kPageHeight);
    t->add("BUTTON", kRegistryFreeChoice, BS_AUTOCHECKBOX | WS_TABSTOP, kIdMakeRegistryFree, 7, 7,
           kWide, 10);
    t->add("STATIC", "", kNote, kIdRegistryFreeNote, 7, 24, kWide, 40);
    return t;
}

// The sheet's state, shared by its pages.
struct Sheet {
    AddinProject draft;
    SettingsServices services;
    bool applied = false;
    bool loading = false;
};

struct PageBinding {
    Sheet* sheet;
    SettingsPage page;
};

void setText(HWND page, int id, const std::string& text) {
    SetDlgItemTextA(page, id, text.c_str());
}

// Under the list, whole: the chosen row's problem, or else what keeps the
// builds from being one table once every row is sound.
void showProblem(HWND page, Sheet& sheet) {
    const int selected = ListView_GetNextItem(GetDlgItem(page, kIdBuildsList), -1, LVNI_SELECTED);
    const std::vector<std::string> problems =
        furtherBuildProblems(sheet.draft, sheet.services.files);
    const bool chosen = selected >= 0 && selected < static_cast<int>(problems.size());
    std::string problem = chosen ? problems[selected] : std::string();
    const bool rowsSound = std::all_of(problems.begin(), problems.end(),
                                       [](const std::string& p) { return p.empty(); });
    if (problem.empty() && rowsSound) problem = addinBuilds(sheet.draft).problem;
    setText(page, kIdBuildsProblem, problem);
    EnableWindow(GetDlgItem(page, kIdBuildRemove), chosen);
}

void showBuilds(HWND page, Sheet& sheet) {
    HWND list = GetDlgItem(page, kIdBuildsList);
    const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    ListView_DeleteAllItems(list);
    const std::vector<std::string> problems =
        furtherBuildProblems(sheet.draft, sheet.services.files);
    const auto& builds = sheet.draft.furtherBuilds;
    for (size_t i = 0; i < builds.size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        std::string releases = builds[i].releases;
        item.pszText = &releases[0];
        ListView_InsertItem(list, &item);
        std::string dll = builds[i].dllPath, problem = problems[i];
        ListView_SetItemText(list, static_cast<int>(i), kColumnDll, &dll[0]);
        ListView_SetItemText(list, static_cast<int>(i), kColumnProblem, &problem[0]);
    }
    const bool kept = selected >= 0 && selected < static_cast<int>(builds.size());
    if (kept) ListView_SetItemState(list, selected, LVIS_SELECTED, LVIS_SELECTED);
    showProblem(page, sheet);
}

void initReleasesPage(HWND page, Sheet& sheet) {
    HWND list = GetDlgItem(page, kIdBuildsList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    const struct {
        const char* title;
        int width;  // dialog units
    } columns[] = {{"Releases", 44}, {"DLL", 110}, {"Problem", 100}};
    for (int i = 0; i < 3; ++i) {
        RECT r = {0, 0, columns[i].width, 1};
        MapDialogRect(page, &r);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(columns[i].title);
        column.cx = r.right;
        column.iSubItem = i;
        ListView_InsertColumn(list, i, &column);
    }
    SendDlgItemMessageA(page, kIdBuildReleases, EM_LIMITTEXT, 20, 0);
    setText(page, kIdReleasesLine, releasesShown(sheet.draft));
    showBuilds(page, sheet);
}

void showRegistryFreeNote(HWND page, const Sheet& sheet) {
    setText(
        page, kIdRegistryFreeNote,
        canMakeRegistryFree(sheet.draft) ? kNoteRegistryFreeApplies : kNoteRegistryFreeElsewhere);
}

void loadPage(HWND page, const PageBinding& binding) {
    Sheet& sheet = *binding.sheet;
    sheet.loading = true;
    for (const SheetField& f : sheetFields()) {
        if (f.page != binding.page) continue;
        if (f.field->text) setText(page, f.id, sheet.draft.*f.field->text);
        if (f.field->flag)
            CheckDlgButton(page, f.id, sheet.draft.*f.field->flag ? BST_CHECKED : BST_UNCHECKED);
    }
    if (binding.page == SettingsPage::Releases) initReleasesPage(page, sheet);
    if (binding.page == SettingsPage::RegistryFree) showRegistryFreeNote(page, sheet);
    sheet.loading = false;
}

void browseForBuild(HWND page, Sheet& sheet) {
    FileDialogSettings settings;
    settings.title = kTitleSelectBuildDll;
    settings.filter = kDllFilter;
    settings.defaultExt = "dll";
    settings.flags = kOfnHideReadOnly | kOfnFileMustExist;
    settings.initialFolder = sheet.draft.dllFolder;
    const auto chosen = sheet.services.fileDialog.openFile(GetParent(page), settings);
    if (chosen && !chosen->empty()) setText(page, kIdBuildDll, *chosen);
}

void addBuild(HWND page, Sheet& sheet) {
    FurtherBuild build{windowText(GetDlgItem(page, kIdBuildReleases)),
                       windowText(GetDlgItem(page, kIdBuildDll))};
    if (build.releases.empty() && build.dllPath.empty()) {
        MessageBeep(MB_OK);
        return;
    }
    sheet.draft.furtherBuilds.push_back(build);
    setText(page, kIdBuildReleases, "");
    setText(page, kIdBuildDll, "");
    showBuilds(page, sheet);
    HWND list = GetDlgItem(page, kIdBuildsList);
    const int last = static_cast<int>(sheet.draft.furtherBuilds.size()) - 1;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(GetDlgItem(page, kIdBuildReleases));
}

void removeBuild(HWND page, Sheet& sheet) {
    HWND list = GetDlgItem(page, kIdBuildsList);
    int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    auto& builds = sheet.draft.furtherBuilds;
    if (selected < 0 || selected >= static_cast<int>(builds.size())) {
        MessageBeep(MB_OK);
        return;
    }
    builds.erase(builds.begin() + selected);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    showBuilds(page, sheet);
    if (!builds.empty()) {
        selected = std::min(selected, static_cast<int>(builds.size()) - 1);
        ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void onPageCommand(HWND page, const PageBinding& binding, int id, int code) {
    Sheet& sheet = *binding.sheet;
    if (sheet.loading) return;
    for (const SheetField& f : sheetFields()) {
        if (f.page != binding.page || f.id != id) continue;
        if (f.field->text && code == EN_CHANGE)
            sheet.draft.*f.field->text = windowText(GetDlgItem(page, id));
        if (f.field->flag && code == BN_CLICKED)
            sheet.draft.*f.field->flag = IsDlgButtonChecked(page, id) == BST_CHECKED;
    }
    if (id == kIdLastRelease && code == EN_CHANGE) {
        setText(page, kIdReleasesLine, releasesShown(sheet.draft));
        showBuilds(page, sheet);
    }
    if (code != BN_CLICKED) return;
    if (id == kIdBuildBrowse) browseForBuild(page, sheet);
    if (id == kIdBuildAdd) addBuild(page, sheet);
    if (id == kIdBuildRemove) removeBuild(page, sheet);
}

INT_PTR CALLBACK pageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lp);
        auto* binding = reinterpret_cast<PageBinding*>(sheetPage->lParam);
        SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(binding));
        loadPage(page, *binding);
        return TRUE;
    }
    auto* binding = reinterpret_cast<PageBinding*>(GetWindowLongPtrA(page, DWLP_USER));
    if (!binding) return FALSE;
    switch (msg) {
    case WM_COMMAND: onPageCommand(page, *binding, LOWORD(wp), HIWORD(wp)); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        if (header->code == PSN_APPLY) {
            binding->sheet->applied = true;
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        if (header->code == PSN_SETACTIVE) {
            // Another page may have changed what this one tells.
            if (binding->page == SettingsPage::RegistryFree)
                showRegistryFreeNote(page, *binding->sheet);
            if (binding->page == SettingsPage::Releases) showBuilds(page, *binding->sheet);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        if (header->idFrom == kIdBuildsList && header->code == LVN_ITEMCHANGED &&
            !binding->sheet->loading)
            showProblem(page, *binding->sheet);
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

const char* settingsPageTitle(SettingsPage page) {
    switch (page) {
    case SettingsPage::Releases: return "Releases and Builds";
    case SettingsPage::Signing: return "Signing";
    case SettingsPage::Files: return "Files";
    case SettingsPage::Msi: return "MSI";
    case SettingsPage::RegistryFree: return "Registry-free";
    }
    return "";
}

const std::vector<SheetField>& sheetFields() {
    using S = SettingsPage;
    using P = AddinProject;
    static const std::vector<SheetField> fields = {
        {S::Releases, fieldOf(&P::lastRelease), kIdLastRelease},
        {S::Releases, buildsField(), kIdBuildsList},
        {S::Signing, fieldOf(&P::signCommand), kIdSignCommand},
        {S::Msi, fieldOf(&P::publisher), kIdPublisher},
        {S::Msi, fieldOf(&P::upgradeCode), kIdUpgradeCode},
        {S::RegistryFree, fieldOf(&P::makeRegistryFree), kIdMakeRegistryFree},
    };
    return fields;
}

void takeSheetValues(const AddinProject& sheet, AddinProject& record) {
    for (const SheetField& f : sheetFields()) copyValue(*f.field, sheet, record);
}

std::vector<std::string> furtherBuildProblems(const AddinProject& p, FileSystem& files) {
    std::vector<std::string> problems;
    std::vector<std::optional<ReleaseRange>> ranges;
    const auto stepOne = projectReleases(p);
    for (const FurtherBuild& build : p.furtherBuilds) {
        const auto range = parseReleaseRange(build.releases);
        std::string problem;
        if (!range) {
            problem = kMsgBuildReleasesNotYears;
        } else if (build.dllPath.empty()) {
            problem = kMsgBuildNoDll;
        } else if (!files.fileExists(build.dllPath)) {
            problem = kMsgBuildDllMissing;
        } else if (const int year = stepOne ? sharedYear(*stepOne, *range) : 0) {
            problem = fill(kMsgBuildStepOneServes, {{"year", std::to_string(year)}});
        } else {
            for (size_t j = 0; j < ranges.size() && problem.empty(); ++j)
                if (const int shared = ranges[j] ? sharedYear(*ranges[j], *range) : 0)
                    problem = fill(kMsgBuildEarlierServes, {{"row", std::to_string(j + 1)},
                                                            {"year", std::to_string(shared)}});
        }
        problems.push_back(problem);
        ranges.push_back(range);
    }
    return problems;
}

std::optional<AddinProject> editPackageSettings(HWND owner, const AddinProject& record,
                                                const SettingsServices& services,
                                                SettingsPage first) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);

    Sheet sheet{record, services};
    const std::unique_ptr<PageTemplate> templates[kSettingsPageCount] = {
        releasesPage(), signingPage(), filesPage(), msiPage(), registryFreePage()};
    PageBinding bindings[kSettingsPageCount];
    PROPSHEETPAGEA pages[kSettingsPageCount] = {};
    for (int i = 0; i < kSettingsPageCount; ++i) {
        bindings[i] = {&sheet, static_cast<SettingsPage>(i)};
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        pages[i].hInstance = GetModuleHandleA(nullptr);
        pages[i].pResource = templates[i]->get();
        pages[i].pszTitle = settingsPageTitle(static_cast<SettingsPage>(i));
        pages[i].pfnDlgProc = pageProc;
        pages[i].lParam = reinterpret_cast<LPARAM>(&bindings[i]);
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    header.hwndParent = owner;
    header.hInstance = GetModuleHandleA(nullptr);
    header.pszCaption = kSettingsCaption;
    header.nPages = kSettingsPageCount;
    header.nStartPage = static_cast<UINT>(first);
    header.ppsp = pages;
    if (PropertySheetA(&header) < 0 || !sheet.applied) return std::nullopt;
    return sheet.draft;
}

}  // namespace vantrel
