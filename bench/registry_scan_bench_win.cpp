// Times the class scan against its floor: HKEY_CLASSES_ROOT is filled with
// generated classes, then readClassList and a worst-case findAddinClass (the
// DLL's class enumerated last) run beside bare loops that make only the
// registry calls the answer needs; the class table's read on its worker and
// the same match answered from it, also right after the shell wrote values
// that change no answer; a registry-free pick (the class declared in the
// DLL, here the benchmark's own embedded manifest); and the main window's
// start with and without the classes.
// Prints the best of several runs.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppLifetime.h"
#include "bench/BenchTimer_win.h"
#include "app/FileDialog.h"
#include "app/WinPrompt.h"
#include "app/MainWindow.h"
#include "external/CommandApprovals_win.h"
#include "external/Launcher_win.h"
#include "project/FileSystem.h"
#include "project/ToolChoice.h"
#include "registry/CaseFold.h"
#include "registry/ClassCatalogue.h"
#include "registry/ClassPrefetch.h"
#include "registry/RegistryAPI.h"

using namespace vantrel;

namespace {

const int kGenerated = 20000;
const int kRuns = 8;
const int kTableRuns = 3;
// A window starts in a tenth of a second, with Wine's noise on top.
const int kWindowRuns = 16;
// Sorts after every stock class, and the target after every generated one.
const char* const kPrefix = "ZzVantrelBench.";
const char* const kTargetClass = "ZzVantrelBench.Target";
const char* const kTargetClsId = "{7A1B0000-0000-4000-8000-FFFFFFFFFFFF}";
const char* const kTargetServer = "C:\\BenchServers\\Target\\Addin.dll";
// The chosen path in other letter case, found only in the target's server.
const char* const kChosenDll = "c:\\benchservers\\TARGET\\addin.DLL";
// Where the shell keeps folder views, and how many values a pick follows.
const char* const kShellBags =
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\Bags";
const int kBagValues = 100;
const int kFirstBag = 9000;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

std::string className(int i) {
    char name[40];
    std::snprintf(name, sizeof name, "%sC%05d", kPrefix, i);
    return name;
}

std::string clsidOf(int i) {
    char clsid[48];
    std::snprintf(clsid, sizeof clsid, "{7A1B0000-0000-4000-8000-%012d}", i);
    return clsid;
}

void setValue(const std::string& subKey, const char* name, const std::string& value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        fail("cannot create HKEY_CLASSES_ROOT\\" + subKey);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void setDefault(const std::string& subKey, const std::string& value) {
    setValue(subKey, "", value);
}

// Most classes have an in-process server; every tenth a local server only,
// every tenth is a .NET class (mscoree.dll with its assembly in CodeBase),
// and every tenth has no CLSID at all.
void fill() {
    for (int i = 0; i < kGenerated; ++i) {
        const std::string name = className(i);
        if (i % 10 == 0) {
            setDefault(name, "Generated class without CLSID");
            continue;
        }
        const std::string clsid = clsidOf(i);
        setDefault(name + "\\CLSID", clsid);
        char server[64];
        if (i % 10 == 1) {
            std::snprintf(server, sizeof server, "\"C:\\BenchServers\\server%05d.exe\" /automation",
                          i);
            setDefault("CLSID\\" + clsid + "\\LocalServer32", server);
        } else if (i % 10 == 2) {
            setDefault("CLSID\\" + clsid + "\\InProcServer32", "mscoree.dll");
            std::snprintf(server, sizeof server, "file:///C:/BenchServers/assembly%05d.dll", i);
            setValue("CLSID\\" + clsid + "\\InProcServer32", "CodeBase", server);
        } else {
            std::snprintf(server, sizeof server, "C:\\BenchServers\\server%05d.dll", i);
            setDefault("CLSID\\" + clsid + "\\InProcServer32", server);
        }
    }
    setDefault(std::string(kTargetClass) + "\\CLSID", kTargetClsId);
    setDefault(std::string("CLSID\\") + kTargetClsId + "\\InProcServer32", kTargetServer);
}

// Leaf keys first: cheaper than deleting each tree by enumeration.
void removeClass(const std::string& name, const std::string& clsid) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (name + "\\CLSID").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, name.c_str());
    const std::string clsidKey = "CLSID\\" + clsid;
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (clsidKey + "\\InProcServer32").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (clsidKey + "\\LocalServer32").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, clsidKey.c_str());
}

