// The catalogue under Wine with the real registry, the real regsvr32.exe and
// the test add-ins: finding a registered DLL, registering an unregistered
// one, and a DLL whose registration fails.
#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <map>

#include "external/Launcher_win.h"
#include "project/FileSystem.h"
#include "project/ToolChoice.h"
#include "registry/CaseFold.h"
#include "registry/RegistryAPI.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WindowPick.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::Asked;
using test::binaryPath;
using test::joinPath;
using test::okBox;
using test::yesNoBox;

// The CLSID expected beside the name VantrelTest.Addin once testaddin.dll is registered. It must
// stay equal to what that DLL writes for itself, as no test here writes this class by hand.
const char* const kGoodClsId = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
// The one question a pick may ask when no class holds the DLL. Comparing prompt_.asked with it
// checks text, title and buttons together.
const Asked kOffer = yesNoBox(kMsgDllNotFound, kTitleAddToRegistry);

// Classes that the tests write themselves, removed again afterwards.
const char* const kOwnClasses[][2] = {
    {"VantrelRegTest.LocalOnly", "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F01}"},
    {"VantrelRegTest.Short", "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F02}"},
    {"VantrelRegTest.Accent", "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F03}"},
};

// Writes the two keys a lookup follows: the class name leads to the CLSID, and the CLSID leads to
// the server. The row index picks the name and CLSID from kOwnClasses, so removeOwnClasses can
// find all that was written here.
void writeClass(int which, const char* serverKind, const std::string& path) {
    const std::string name = kOwnClasses[which][0];
    const std::string clsid = kOwnClasses[which][1];
    // The ASSERT inside returns from this lambda alone, so after a failed key creation the second
    // call still runs; the test is marked as failed either way.
    const auto set = [](const std::string& subKey, const std::string& value) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // An empty value name means the key's default value. The size counts the terminating zero,
        // as REG_SZ data requires.
        RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    };
    set(name + "\\CLSID", clsid);
    set("CLSID\\" + clsid + "\\" + serverKind, path);
}

// The results are ignored on purpose: most tests write just some of these classes, and deleting a
// key that is not there simply fails.
void removeOwnClasses() {
    for (const auto& c : kOwnClasses) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, c[0]);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + c[1]).c_str());
    }
}

// Drives one catalogue against the machine's real classes. A test prepares the registry, calls
// readClassList or attaches a table, then calls match and looks at project_, prompt_ and the two
// counters. Since the registry outlives the process, whatever a test registers has to be undone
// through copies_ or kOwnClasses.
class CatalogueWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::scratchFolder("catalogue-wine");
        // Clears what an aborted run may have left behind; a stale class with a matching server
        // would otherwise answer a pick.
        removeOwnClasses();
    }
    void TearDown() override {
        // regsvr32 /u loads the DLL to let it unregister itself, so the copies must still be on
        // disk here. The exit codes are ignored because a copy may not be registered, as with the
        // failing add-in.
        for (const std::string& dll : copies_) regsvr32("/u", dll);
        removeOwnClasses();
    }

    // A copy of one of the test add-ins under a path no other test uses.
    std::string copyAddin(const char* tool, const std::string& name) {
        const std::string path = joinPath(folder_, name);
        test::writeFile(path, test::readFile(binaryPath(std::string("tests/tools/") + tool)));
        // Remembered even if the test never registers it, so that TearDown also undoes a
        // registration made by the catalogue itself after a Yes.
        copies_.push_back(path);
        return path;
    }
    // Runs the tool directly, not through the catalogue, to set up or undo a registration. An
    // empty option registers and "/u" unregisters; the caller decides whether the exit code
    // matters.
    unsigned long regsvr32(const char* option, const std::string& dll) {
        unsigned long code = 99;
        // /s keeps regsvr32 from showing its result in a message box, which would wait for a
        // click. The quotes keep paths with spaces, such as "Registered Addin.dll", in one
        // argument.
        const std::string cmd = "\"" + launcher_.folder(ToolFolder::System) +
                                "\\regsvr32.exe\" /s " + option + " \"" + dll + "\"";
        const ProgramRun run =
            runAndWait(launcher_, cmd, kStyleNormalNoFocus, Elevation::Administrator);
        EXPECT_TRUE(run.started);
        code = run.exitCode;
        return code;
    }
    // Picks the DLL without reading the class list, so a test must have called readClassList or
    // usePrefetch before. The rest of project_ is kept from the last match, which lets a test see
    // what a No leaves alone; the tests that need a clean start reset it.
    void match(const std::string& dll) {
        project_.dllPath = dll;
        test::pickAsTheWindow(
            catalogue_, project_, prompt_, [this] { ++enabled_; },
            [this] {
                // Returning true tells the catalogue that the window is still open after its
                // events, so the attempt goes on to its rescan.
                ++events_;
                return true;
            });
    }
    // Name and CLSID must agree to the letter. The server path is folded on both sides first,
    // because its letter case depends on how the DLL wrote its own path.
    void expectMatch(const char* className, const char* clsid, const std::string& server) {
        EXPECT_EQ(project_.className, className);
        EXPECT_EQ(project_.clsid, clsid);
        EXPECT_EQ(foldCase(project_.serverPath, localeCaseRules()),
                  foldCase(server, localeCaseRules()));
    }

    std::string folder_;
    std::vector<std::string> copies_;
    // The registry and the launcher must stay declared before catalogue_, which is built from
    // them: members are initialised in the order of declaration.
    WinRegistry registry_;
    WinLauncher launcher_;
    test::ScriptedPrompt prompt_;
    ClassCatalogue catalogue_{registry_, launcher_, localeCaseRules()};
    AddinProject project_;
    int enabled_ = 0;
    int events_ = 0;
};

