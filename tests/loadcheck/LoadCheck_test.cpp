// The load check against a machine in memory: folders and their .addin files,
// the tests' own .NET and native add-ins, installed releases and their
// registry. One row per reason Inventor has not to load an add-in.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "common/Text.h"
#include "loadcheck/LoadCheck.h"
#include "loadcheck/LoadCheckReport.h"
#include "loadcheck/LoadRules.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestPaths.h"
#include "common/Sentence.h"

namespace vantrel {
namespace {

// Keys and values by path, letter case ignored; views and roots told apart by the root only.
class MapRegistry : public Registry {
public:
    void set(RegRoot root, const std::string& key, const std::string& name, RegValue value) {
        values_[place(root, lowerAscii(key)) + "|" + lowerAscii(name)] = std::move(value);
        // Each key in its parent's list, named as it was first written.
        for (std::string path = key; !path.empty();) {
            const auto slash = path.find_last_of('\\');
            const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
            keys_[place(root, lowerAscii(parent))].insert(path.substr(slash + 1));
            path = parent;
        }
    }
    RegValue queryValue(RegRoot root, const std::string& subKey, const std::string& name, int,
                        const RegValue& fallback, RegView) override {
        const auto found = values_.find(place(root, lowerAscii(subKey)) + "|" + lowerAscii(name));
        return found == values_.end() ? fallback : found->second;
    }
    std::vector<std::string> enumSubKeys(RegRoot root, const std::string& subKey) override {
        const auto found = keys_.find(place(root, lowerAscii(subKey)));
        if (found == keys_.end()) return {};
        return std::vector<std::string>(found->second.begin(), found->second.end());
    }

private:
    static std::string place(RegRoot root, const std::string& key) {
        return std::to_string(static_cast<int>(root)) + ":" + key;
    }
    std::map<std::string, RegValue> values_;
    std::map<std::string, std::set<std::string>> keys_;
};

const MachineFolders kMachine{"C:\\ProgramData", "C:\\ProgramData",
                              "C:\\Users\\ann\\AppData\\Roaming", "C:\\Program Files"};
const std::string kAllUsers = "C:\\ProgramData\\Autodesk\\Inventor Addins";
const std::string kUserPlugins = "C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\ApplicationPlugins";
const std::string kUserRelease2024 =
    "C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\Inventor 2024\\Addins";

// The tests' .NET add-ins and the classes they declare.
const char kFrameworkClass[] = "{3F2A9C4E-1B7D-4E60-A5C8-0D9E7F6B5A41}";  // AddinProgId
const char kNet8Class[] = "{5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D}";       // AddinNet8
const char kNet48Class[] = "{6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E}";      // AddinNet48
const char kManifestClass[] = "{2E4F6A8C-0B1D-4F3E-9A5C-7E9B1D3F5A7C}";   // PeManifest
const char kNativeClass[] = "{0A1B2C3D-4E5F-4061-8273-849506A7B8C9}";
const char kNet10Class[] = "{7B8C9D0E-1F2A-4C3B-9E4D-5F6A7B8C9D0E}";      // AddinNet10

// A PE image of nothing but its headers, for the given machine.
std::string image(unsigned machine) {
    std::string bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

std::string fixture(const std::string& relative) {
    return test::readFile(test::binaryPath(relative));
}

std::string addin(const std::string& classId, const std::string& assembly,
                  const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Addin Type=\"Standard\">\r\n"
           "<ClassId>" +
           classId + "</ClassId><ClientId>" + classId +
           "</ClientId>"
           "<DisplayName>Widget</DisplayName><Assembly>" +
           assembly + "</Assembly>" + extra + "</Addin>\r\n";
}

struct Machine {
    test::MemoryFiles files;
    MapRegistry registry;
    std::vector<InventorRelease> releases;

    void install(int year) {
        InventorRelease release;
        release.year = year;
        release.installLocation = "C:\\Program Files\\Autodesk\\Inventor " + std::to_string(year);
        files.files[release.installLocation + "\\Bin\\Inventor.exe"] = image(0x8664);
        releases.push_back(release);
    }
    void plan(int year) {  // a release checked but not installed here
        InventorRelease release;
        release.year = year;
        releases.push_back(release);
    }
    // A .NET Framework add-in and its .addin in a folder of its own.
    std::string framework(const std::string& folder, const std::string& extra = "") {
        files.files[folder + "\\W\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
        files.files[folder + "\\W\\W.addin"] = addin(kFrameworkClass, "W.dll", extra);
        return folder + "\\W\\W.addin";
    }
    LoadChecker checker() { return LoadChecker(files, registry, kMachine, releases); }
};

std::vector<std::string> codes(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings) out.push_back(f.code);
    return out;
}

using Strings = std::vector<std::string>;

TEST(LoadCheck, EachReasonAndNote) {
    struct Case {
        const char* what;
        int year;
        std::function<std::string(Machine&)> setUp;  // the .addin to check
        Strings reasons;
        Strings notes;
        Verdict verdict = Verdict::Loads;  // WillNotLoad where reasons are given
    };
    const Case cases[] = {
        {"a .NET Framework add-in in 2024",
         2024,
         [](Machine& m) { return m.framework(kAllUsers); },
         {},
         {}},
        {"a .NET Framework add-in in 2025",
         2025,
         [](Machine& m) { return m.framework(kAllUsers); },
         {},
         {"runtime-framework"}},
        {".NET 8 in 2024",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\N\\N.dll"] = fixture("tests/netaddins/AddinNet8.dll");
             m.files.files[kAllUsers + "\\N\\N.addin"] = addin(kNet8Class, "N.dll");
             return kAllUsers + "\\N\\N.addin";
         },
         {"runtime"},
         {}},
        {".NET 8 in 2025",
         2025,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\N\\N.dll"] = fixture("tests/netaddins/AddinNet8.dll");
             m.files.files[kAllUsers + "\\N\\N.addin"] = addin(kNet8Class, "N.dll");
             return kAllUsers + "\\N\\N.addin";
         },
         {},
         {}},
        {".NET Framework 4.8 declared, in 2023",
         2023,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\N\\N.dll"] = fixture("tests/netaddins/AddinNet48.dll");
             m.files.files[kAllUsers + "\\N\\N.addin"] = addin(kNet48Class, "N.dll");
             return kAllUsers + "\\N\\N.addin";
         },
         {},
         {}},
        {"a ClassId that is not the [Guid]",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[path] = addin(kNet8Class, "W.dll");
             return path;
         },
         {"class-mismatch"},
         {}},
        {"a .NET DLL without an add-in class",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\N\\N.dll"] = fixture("tests/netaddins/AddinNone.dll");
             m.files.files[kAllUsers + "\\N\\N.addin"] = addin(kNet8Class, "N.dll");
             return kAllUsers + "\\N\\N.addin";
         },
         {"no-class"},
         {}},
        {"a missing DLL",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files.erase(kAllUsers + "\\W\\W.dll");
             return path;
         },
         {"assembly-missing"},
         {}},
        {"a bare name found in Inventor's Bin",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files.erase(kAllUsers + "\\W\\W.dll");
             m.files.files["C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\W.dll"] =
                 fixture("tests/netaddins/AddinProgId.dll");
             return path;
         },
         {},
         {}},
        {"a bare name in Bin wins over the one beside the .addin",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files["C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\W.dll"] = "no DLL";
             return path;
         },
         {"not-a-dll"},
         {}},
        {"a relative path",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\W\\bin\\W.dll"] =
                 fixture("tests/netaddins/AddinProgId.dll");
             m.files.files[kAllUsers + "\\W\\W.addin"] = addin(kFrameworkClass, "bin\\W.dll");
             return kAllUsers + "\\W\\W.addin";
         },
         {},
         {}},
        {"a relative path not found",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\W\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
             m.files.files[kAllUsers + "\\W\\W.addin"] = addin(kFrameworkClass, "bin\\W.dll");
             return kAllUsers + "\\W\\W.addin";
         },
         {"assembly-missing"},
         {}},
        {"a full path",
         2024,
         [](Machine& m) {
             m.files.files["D:\\Tools\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
             m.files.files[kAllUsers + "\\W\\W.addin"] = addin(kFrameworkClass, "D:\\Tools\\W.dll");
             return kAllUsers + "\\W\\W.addin";
         },
         {},
         {}},
        {"a 32-bit native DLL",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\X\\X.dll"] = image(0x14C);
             m.files.files[kAllUsers + "\\X\\X.addin"] = addin(kNativeClass, "X.dll");
             m.registry.set(RegRoot::ClassesRoot,
                            std::string("CLSID\\") + kNativeClass + "\\InprocServer32", "",
                            RegValue::ofText(kAllUsers + "\\X\\X.dll"));
             return kAllUsers + "\\X\\X.addin";
         },
         {"machine"},
         {}},
        {"a 32-bit native DLL, the release not installed",
         2026,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\X\\X.dll"] = image(0x14C);
             m.files.files[kAllUsers + "\\X\\X.addin"] = addin(kNativeClass, "X.dll");
             m.registry.set(RegRoot::ClassesRoot,
                            std::string("CLSID\\") + kNativeClass + "\\InprocServer32", "",
                            RegValue::ofText(kAllUsers + "\\X\\X.dll"));
             return kAllUsers + "\\X\\X.addin";
         },
         {"machine"},
         {}},
        {"a truncated .NET DLL",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             std::string& dll = m.files.files[kAllUsers + "\\W\\W.dll"];
             dll.resize(dll.size() / 2);
             return path;
         },
         {"damaged"},
         {}},
        {"an Assembly named outside the code page",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[path] = addin(kFrameworkClass, "??.dll");
             return path;
         },
         {"unnameable"},
         {},
         Verdict::NotChecked},
        {".NET 10 in 2026, its update not known",
         2026,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\T\\T.dll"] = fixture("tests/netaddins/AddinNet10.dll");
             m.files.files[kAllUsers + "\\T\\T.addin"] = addin(kNet10Class, "T.dll");
             return kAllUsers + "\\T\\T.addin";
         },
         {"runtime"},
         {}},
        {".NET 10 in 2027",
         2027,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\T\\T.dll"] = fixture("tests/netaddins/AddinNet10.dll");
             m.files.files[kAllUsers + "\\T\\T.addin"] = addin(
                 kNet10Class, "T.dll", "<UseInventorAssemblyContext>0</UseInventorAssemblyContext>");
             return kAllUsers + "\\T\\T.addin";
         },
         {},
         {"assembly-context"}},
        {"the load context element in a release that does not read it",
         2025,
         [](Machine& m) {
             return m.framework(kAllUsers,
                                "<UseInventorAssemblyContext>1</UseInventorAssemblyContext>");
         },
         {},
         {"assembly-context", "runtime-framework"}},
        {"a native DLL neither declaring nor registering its class",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\X\\X.dll"] = image(0x8664);
             m.files.files[kAllUsers + "\\X\\X.addin"] = addin(kNativeClass, "X.dll");
             return kAllUsers + "\\X\\X.addin";
         },
         {"no-class"},
         {}},
        {"a registry-free native DLL",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\P\\PeManifest.dll"] =
                 fixture("tests/pemanifest/PeManifest.dll");
             m.files.files[kAllUsers + "\\P\\P.addin"] = addin(kManifestClass, "PeManifest.dll");
             return kAllUsers + "\\P\\P.addin";
         },
         {},
         {}},
        {"a native DLL whose manifest names another class",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\P\\PeManifest.dll"] =
                 fixture("tests/pemanifest/PeManifest.dll");
             m.files.files[kAllUsers + "\\P\\P.addin"] = addin(kNativeClass, "PeManifest.dll");
             return kAllUsers + "\\P\\P.addin";
         },
         {"class-mismatch"},
         {}},
        {"tags that exclude the release",
         2024,
         [](Machine& m) {
             return m.framework(
                 kAllUsers,
                 "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>"
                 "<SupportedSoftwareVersionNotEqualTo>28..</SupportedSoftwareVersionNotEqualTo>");
         },
         {"tags-exclude", "tags-exclude"},
         {},
         Verdict::NotForRelease},
        {"tags that allow it",
         2024,
         [](Machine& m) {
             return m.framework(
                 kAllUsers,
                 "<SupportedSoftwareVersionEqualTo>27..;28..</SupportedSoftwareVersionEqualTo>");
         },
         {},
         {}},
        {"the release's own folder ignores the tags",
         2023,
         [](Machine& m) {
             return m.framework(
                 "C:\\ProgramData\\Autodesk\\Inventor 2023\\Addins",
                 "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>");
         },
         {},
         {"tags-ignored"}},
        {"another release's folder",
         2024,
         [](Machine& m) { return m.framework("C:\\ProgramData\\Autodesk\\Inventor 2023\\Addins"); },
         {"folder"},
         {}},
        // Public sources disagree here: one answer that says so.
        {"the old all-users folder in 2024",
         2024,
         [](Machine& m) {
             return m.framework(
                 "C:\\ProgramData\\Autodesk\\Inventor 2024\\Addins",
                 "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>");
         },
         {},
         {"tags-ignored", "folder-disputed"}},
        {"the old all-users folder in 2025",
         2025,
         [](Machine& m) {
             return m.framework(
                 "C:\\ProgramData\\Autodesk\\Inventor 2025\\Addins",
                 "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>");
         },
         {"folder"},
         {"runtime-framework"}},
        {"Bin\\Addins in 2024",
         2024,
         [](Machine& m) {
             return m.framework("C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\Addins");
         },
         {},
         {}},
        {"the user's own release folder",
         2024,
         [](Machine& m) {
             return m.framework(
                 "C:\\Users\\ann\\AppData\\Roaming\\Autodesk\\Inventor 2024\\Addins");
         },
         {},
         {}},
        {"outside every folder",
         2024,
         [](Machine& m) { return m.framework("C:\\Build"); },
         {},
         {"outside-folders"}},
        {"the same ClassId in another folder",
         2024,
         [](Machine& m) {
             m.files.files[kUserPlugins + "\\Old\\Old.addin"] = addin(kFrameworkClass, "W.dll");
             return m.framework(kAllUsers);
         },
         {"duplicate"},
         {}},
        // Builds of one add-in for different releases share their ClassId.
        {"the same ClassId in an .addin for other releases",
         2024,
         [](Machine& m) {
             m.files.files[kUserPlugins + "\\W\\2025\\W2025.addin"] = addin(
                 kFrameworkClass, "W.dll",
                 "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>");
             return m.framework(
                 kAllUsers,
                 "<SupportedSoftwareVersionLessThan>29..</SupportedSoftwareVersionLessThan>");
         },
         {},
         {}},
        {"overridden by the user's .addin of the same name in the release's own folder",
         2024,
         [](Machine& m) {
             m.files.files[kUserRelease2024 + "\\W2\\W.addin"] = addin(kFrameworkClass, "W.dll");
             return m.framework(kAllUsers);
         },
         {},
         {"overridden"},
         Verdict::Overridden},
        {"the same file name in the user's ApplicationPlugins, another add-in",
         2024,
         [](Machine& m) {
             m.files.files[kUserPlugins + "\\W2\\W.addin"] = addin(kNet48Class, "W.dll");
             return m.framework(kAllUsers);
         },
         {},
         {}},
        {"the DLL downloaded from the Internet",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[kAllUsers + "\\W\\W.dll:Zone.Identifier"] =
                 "[ZoneTransfer]\r\nZoneId=3\r\n";
             return path;
         },
         {"blocked"},
         {}},
        {"a marked DLL where no .NET Framework reads it: a native DLL",
         2024,
         [](Machine& m) {
             m.files.files[kAllUsers + "\\X\\X.dll"] = image(0x8664);
             m.files.files[kAllUsers + "\\X\\X.dll:Zone.Identifier"] = "[ZoneTransfer]\nZoneId=3\n";
             m.files.files[kAllUsers + "\\X\\X.addin"] = addin(kNativeClass, "X.dll");
             m.registry.set(RegRoot::ClassesRoot,
                            std::string("CLSID\\") + kNativeClass + "\\InprocServer32", "",
                            RegValue::ofText(kAllUsers + "\\X\\X.dll"));
             return kAllUsers + "\\X\\X.addin";
         },
         {},
         {}},
        {"the .addin from a restricted site",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[path + ":Zone.Identifier"] = "[ZoneTransfer]\nZoneId=4\n";
             return path;
         },
         {"blocked"},
         {}},
        {"a volume without streams, where a file named so is no mark",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[kAllUsers + "\\W\\W.dll:Zone.Identifier"] =
                 "[ZoneTransfer]\r\nZoneId=3\r\n";
             m.files.streams = false;
             return path;
         },
         {},
         {}},
        {"from the intranet",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[kAllUsers + "\\W\\W.dll:Zone.Identifier"] =
                 "[ZoneTransfer]\r\nZoneId=1\r\n";
             return path;
         },
         {},
         {}},
        {"hidden, loaded by hand",
         2024,
         [](Machine& m) {
             return m.framework(kAllUsers, "<Hidden>1</Hidden><LoadOnStartUp>0</LoadOnStartUp>");
         },
         {},
         {"hidden", "not-automatic"}},
        {"LoadAutomatically decides over LoadOnStartUp",
         2024,
         [](Machine& m) {
             return m.framework(
                 kAllUsers,
                 "<LoadAutomatically>1</LoadAutomatically><LoadOnStartUp>0</LoadOnStartUp>");
         },
         {},
         {}},
        {"not well-formed",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             m.files.files[path] = "<Addin Type=\"Standard\"><ClassId>";
             return path;
         },
         {"not-xml"},
         {}},
        {"a plug-in of the server product",
         2024,
         [](Machine& m) {
             const std::string path = m.framework(kAllUsers);
             std::string text = addin(kFrameworkClass, "W.dll");
             text.replace(text.find("Standard"), 8, "Plugin");
             m.files.files[path] = text;
             return path;
         },
         {"type"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        for (int year : {2023, 2024, 2025}) machine.install(year);
        machine.plan(2026);
        machine.plan(2027);
        const std::string path = c.setUp(machine);
        LoadChecker checker = machine.checker();
        const CheckedAddin checked = checker.checkAddin(path);
        const ReleaseVerdict* verdict = nullptr;
        for (const ReleaseVerdict& v : checked.releases)
            if (v.release.year == c.year) verdict = &v;
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(codes(verdict->reasons), c.reasons);
        EXPECT_EQ(codes(verdict->notes), c.notes);
        EXPECT_EQ(verdict->verdict,
                  c.verdict == Verdict::Loads && !c.reasons.empty() ? Verdict::WillNotLoad
                                                                    : c.verdict);
        for (const Finding& f : verdict->reasons) EXPECT_FALSE(f.words.empty()) << f.code;
        // Every place of a rule's sentence is filled.
        for (const auto* findings : {&verdict->reasons, &verdict->notes})
            for (const Finding& f : *findings)
                EXPECT_FALSE(std::regex_search(f.words, std::regex("\\{[A-Za-z]+\\}")))
                    << f.words;
    }
}