void removeAll() {
    for (int i = 0; i < kGenerated; ++i) removeClass(className(i), clsidOf(i));
    removeClass(kTargetClass, kTargetClsId);
}

using vantrel::bench::Timer;

// The scan must find its class without offering to register the DLL.
const MatchCalls kFindWithoutAsking{[]() -> bool { fail("offered to register the DLL"); },
                                    [] { return true; }, nullptr};

class RefusingLauncher : public Launcher {
public:
    ProgramRun run(const ProgramStart& start) override { fail("started " + start.commandLine); }
    std::string folder(ToolFolder) override { return "C:\\windows"; }
    Platform platform() override { return Platform{Bits::X86, Bits::X86}; }
};

// Floor of readClassList: the enumeration alone. Returns the last name.
std::string floorEnumerate(unsigned& count) {
    char name[kNameBufferSize];
    char last[kNameBufferSize] = "";
    DWORD i = 0;
    while (RegEnumKeyA(HKEY_CLASSES_ROOT, i, name, kNameBufferSize) == ERROR_SUCCESS) {
        std::memcpy(last, name, sizeof name);
        ++i;
    }
    count = i;
    return std::string(last, strnlen(last, sizeof last));
}

// One value read, as the reader makes it: open, query, close.
bool readDefault(const char* subKey, char* value, DWORD& size, const char* name = "") {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    size = kStringBufferSize;
    const bool ok = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                     &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok && size > 1;
}

// Floor of the worst-case match: every class's CLSID and its server, with
// the key paths prepared beforehand. Returns how many servers were found.
unsigned floorReads(const std::vector<std::string>& clsidKeys) {
    char clsid[kStringBufferSize];
    char server[kStringBufferSize];
    char path[kStringBufferSize + 32];
    unsigned found = 0;
    for (const std::string& key : clsidKeys) {
        DWORD size = 0;
        if (!readDefault(key.c_str(), clsid, size)) continue;
        const std::size_t n = size - 1;
        std::memcpy(path, "CLSID\\", 6);
        std::memcpy(path + 6, clsid, n);
        std::memcpy(path + 6 + n, "\\InProcServer32", 16);
        if (!readDefault(path, server, size)) {
            std::memcpy(path + 6 + n, "\\LocalServer32", 15);
            if (!readDefault(path, server, size)) continue;
        } else if (std::strcmp(server, "mscoree.dll") == 0) {
            // A .NET class: its assembly is named in CodeBase.
            readDefault(path, server, size, "CodeBase");
        }
        ++found;
    }
    return found;
}