TEST_F(CatalogueWineTest, FindsARegisteredAddinInAnyLetterCase) {
    const std::string dll = copyAddin("testaddin.dll", "Registered Addin.dll");
    // Registration has to succeed before the class list is read, or the match below would fail for
    // the wrong reason.
    ASSERT_EQ(regsvr32("", dll), 0u);
    catalogue_.readClassList();

    // The second spelling of the same path. The ASSERT_NE makes sure it really differs; otherwise
    // the second round would only repeat the first.
    std::string upper = dll;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    ASSERT_NE(upper, dll);
    for (const std::string& chosen : {dll, upper}) {
        // A fresh project in each round, so the second cannot pass on the values left by the
        // first.
        project_ = AddinProject();
        match(chosen);
        expectMatch("VantrelTest.Addin", kGoodClsId, dll);
    }
    EXPECT_TRUE(prompt_.asked.empty());
    // One enable for each of the two matches.
    EXPECT_EQ(enabled_, 2);
}

// No test step calls readClassList here, so each answer has to come through the table. The class
// is missing, then written, then removed, and last registered by a real tool, with a pick after
// each change.
TEST_F(CatalogueWineTest, TheTableReadAheadSeesEveryChangeAfterIt) {
    // The watch is declared before the table that refers to it, so it is destroyed after it. Both
    // have to live through the last match, because the catalogue goes on asking the table.
    const auto watch = makeClassesWatch();
    ClassPrefetch table(registry_, *watch, classViews(launcher_.platform()), nullptr);
    table.start();
    catalogue_.usePrefetch(&table, {});
    const std::string later = "C:\\VantrelRegTest\\Later.dll";
    // One No for each pick that finds nothing: the first, and the one after the class is removed.
    prompt_.answer({Answer::No, Answer::No});
    match(later);
    ASSERT_EQ(prompt_.asked, std::vector<Asked>{kOffer});

    // Written behind the table's back: only the registry's own notice tells it.
    writeClass(1, "InProcServer32", later);
    match(later);
    expectMatch("VantrelRegTest.Short", kOwnClasses[1][1], later);

    removeOwnClasses();
    // Without the reset the className found by the last match would survive the No, and the empty
    // name expected below could not show that the class is gone.
    project_ = AddinProject();
    match(later);
    EXPECT_EQ(prompt_.asked.size(), 2u);
    EXPECT_EQ(project_.className, "");

    // The real regsvr32 registers; the rescan answers from the table read again.
    const std::string dll = copyAddin("testaddin.dll", "Prefetched.dll");
    // Another copy of the same add-in may have left the class registered under the same CLSID.
    // Unregistering first makes sure that the pick has to make its offer.
    regsvr32("/u", dll);
    prompt_.answer({Answer::Yes});
    match(dll);
    expectMatch("VantrelTest.Addin", kGoodClsId, dll);
    // Two questions from the missing picks and one offer answered with Yes. A fourth would mean
    // that the rescan missed the new class.
    EXPECT_EQ(prompt_.asked.size(), 3u);
}