TEST(LoadCheck, WithoutReleasesTheTagsChoose) {
    Machine machine;
    const std::string path = machine.framework(
        "C:\\Build",
        "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>"
        "<SupportedSoftwareVersionLessThan>31..</SupportedSoftwareVersionLessThan>");
    LoadChecker checker = machine.checker();
    const CheckedAddin checked = checker.checkAddin(path);
    std::vector<int> years;
    for (const ReleaseVerdict& v : checked.releases) years.push_back(v.release.year);
    EXPECT_EQ(years, (std::vector<int>{2025, 2026}));
}

TEST(LoadCheck, TextNotWrittenYetIsChecked) {
    Machine machine;
    machine.install(2024);
    machine.files.files["C:\\Build\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
    LoadChecker checker = machine.checker();
    const std::string text = addin(kNet8Class, "W.dll");
    const CheckedAddin checked = checker.checkAddin("C:\\Build\\W.addin", &text);
    ASSERT_EQ(checked.releases.size(), 1u);
    EXPECT_EQ(codes(checked.releases[0].reasons), Strings{"class-mismatch"});
}

TEST(LoadCheck, TheWholeMachine) {
    Machine machine;
    machine.install(2021);
    machine.install(2024);
    // Found in both releases' folders; the user's copy of the same file name overrides it.
    machine.framework(kAllUsers);
    machine.files.files[kUserRelease2024 + "\\W\\W.addin"] =
        addin(kFrameworkClass, kAllUsers + "\\W\\W.dll");
    // The same class twice for 2024 only: its own folder comes first.
    machine.files.files["C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\Addins\\N.addin"] =
        addin(kNet48Class, "N.dll");
    machine.files.files["C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\N.dll"] =
        fixture("tests/netaddins/AddinNet48.dll");
    machine.files.files["C:\\ProgramData\\Autodesk\\ApplicationPlugins\\N\\N.addin"] =
        addin(kNet48Class, "C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\N.dll");
    // A registry-based add-in, with the preference set for 2024 only.
    const std::string key = std::string("CLSID\\") + kNativeClass;
    machine.files.files["C:\\Old\\Old.dll"] = image(0x8664);
    machine.registry.set(RegRoot::ClassesRoot, key, "", RegValue::ofText("Old add-in"));
    machine.registry.set(RegRoot::ClassesRoot, key + "\\InprocServer32", "",
                         RegValue::ofText("C:\\Old\\Old.dll"));
    machine.registry.set(RegRoot::ClassesRoot,
                         key + "\\Implemented Categories\\" + kInventorAddinCategory, "",
                         RegValue::ofText(""));
    machine.registry.set(RegRoot::ClassesRoot,
                         "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "",
                         RegValue::ofText("C:\\Other.dll"));

    // Answered from the walk's listing: a DLL in a sub-folder, and one not there.
    machine.files.files[kUserPlugins + "\\S\\bin\\S.dll"] =
        fixture("tests/netaddins/AddinNet8.dll");
    machine.files.files[kUserPlugins + "\\S\\S.addin"] = addin(kNet8Class, "bin\\S.dll");
    machine.files.files[kUserPlugins + "\\M\\M.addin"] = addin(kManifestClass, "M.dll");

    LoadChecker checker = machine.checker();
    const std::vector<CheckedAddin> checked = checker.checkMachine();
    std::map<std::string, std::string> seen;  // file -> "year:verdict codes" per release
    for (const CheckedAddin& addin : checked)
        for (const ReleaseVerdict& v : addin.releases) {
            std::string line = std::to_string(v.release.year) + ":";
            for (const Finding& f : v.reasons) line += " -" + f.code;
            for (const Finding& f : v.notes) line += " +" + f.code;
            seen[addin.file] += line + ";";
        }
    EXPECT_EQ(seen[kUserRelease2024 + "\\W\\W.addin"], "2024:;");
    EXPECT_EQ(seen[kAllUsers + "\\W\\W.addin"], "2021:;2024: +overridden;");
    EXPECT_EQ(seen["C:\\Program Files\\Autodesk\\Inventor 2024\\Bin\\Addins\\N.addin"],
              "2024: +found-twice;");
    EXPECT_EQ(seen["C:\\ProgramData\\Autodesk\\ApplicationPlugins\\N\\N.addin"],
              "2021:;2024: -duplicate;");
    EXPECT_EQ(seen[std::string("HKEY_CLASSES_ROOT\\") + key], "2021:;2024: -registry-hidden;");
    EXPECT_EQ(seen[kUserPlugins + "\\S\\S.addin"], "2021: -runtime;2024: -runtime;");
    EXPECT_EQ(seen[kUserPlugins + "\\M\\M.addin"],
              "2021: -assembly-missing;2024: -assembly-missing;");
    EXPECT_EQ(checked.size(), 7u);
    EXPECT_FALSE(allLoad(checked));

    machine.registry.set(RegRoot::CurrentUser, registryKeyOfYear(2024) + "\\System\\Preferences",
                         kLoadRegisterBasedAddins, RegValue::ofInt(1));
    LoadChecker again = machine.checker();
    for (const CheckedAddin& addin : again.checkMachine()) {
        if (addin.registryBased) {
            EXPECT_TRUE(allLoad({addin}));
        }
    }
}

TEST(LoadCheck, TheReportInWordsAndJson) {
    Machine machine;
    machine.install(2024);
    machine.install(2025);
    machine.files.files[kAllUsers + "\\N\\N.dll"] = fixture("tests/netaddins/AddinNet8.dll");
    machine.files.files[kAllUsers + "\\N\\N.addin"] =
        addin(kNet8Class, "N.dll", "<Hidden>1</Hidden>");
    LoadChecker checker = machine.checker();
    const std::vector<CheckedAddin> checked{checker.checkAddin(kAllUsers + "\\N\\N.addin")};
    EXPECT_EQ(reportText(checked, machine.releases),
              "C:\\ProgramData\\Autodesk\\Inventor Addins\\N\\N.addin (Widget)\n"
              "  Inventor 2024: will not load\n"
              "    - the DLL targets .NET 8 (.NETCoreApp,Version=v8.0), and Inventor 2024 runs "
              ".NET Framework 4.8\n"
              "      file: C:\\ProgramData\\Autodesk\\Inventor Addins\\N\\N.dll\n"
              "    note: is hidden: Hidden is 1, so the Add-In Manager does not list it\n"
              "  Inventor 2025: loads\n"
              "    note: is hidden: Hidden is 1, so the Add-In Manager does not list it\n"
              "1 add-in checked for Inventor 2024, Inventor 2025: 1 will not load everywhere.\n");
    const std::string json = reportJson(checked, machine.releases);
    EXPECT_NE(json.find("\"allLoad\": false"), std::string::npos);
    EXPECT_NE(
        json.find("{\"release\": 2024, \"update\": 0, \"verdict\": \"will not load\", \"reasons\": "
                  "[{\"code\": \"runtime\""),
        std::string::npos)
        << json;
    EXPECT_NE(
        json.find("\"file\": \"C:\\\\ProgramData\\\\Autodesk\\\\Inventor Addins\\\\N\\\\N.addin\""),
        std::string::npos);
    EXPECT_EQ(reportText({}, machine.releases), "No add-ins found.\n");
}

// The user's page lists every code the rules can give, a reason among the
// reasons and a note among the notes: a new rule without its row there fails.
TEST(LoadRules, ThePageListsEveryCodeInItsTable) {
    const std::string page = test::readFile(test::sourcePath("docs/load-check.md"));
    ASSERT_FALSE(page.empty());
    // The codes in the first column of the table under a heading.
    const auto codesUnder = [&page](const std::string& heading) {
        std::set<std::string> codes;
        const auto start = page.find("\n" + heading + "\n");
        if (start == std::string::npos) return codes;
        const auto end = page.find("\n## ", start + 1);
        std::istringstream lines(page.substr(start, end - start));
        std::string line;
        const std::regex code("`([a-z0-9-]+)`");
        while (std::getline(lines, line)) {
            if (line.rfind("| `", 0) != 0) continue;
            const std::string first = line.substr(0, line.find('|', 1));
            for (std::sregex_iterator it(first.begin(), first.end(), code), done; it != done; ++it)
                codes.insert((*it)[1]);
        }
        return codes;
    };
    const std::set<std::string> reasons = codesUnder("## Reasons");
    const std::set<std::string> notes = codesUnder("## Notes");
    ASSERT_FALSE(reasons.empty());
    ASSERT_FALSE(notes.empty());
    for (const LoadRule& row : kLoadRules)
        EXPECT_EQ((row.reason ? reasons : notes).count(row.code), 1u)
            << row.code << (row.reason ? " is missing from the page's reasons"
                                       : " is missing from the page's notes");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(LoadCheck, InstalledReleasesAndTheWordsAfterABuild) {
    Machine machine;
    const std::string root = "SOFTWARE\\Autodesk\\Inventor\\";
    machine.registry.set(RegRoot::LocalMachine, root + "RegistryVersion28.0", "InstallLocation",
                         RegValue::ofText("C:\\Program Files\\Autodesk\\Inventor 2024"));
    machine.registry.set(RegRoot::LocalMachine, root + "RegistryVersion29.0", "InstallLocation",
                         RegValue::ofText("C:\\Program Files\\Autodesk\\Inventor LT 2025"));
    machine.registry.set(RegRoot::LocalMachine, root + "RegistryVersion29.0", "ProductName",
                         RegValue::ofText("Autodesk Inventor LT 2025"));
    machine.registry.set(
        RegRoot::LocalMachine, root + "RegistryVersion30.0", "ProductName",
        RegValue::ofText("Autodesk Inventor Professional 2026"));  // no InstallLocation
    machine.registry.set(RegRoot::LocalMachine, root + "Settings", "x", RegValue::ofText("y"));
    const std::vector<InventorRelease> installed = installedReleases(machine.registry);
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].year, 2024);
    EXPECT_EQ(installed[0].installLocation, "C:\\Program Files\\Autodesk\\Inventor 2024");

    // Beside the DLL, as Build Script writes it: a clean check says nothing.
    machine.files.files["C:\\Build\\W.dll"] = fixture("tests/netaddins/AddinNet8.dll");
    machine.files.files["C:\\Build\\W.addin"] = addin(kNet8Class, "W.dll");
    EXPECT_EQ(loadProblems(machine.files, machine.registry, kMachine, "C:\\Build\\W.addin"),
              "Inventor will not load this add-in as it is:\r\n"
              "C:\\Build\\W.addin\r\n\r\n"
              "Inventor 2024: the DLL targets .NET 8 (.NETCoreApp,Version=v8.0), and Inventor "
              "2024 runs .NET Framework 4.8 (C:\\Build\\W.dll)\r\n\r\n"
              "vantrelc --check with the .addin's path says more.");
    machine.files.files["C:\\Build\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
    machine.files.files["C:\\Build\\W.addin"] = addin(kFrameworkClass, "W.dll");
    EXPECT_EQ(loadProblems(machine.files, machine.registry, kMachine, "C:\\Build\\W.addin"), "");
}

// With no release to check, nothing counts as loading: a malformed file
// fails whatever the releases, and tags that leave out every known release
// leave the add-in unchecked.
TEST(LoadCheck, NoReleaseToCheckIsNoSuccess) {
    Machine machine;
    machine.files.files["C:\\Build\\Bad.addin"] = "<Addin Type=\"Standard\"><ClassId>";
    machine.framework("C:\\Build",
                      "<SupportedSoftwareVersionGreaterThan>99..</SupportedSoftwareVersionGreaterThan>");
    LoadChecker checker = machine.checker();
    const CheckedAddin bad = checker.checkAddin("C:\\Build\\Bad.addin");
    EXPECT_TRUE(bad.releases.empty());
    EXPECT_EQ(codes(bad.problems), Strings{"not-xml"});
    const CheckedAddin future = checker.checkAddin("C:\\Build\\W\\W.addin");
    EXPECT_TRUE(future.releases.empty());
    EXPECT_TRUE(future.problems.empty());

    EXPECT_EQ(countAddins({bad}).failing, 1);
    EXPECT_FALSE(allLoad({bad}));
    EXPECT_EQ(countAddins({future}).unchecked, 1);
    EXPECT_FALSE(allLoad({future}));
    const std::string text = reportText({future}, {});
    EXPECT_EQ(text.find("all load"), std::string::npos) << text;
    EXPECT_NE(text.find("1 add-in checked: 1 could not be checked"), std::string::npos) << text;
    const std::string json = reportJson({bad, future}, {});
    EXPECT_NE(json.find("\"allLoad\": false"), std::string::npos);
    EXPECT_NE(json.find("\"failing\": 1, \"unchecked\": 1"), std::string::npos) << json;
}

// Builds of one add-in, each for its own releases: each release loads its
// own build, a release that none serves is named, and nothing fails.
TEST(LoadCheck, BuildsOfOneAddinAreToldTogether) {
    Machine machine;
    machine.install(2024);
    machine.install(2025);
    machine.plan(2027);
    const std::string folder = kAllUsers + "\\Widget";
    machine.files.files[folder + "\\2024\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
    machine.files.files[folder + "\\2025\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
    machine.files.files[folder + "\\2024\\W.addin"] = addin(
        kFrameworkClass, "W.dll",
        "<SupportedSoftwareVersionLessThan>29..</SupportedSoftwareVersionLessThan>");
    machine.files.files[folder + "\\2025\\W.addin"] = addin(
        kFrameworkClass, "W.dll",
        "<SupportedSoftwareVersionGreaterThan>28..</SupportedSoftwareVersionGreaterThan>"
        "<SupportedSoftwareVersionLessThan>31..</SupportedSoftwareVersionLessThan>");
    LoadChecker checker = machine.checker();
    const std::vector<CheckedAddin> checked = checker.checkFolder(folder);
    ASSERT_EQ(checked.size(), 2u);
    std::string seen;
    for (const CheckedAddin& a : checked)
        for (const ReleaseVerdict& v : a.releases) {
            seen += std::string(fileNameOf(folderOf(a.file))) + "/" + std::to_string(v.release.year) + ":" +
                    (v.verdict == Verdict::Loads           ? "loads"
                     : v.verdict == Verdict::NotForRelease ? "not for it"
                                                           : "other");
            for (const Finding& f : v.notes) seen += " +" + f.code;
            seen += ";";
        }
    EXPECT_EQ(seen,
              "2024/2024:loads +build-for-release;2024/2025:not for it;2024/2027:not for it "
              "+no-build;2025/2024:not for it;2025/2025:loads +runtime-framework "
              "+build-for-release;2025/2027:not for it;");
    EXPECT_TRUE(allLoad(checked));
    const std::string text = reportText(checked, machine.releases);
    EXPECT_NE(text.find("Inventor 2025: not for this release"), std::string::npos) << text;
}

// On a machine with other Autodesk products: their manifests are skipped
// and listed, never failures.
TEST(LoadCheck, AnotherProductsFilesAreSkipped) {
    Machine machine;
    machine.install(2025);
    machine.files.files["C:\\ProgramData\\Autodesk\\ApplicationPlugins\\Tool.bundle\\Contents\\"
                        "Revit\\Tool.addin"] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RevitAddIns>\r\n  <AddIn "
        "Type=\"Application\">\r\n    <Assembly>Tool.dll</Assembly>\r\n  </AddIn>\r\n"
        "</RevitAddIns>\r\n";
    machine.framework(kAllUsers);
    LoadChecker checker = machine.checker();
    const std::vector<CheckedAddin> checked = checker.checkMachine();
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_TRUE(allLoad(checked));
    const CheckCounts counts = countAddins(checked);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(counts.addins, 1);
    const std::string text = reportText(checked, machine.releases);
    EXPECT_NE(text.find("  skipped: is not an Inventor add-in file: its root element is "
                        "<RevitAddIns>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("1 add-in checked for Inventor 2025: all load.\n1 file skipped"),
              std::string::npos)
        << text;
}

// Folders as links make them: each path is resolved through the links, and
// a folder's identity is the real folder it reaches.
class LinkedFiles : public test::MemoryFiles {
public:
    std::map<std::string, std::string> links;  // link folder -> the folder it leads to
    int listings = 0;
    std::string resolve(std::string path) const {
        for (int hops = 0; hops < 64; ++hops) {
            bool moved = false;
            for (const auto& [link, target] : links)
                if (path == link || path.rfind(link + "\\", 0) == 0) {
                    path = target + path.substr(link.size());
                    moved = true;
                }
            if (!moved) break;
        }
        return path;
    }
    bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
        if (++listings > 1000) return false;  // a runaway walk ends here, and the test fails
        const std::string real = resolve(folder);
        if (!MemoryFiles::listFolder(real, entries)) return false;
        for (const auto& [link, target] : links)
            if (folderOf(link) == real) entries.push_back({std::string(fileNameOf(link)), true, 0});
        return true;
    }
    ReadOutcome readAll(const std::string& path, std::string& data) override {
        return MemoryFiles::readAll(resolve(path), data);
    }
    bool fileLength(const std::string& path, std::uint64_t& length) override {
        return MemoryFiles::fileLength(resolve(path), length);
    }
    bool fileExists(const std::string& path) override {
        return MemoryFiles::fileExists(resolve(path));
    }
    std::string fileIdentity(const std::string& path) override { return lowerAscii(resolve(path)); }
};

TEST(LoadCheck, LinksThatLeadBackAreWalkedOnce) {
    LinkedFiles files;
    MapRegistry registry;
    const std::string root = "C:\\Loop";
    files.files[root + "\\a\\W.dll"] = fixture("tests/netaddins/AddinProgId.dll");
    files.files[root + "\\a\\W.addin"] = addin(kFrameworkClass, "W.dll");
    files.links[root + "\\a\\back"] = root;
    files.links[root + "\\a\\again"] = root + "\\a";
    InventorRelease release;
    release.year = 2024;
    LoadChecker checker(files, registry, kMachine, {release});
    const std::vector<CheckedAddin> checked = checker.checkFolder(root);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].file, root + "\\a\\W.addin");
    EXPECT_LT(files.listings, 10);
}

// A name outside the code page is listed, never passed over in silence.
TEST(LoadCheck, NamesOutsideTheCodePageAreReported) {
    Machine machine;
    machine.install(2025);
    machine.files.files[kAllUsers + "\\??\\W.addin"] = addin(kFrameworkClass, "W.dll");
    machine.files.files[kAllUsers + "\\W\\??.addin"] = addin(kFrameworkClass, "W.dll");
    LoadChecker checker = machine.checker();
    const std::vector<CheckedAddin> checked = checker.checkFolder(kAllUsers);
    ASSERT_EQ(checked.size(), 2u);
    for (const CheckedAddin& a : checked) {
        ASSERT_TRUE(a.aside) << a.file;
        EXPECT_EQ(a.aside->code, "unnameable");
    }
    EXPECT_EQ(checked[0].file, kAllUsers + "\\??");
    EXPECT_NE(checked[0].aside->words.find("is a folder"), std::string::npos);
    EXPECT_EQ(countAddins(checked).unchecked, 2);
    EXPECT_FALSE(allLoad(checked));
}

// Where public sources disagree, the whole machine gives the same one answer
// as the file alone: read, and said to be disputed.
TEST(LoadCheck, TheDisputedFolderIsReadAndSaidSo) {
    Machine machine;
    machine.install(2024);
    machine.install(2025);
    const std::string path = machine.framework("C:\\ProgramData\\Autodesk\\Inventor 2024\\Addins");
    LoadChecker checker = machine.checker();
    std::string seen;
    for (const CheckedAddin& a : checker.checkMachine())
        for (const ReleaseVerdict& v : a.releases) {
            seen += a.file + " " + std::to_string(v.release.year) + ":";
            for (const Finding& f : v.reasons) seen += " -" + f.code;
            for (const Finding& f : v.notes) seen += " +" + f.code;
            seen += ";";
        }
    EXPECT_EQ(seen, path + " 2024: +folder-disputed;");
    LoadChecker alone = machine.checker();
    std::string one;
    for (const ReleaseVerdict& v : alone.checkAddin(path).releases) {
        one += std::to_string(v.release.year) + ":";
        for (const Finding& f : v.reasons) one += " -" + f.code;
        for (const Finding& f : v.notes) one += " +" + f.code;
        one += ";";
    }
    EXPECT_EQ(one, "2024: +folder-disputed;2025: -folder +runtime-framework;");
}

// The rules' table: a row for each rule, each with its code, when it
// applies and its sentence; a reason's code is never also a note's.
TEST(LoadRules, EachRuleHasOneWholeRow) {
    std::set<int> rules;
    std::map<std::string, bool> kinds;  // code -> reason
    for (const LoadRule& row : kLoadRules) {
        EXPECT_TRUE(rules.insert(static_cast<int>(row.rule)).second) << row.code;
        EXPECT_NE(std::string(row.code), "");
        EXPECT_NE(std::string(row.when), "") << row.code;
        EXPECT_NE(std::string(row.sentence), "") << row.code;
        const auto known = kinds.emplace(row.code, row.reason).first;
        EXPECT_EQ(known->second, row.reason) << row.code;
        EXPECT_EQ(&loadRule(row.rule), &row) << row.code;
    }
    EXPECT_EQ(rules.size(), static_cast<std::size_t>(Rule::UnnameableFolder) + 1);
    EXPECT_EQ(ruleFinding(Rule::Runtime, {{"net", "8"}, {"target", ""}, {"release", "Inventor 2024"},
                                          {"runtime", ".NET Framework 4.8"}})
                  .words,
              "the DLL targets .NET 8, and Inventor 2024 runs .NET Framework 4.8");
}

}  // namespace
}  // namespace vantrel