// The folder views a file dialog leaves behind: values below the shell's
// Bags key, in a bag of its own for each run.
void writeShellBags(int run) {
    const std::string path =
        std::string(kShellBags) + "\\" + std::to_string(kFirstBag + run) + "\\Shell";
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        fail("cannot create HKEY_CURRENT_USER\\" + path);
    for (int i = 0; i < kBagValues; ++i) {
        const DWORD value = static_cast<DWORD>(i);
        RegSetValueExA(key, ("ItemPos" + std::to_string(i)).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
}

void removeShellBags(int runs) {
    for (int run = 0; run < runs; ++run)
        RegDeleteTreeA(HKEY_CURRENT_USER,
                       (std::string(kShellBags) + "\\" + std::to_string(kFirstBag + run)).c_str());
}

// From starting the table's worker to its answering in the program's own view.
double timedTableRead(ClassPrefetch& table) {
    Timer t;
    table.start();
    while (!table.ready(RegView::Own)) table.waitForTable(100);
    return t.ms();
}

// One worst-case pick of the chosen DLL, timed; it must find the target class.
double timedMatch(ClassCatalogue& catalogue) {
    AddinProject project;
    project.dllPath = kChosenDll;
    Timer t;
    const ClassMatch match = catalogue.findAddinClass(project, kFindWithoutAsking);
    const double ms = t.ms();
    if (project.className != kTargetClass || project.clsid != kTargetClsId ||
        project.serverPath != kTargetServer || match.end != ClassMatch::End::Registered)
        fail("the match did not find the target class");
    return ms;
}

void printRatio(const char* what, double value, double floor,
                const char* ratio = "  ratio to the floor") {
    std::printf("%-44s %9.1f ms\n", what, value);
    std::printf("%-44s %9.2fx\n", ratio, value / floor);
}

// From creating the main window to its being shown, painted and idle, as at
// program start. classNamesFirst reads the class names on the window's
// thread before it is shown. The window is closed again afterwards.
double showWindow(bool classNamesFirst) {
    WinPrompt prompt;
    StdFileSystem files;
    WinRegistry registry;
    WinLauncher launcher;
    WinShell shell;
    WinFileDialog fileDialog;
    AppLifetime lifetime([] {});
    const auto watch = makeClassesWatch();
    RegistryCommandApprovals approvals;
    Timer t;
    MainWindow* window = MainWindow::create({prompt, files, registry, launcher, shell, fileDialog,
                                             lifetime, "", *watch, localeCaseRules(), approvals});
    if (!window) fail("the main window could not be created");
    if (classNamesFirst) readClassNames(registry);
    HWND hwnd = window->hwnd();
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
    handlePendingMessages();
    const double ms = t.ms();
    DestroyWindow(hwnd);
    handlePendingMessages();
    return ms;
}

struct WindowTimes {
    double worker = 1e300;       // the class names read on the worker
    double windowFirst = 1e300;  // the class names read before the window shows
};

void timeWindow(WindowTimes& best, int runs) {
    for (int run = 0; run < runs; ++run) {
        const bool first = run % 2 == 0;
        const double a = showWindow(first);
        const double b = showWindow(!first);
        best.worker = std::min(best.worker, first ? b : a);
        best.windowFirst = std::min(best.windowFirst, first ? a : b);
    }
}

}  // namespace

// A pick of a DLL that no class names, whose class comes from its embedded
// manifest: from reading the file to the filled fields, as the window does.
double timedRegistryFreePick(ClassCatalogue& catalogue) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    AddinProject project;
    project.dllPath = self;
    StdFileSystem files;
    Timer t;
    readDllFacts(project, files, Bits::X86);
    const ClassMatch match = catalogue.findAddinClass(project, kFindWithoutAsking);
    const double ms = t.ms();
    if (project.clsid != "{7A1B0000-0000-4000-8000-EEEEEEEEEEEE}" || !project.registryFree ||
        match.end != ClassMatch::End::Declared)
        fail("the registry-free pick did not take the declared class");
    return ms;
}