// Registry changes made just before a pick, each answered by the table as a
// live scan answers it. The winner is a class enumerated after the early one.
const char* const kWinner = "VantrelRegTest.Winner";
// The two pick classes have CLSIDs apart from kOwnClasses, since they are cleaned up by
// removePickClasses in both hives and both views.
const char* const kWinnerClsid = "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F11}";
const char* const kEarly = "VantrelRegTest.Early";
const char* const kEarlyClsid = "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F12}";
// Only a string to be matched against server paths; these tests create no file there.
const char* const kPickedDll = "C:\\VantrelRegTest\\Pick\\Addin.dll";
const char* const kUserClasses = "Software\\Classes";
const char* const kMachineClasses = "Software\\Classes";
// Lies below the user's classes key, so writes here can reach a watch on that key although they
// concern no class.
const std::string kShellBags =
    std::string(kUserClasses) + "\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\Bags";
// The tests' own subkey, so that cleaning up deletes this and leaves the Bags key itself. It is
// built from kShellBags and must stay defined after it, as both are initialised at run time in
// this order.
const std::string kTestBag = kShellBags + "\\VantrelRegTest";

// A default value, written in the view given (0: the program's own).
void setDefault(HKEY root, const std::string& path, const std::string& value, REGSAM view = 0) {
    HKEY key;
    // RegCreateKeyExA makes missing keys on the way, so a deep path can be given at once. On
    // failure the ASSERT leaves this function but not its caller.
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << path;
    RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// A key with its subtree, in the view given.
void deleteTreeIn(HKEY root, const std::string& parentPath, const std::string& name, REGSAM view) {
    HKEY parent;
    // A parent that cannot be opened means there is nothing to delete. The parent is opened first
    // because RegDeleteTreeA has no parameter for the view; it works in the view of the handle it
    // gets.
    if (RegOpenKeyExA(root, parentPath.c_str(), 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
        return;
    RegDeleteTreeA(parent, name.c_str());
    RegDeleteKeyA(parent, name.c_str());
    RegCloseKey(parent);
}

// A class whose name, CLSID and server live below root\classes.
void writeClassIn(HKEY root, const std::string& classes, const char* name, const char* clsid,
                  const std::string& server, REGSAM view = 0) {
    // HKEY_CLASSES_ROOT is itself the classes key, hence the empty prefix. With
    // "Software\\Classes" the name goes to Software\Classes\VantrelRegTest.Early\CLSID and the
    // server below Software\Classes\CLSID.
    const std::string prefix = classes.empty() ? "" : classes + "\\";
    setDefault(root, prefix + name + "\\CLSID", clsid, view);
    setDefault(root, prefix + "CLSID\\" + clsid + "\\InProcServer32", server, view);
}

// Goes through both hives and both views, since the cases below write to each of them and
// HKEY_CLASSES_ROOT only shows the hives merged. A class left in one of them would answer the next
// case's pick.
void removePickClasses() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            for (const char* name : {kWinner, kEarly})
                deleteTreeIn(root, "Software\\Classes", name, view);
            for (const char* clsid : {kWinnerClsid, kEarlyClsid})
                deleteTreeIn(root, "Software\\Classes\\CLSID", clsid, view);
        }
}

// All that a user could notice of a pick. The table and the live scan count as equal only if the
// questions agree too, not just the class found.
struct PickOutcome {
    std::string className, clsid, server;
    std::vector<Asked> asked;
    bool operator==(const PickOutcome& o) const {
        return className == o.className && clsid == o.clsid && server == o.server &&
               asked == o.asked;
    }
};

// Lets a failed EXPECT_EQ print both outcomes in readable form. GoogleTest finds it through the
// namespace of PickOutcome, so it has to stay beside the type.
std::ostream& operator<<(std::ostream& os, const PickOutcome& o) {
    return os << "{" << o.className << ", " << o.clsid << ", " << o.server << ", " << o.asked.size()
              << " asked}";
}

// Each test starts with the winner as the only one of the two pick classes. Unlike
// CatalogueWineTest it keeps no catalogue, because pick builds a new one each time.
class TableChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        removePickClasses();
        // The shell's Bags key is there before the table is read, as on a desktop.
        test::deleteTree(HKEY_CURRENT_USER, kTestBag);
        setDefault(HKEY_CURRENT_USER, kShellBags, "");
        writeClassIn(HKEY_CLASSES_ROOT, "", kWinner, kWinnerClsid, kPickedDll);
    }
    void TearDown() override {
        removePickClasses();
        test::deleteTree(HKEY_CURRENT_USER, kTestBag);
    }

    // A pick of the DLL in the view of its bitness, answering No to the offer;
    // from the table (which says whether it waited) or from a live scan.
    PickOutcome pick(Bits bits, ClassPrefetch* table, bool* waited = nullptr) {
        // Prompt, catalogue and project are new for each pick, so nothing learnt in one can colour
        // the next. The single No is used up only if no class is found.
        test::ScriptedPrompt prompt;
        prompt.answer({Answer::No});
        ClassCatalogue catalogue(registry_, launcher_, localeCaseRules());
        if (table)
            catalogue.usePrefetch(table, TableWait{[table] {
                                                       // Waits in short slices and returns true to keep
                                                       // waiting; the pick goes on once the table can
                                                       // answer.
                                                       table->waitForTable(20);
                                                       return true;
                                                   },
                                                   [waited](bool on) {
                                                       // Set but never cleared here, so one flag can be
                                                       // passed to several picks and tells whether any of
                                                       // them waited.
                                                       if (on && waited) *waited = true;
                                                   }});
        else
            catalogue.readClassList();
        AddinProject project;
        project.dllPath = kPickedDll;
        project.dllBits = bits;
        test::pickAsTheWindow(
            catalogue, project, prompt, [] {}, [] { return true; });
        return {project.className, project.clsid, project.serverPath, prompt.asked};
    }

    WinRegistry registry_;
    WinLauncher launcher_;
};

TEST_F(TableChangeTest, AChangeJustBeforeThePickIsAnsweredAsTheLiveScanAnswersIt) {
    // The registry view that this program does not see by default: a 64-bit build gets the 32-bit
    // view and a 32-bit build the 64-bit one.
    const REGSAM otherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool mayWait;  // false: the change cannot alter any answer
    };
    const Case cases[] = {
        {"a class added before the winner",
         [] { writeClassIn(HKEY_CLASSES_ROOT, "", kEarly, kEarlyClsid, kPickedDll); }, true},
        {"the winner's server changed",
         [] {
             setDefault(HKEY_CLASSES_ROOT,
                        std::string("CLSID\\") + kWinnerClsid + "\\InProcServer32",
                        "C:\\VantrelRegTest\\Elsewhere\\Addin.dll");
         },
         true},
        {"the winner removed", [] { RegDeleteTreeA(HKEY_CLASSES_ROOT, kWinner); }, true},
        {"values written under Local Settings",
         [] {
             // A hundred writes over ten keys: i = 37 writes "37" to key 7, and key 7 ends with
             // "97". The burst should give the table many notices that it must not take for a
             // change of classes.
             for (int i = 0; i < 100; ++i)
                 setDefault(HKEY_CURRENT_USER, kTestBag + "\\" + std::to_string(i % 10) + "\\Shell",
                            std::to_string(i));
         },
         false},
        {"a class added before the winner in the other view",
         [otherView] {
             writeClassIn(HKEY_CLASSES_ROOT, "", kEarly, kEarlyClsid, kPickedDll, otherView);
         },
         true},
        {"the winner's server written in the other view",
         [otherView] {
             setDefault(HKEY_CLASSES_ROOT,
                        std::string("CLSID\\") + kWinnerClsid + "\\InProcServer32",
                        "C:\\VantrelRegTest\\Other View\\Addin.dll", otherView);
         },
         true},
        {"a class added before the winner under HKLM",
         [] { writeClassIn(HKEY_LOCAL_MACHINE, kMachineClasses, kEarly, kEarlyClsid, kPickedDll); },
         true},
        {"a class added before the winner under HKCU",
         [] { writeClassIn(HKEY_CURRENT_USER, kUserClasses, kEarly, kEarlyClsid, kPickedDll); },
         true},
        {"the winner's CLSID changed under HKCU",
         [] {
             // The user's hive wins over the machine's in the merged view, so the winner's name
             // now leads to kEarlyClsid, which has no server in this case.
             setDefault(HKEY_CURRENT_USER, std::string(kUserClasses) + "\\" + kWinner + "\\CLSID",
                        kEarlyClsid);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called by hand for each case, with TearDown at the loop's end, as the framework runs
        // them only once around the whole test. If an ASSERT leaves the loop early, the
        // framework's own TearDown still cleans up.
        SetUp();
        const auto watch = makeClassesWatch();
        ClassPrefetch table(registry_, *watch, classViews(launcher_.platform()), nullptr);
        table.start();
        // The table must be complete in each view before the change. Otherwise it might read the
        // registry after the change and be right without having noticed anything.
        for (RegView view : classViews(launcher_.platform()))
            while (!table.ready(view)) table.waitForTable(50);
        ASSERT_EQ(pick(Bits::Unknown, &table).className, kWinner);

        c.change();
        std::map<Bits, PickOutcome> fromTable;
        bool waited = false;
        // Both picks from the table come straight after the change and before any live scan, whose
        // running time would let the table catch up.
        for (Bits bits : {Bits::X64, Bits::X86}) fromTable[bits] = pick(bits, &table, &waited);
        for (Bits bits : {Bits::X64, Bits::X86})
            EXPECT_EQ(fromTable[bits], pick(bits, nullptr)) << (bits == Bits::X64 ? "64" : "32");
        // Applies to the Local Settings case alone: the pick must be answered at once and still
        // find the winner.
        if (!c.mayWait) {
            EXPECT_FALSE(waited) << "the pick waited for the table";
            EXPECT_EQ(fromTable[Bits::X64].className, kWinner);
        }
        // Stopped before TearDown deletes keys, so the table does not go on reading through the
        // cleaning up.
        table.stop();
        TearDown();
    }
}

TEST_F(CatalogueWineTest, YesRegistersWithRegsvr32AndTheRescanFindsTheAddin) {
    const std::string dll = copyAddin("testaddin.dll", "Unregistered.dll");
    // Unregistered first, because another copy may have left the class behind. The exit code does
    // not matter here.
    regsvr32("/u", dll);
    catalogue_.readClassList();
    prompt_.answer({Answer::Yes});
    match(dll);

    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    expectMatch("VantrelTest.Addin", kGoodClsId, dll);
    // The window's events ran once, between the registration and the rescan.
    EXPECT_EQ(events_, 1);
    EXPECT_EQ(enabled_, 2);  // by the rematch, and after the Yes
}

TEST_F(CatalogueWineTest, AFailedRegistrationAsksAgainThenSaysItFailed) {
    const std::string dll = copyAddin("badaddin.dll", "Bad.dll");
    // The list is read before anything is registered, so a class could only turn up through the
    // rescan.
    catalogue_.readClassList();
    prompt_.answer({Answer::Yes, Answer::No});
    match(dll);

    // The Yes runs the failing registration, its rescan finds nothing and asks again, and the No
    // ends that inner question. Only then does the outer attempt report its failure.
    EXPECT_EQ(prompt_.asked,
              (std::vector<Asked>{kOffer, kOffer, okBox("regsvr32 failed to execute")}));
    EXPECT_EQ(project_.className, "");
    EXPECT_EQ(enabled_, 1);
}

TEST_F(CatalogueWineTest, MatchesALocalServerAndMissesAShortPathWithNoChangingNothing) {
    const std::string server = joinPath(folder_, "Local Server.exe");
    // The stored value has quotes and an argument around the path. It still matches because the
    // picked path only has to be contained in it.
    writeClass(0, "LocalServer32", "\"" + server + "\" /automation");

    // A DLL registered under its 8.3 name is not found under its long name.
    const std::string longFolder = joinPath(folder_, "A Rather Long Folder Name");
    ASSERT_TRUE(CreateDirectoryA(longFolder.c_str(), nullptr));
    const std::string longDll = joinPath(longFolder, "LongAddinName.dll");
    test::writeFile(longDll, "not really a DLL");
    char shortDll[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(longDll.c_str(), shortDll, sizeof shortDll), 0u);
    // On a volume without 8.3 names the call succeeds but returns the long path, and the test
    // below would then prove nothing.
    ASSERT_EQ(std::string(shortDll).find("A Rather Long"), std::string::npos) << shortDll;
    writeClass(1, "InProcServer32", shortDll);

    catalogue_.readClassList();
    match(server);
    // serverPath holds the value as it is stored, quotes and argument included, not the path that
    // was picked.
    expectMatch("VantrelRegTest.LocalOnly", kOwnClasses[0][1], "\"" + server + "\" /automation");

    prompt_.answer({Answer::No});
    match(longDll);
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    // The No leaves the earlier match in place, and the enable count stays at the one from the
    // first pick.
    expectMatch("VantrelRegTest.LocalOnly", kOwnClasses[0][1], "\"" + server + "\" /automation");
    EXPECT_EQ(enabled_, 1);
}

TEST_F(CatalogueWineTest, LettersBeyondAsciiFoldByTheLocale) {
    // The bytes below are letters of page 1252, where C9 and E9, and C4 and E4, are capital and
    // small forms of one letter. Under another code page they could mean something else.
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    writeClass(2, "InProcServer32", "C:\\Caf\xc9\\\xc4sthetik\\Addin.dll");
    catalogue_.readClassList();
    match("c:\\caf\xe9\\\xe4STHETIK\\ADDIN.dll");
    EXPECT_EQ(project_.className, "VantrelRegTest.Accent");
    EXPECT_TRUE(prompt_.asked.empty());
}

const char* const kDotNetClsid = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
const char* const kDotNetProgId = "VantrelTest.DotNetAddin";

// The RegAsm of the tests' own bitness, played by a recording stand-in that
// writes what RegAsm writes; the framework folder is put back as it was.
class RegAsmStandIn {
public:
    // Takes the folder by the program's own bitness, which must agree with the RegAsm that the
    // catalogue picks for the DLL.
    RegAsmStandIn() {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
#ifdef _WIN64
        folder_ = std::string(windows) + "\\Microsoft.NET\\Framework64\\v4.0.30319";
#else
        folder_ = std::string(windows) + "\\Microsoft.NET\\Framework\\v4.0.30319";
#endif
        had_ = test::fileExists(folder_ + "\\RegAsm.exe");
        // had_ also keeps the destructor from deleting a RegAsm.exe that was there before.
        if (had_) return;  // a real framework: leave it alone
        SHCreateDirectoryExA(nullptr, folder_.c_str(), nullptr);
        test::writeFile(folder_ + "\\RegAsm.exe",
                        test::readFile(binaryPath("tests/tools/regasm_standin.exe")));
    }
    ~RegAsmStandIn() {
        if (had_) return;
        DeleteFileA((folder_ + "\\RegAsm.exe").c_str());
        DeleteFileA(args().c_str());
    }
    bool real() const { return had_; }
    std::string args() const { return folder_ + "\\RegAsm.args"; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    bool had_ = false;
};

void removeDotNetClass() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kDotNetProgId);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kDotNetClsid).c_str());
}