int main() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    removeAll();
    WindowTimes emptyRegistry;
    showWindow(false);  // the first window pays for loading the controls
    timeWindow(emptyRegistry, kWindowRuns);
    Timer fillTimer;
    fill();
    std::printf("filled HKEY_CLASSES_ROOT with %d generated classes in %.0f ms\n", kGenerated + 1,
                fillTimer.ms());

    WinRegistry registry;
    RefusingLauncher launcher;
    ClassCatalogue catalogue(registry, launcher, localeCaseRules());
    ClassCatalogue prefetched(registry, launcher, localeCaseRules());

    unsigned keys = 0;
    if (floorEnumerate(keys) != kTargetClass) fail("the target class is not enumerated last");
    catalogue.readClassList();
    if (catalogue.classNames.empty() || catalogue.classNames.back() != kTargetClass)
        fail("the target class is not the last class name");
    std::vector<std::string> clsidKeys;
    clsidKeys.reserve(catalogue.classNames.size());
    for (const std::string& name : catalogue.classNames) clsidKeys.push_back(name + "\\CLSID");

    double bestEnumFloor = 1e300, bestLoad = 1e300, bestReadFloor = 1e300, bestMatch = 1e300;
    unsigned servers = 0;
    const auto enumFloor = [&] {
        Timer t;
        floorEnumerate(keys);
        bestEnumFloor = std::min(bestEnumFloor, t.ms());
    };
    const auto load = [&] {
        Timer t;
        catalogue.readClassList();
        bestLoad = std::min(bestLoad, t.ms());
    };
    const auto readFloor = [&] {
        Timer t;
        servers = floorReads(clsidKeys);
        bestReadFloor = std::min(bestReadFloor, t.ms());
    };
    const auto match = [&] { bestMatch = std::min(bestMatch, timedMatch(catalogue)); };
    // Each pair in both orders, so neither side always runs first.
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2 == 0) {
            enumFloor();
            load();
            readFloor();
            match();
        } else {
            load();
            enumFloor();
            match();
            readFloor();
        }
    }

    // The shell's Bags key is there before the table is read, as on a desktop.
    HKEY bags;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kShellBags, 0, nullptr, 0, KEY_WRITE, nullptr, &bags,
                        nullptr) != ERROR_SUCCESS)
        fail("cannot create the shell's Bags key");
    RegCloseKey(bags);

    // The table read ahead, as the window starts it; the match answers from
    // it once it is complete.
    // A read takes seconds: a few runs, the last table kept for the picks.
    double tableMs = 1e300;
    for (int run = 1; run < kTableRuns; ++run) {
        const auto watch = makeClassesWatch();
        ClassPrefetch table(registry, *watch, classViews(launcher.platform()), nullptr);
        tableMs = std::min(tableMs, timedTableRead(table));
    }
    const auto watch = makeClassesWatch();
    ClassPrefetch table(registry, *watch, classViews(launcher.platform()), nullptr);
    tableMs = std::min(tableMs, timedTableRead(table));
    prefetched.usePrefetch(&table, {});
    double bestPrefetched = 1e300;
    for (int run = 0; run < kRuns; ++run)
        bestPrefetched = std::min(bestPrefetched, timedMatch(prefetched));
    double bestRegistryFree = 1e300;
    for (int run = 0; run < kRuns; ++run)
        bestRegistryFree = std::min(bestRegistryFree, timedRegistryFreePick(prefetched));
    // Writes that change no answer must not make the pick wait for the table.
    double bestAfterWrites = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        writeShellBags(run);
        bestAfterWrites = std::min(bestAfterWrites, timedMatch(prefetched));
    }
    table.stop();
    removeShellBags(kRuns);

    WindowTimes filled;
    timeWindow(filled, kWindowRuns);

    std::printf("HKEY_CLASSES_ROOT keys: %u, class names: %u, with a server: %u\n", keys,
                static_cast<unsigned>(catalogue.classNames.size()), servers);
    std::printf("best of %d runs, of %d for the window\n", kRuns, kWindowRuns);
    std::printf("%-44s %9.1f ms\n", "enumeration floor (RegEnumKeyA only)", bestEnumFloor);
    printRatio("readClassList", bestLoad, bestEnumFloor);
    std::printf("%-44s %9.1f ms\n", "match floor (CLSID and server reads only)", bestReadFloor);
    printRatio("findAddinClass, class enumerated last", bestMatch, bestReadFloor);
    printRatio("class table read on the worker", tableMs, bestReadFloor);
    printRatio("prefetched match, class enumerated last", bestPrefetched, bestReadFloor);
    printRatio("prefetched match after unrelated writes", bestAfterWrites, bestReadFloor);
    printRatio("registry-free pick", bestRegistryFree, bestReadFloor);

    Timer removeTimer;
    removeAll();
    std::printf("removed the generated classes in %.0f ms\n", removeTimer.ms());
    unsigned after = 0;
    if (floorEnumerate(after) == kTargetClass || after + kGenerated + 1 != keys)
        fail("the generated classes were not all removed");

    timeWindow(emptyRegistry, kWindowRuns);
    // The stock registry stands for an empty one: it has no generated classes.
    std::printf("%-44s %9.1f ms\n", "window shown, stock registry", emptyRegistry.worker);
    printRatio("window shown, classes read after it", filled.worker, emptyRegistry.worker,
               "  ratio to the stock registry");
    printRatio("window shown, class names read before it", filled.windowFirst, emptyRegistry.worker,
               "  ratio to the stock registry");
    return 0;
}