// The .NET fixture, unregistered: the offer runs RegAsm /codebase with the
// DLL's full path, and the rescan finds the class by its CodeBase.
TEST_F(CatalogueWineTest, ADotNetAddinIsRegisteredByRegAsmAndFoundByItsCodeBase) {
    // Also run at the start, since a failed ASSERT in an earlier run would have skipped the call
    // at the end.
    removeDotNetClass();
    RegAsmStandIn regasm;
    if (regasm.real()) GTEST_SKIP() << "a real .NET Framework is installed";
    // Spaces in both folder and file name put the quoting of the command line and the escapes in
    // the CodeBase URL to the test.
    const std::string dll = joinPath(test::scratchFolder("dotnet addin"), "Dot Net Addin.dll");
    test::writeFile(dll, test::readFile(binaryPath("tests/dotnet/DotNetAddin-anycpu.dll")));
    StdFileSystem files;
    // match sets nothing but the path, so what is known of the DLL is read from the file here. The
    // bitness also depends on Windows, because an any-CPU assembly has none of its own.
    const PeInfo info = dllInfo(files, dll);
    project_.dllIsDotNet = info.dotNet;
    project_.dllBits = addinBits(info, launcher_.platform().windows);
    ASSERT_TRUE(project_.dllIsDotNet);

    catalogue_.readClassList();
    prompt_.answer({Answer::Yes});
    match(dll);

    EXPECT_EQ(test::readFile(regasm.args()),
              "\"" + regasm.folder() + "\\RegAsm.exe\" /codebase \"" + dll + "\"");
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    // The server expected is the DLL itself, taken from the CodeBase, and not the runtime's
    // loader.
    expectMatch(kDotNetProgId, kDotNetClsid, dll);
    removeDotNetClass();
}

}  // namespace
}  // namespace vantrel
