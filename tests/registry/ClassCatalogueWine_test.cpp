// The catalogue under Wine with the real registry, the real regsvr32.exe and
// the test add-ins: finding a registered DLL, registering an unregistered
// one, and a DLL whose registration fails.
#include "registry/ClassCatalogue.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include "external/modShell.h"
#include "project/FileSystem.h"
#include "project/ToolChoice.h"
#include "registry/CaseFold.h"
#include "registry/RegistryAPI.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

using test::Asked;
using test::binaryPath;
using test::joinPath;
using test::okBox;
using test::yesNoBox;

const char* const kGoodClsId = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
const Asked kOffer = yesNoBox(kMsgDllNotFound, kTitleAddToRegistry);

// Classes that the tests write themselves, removed again afterwards.
const char* const kOwnClasses[][2] = {
    {"VantrelRegTest.LocalOnly", "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F01}"},
    {"VantrelRegTest.Short", "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F02}"},
    {"VantrelRegTest.Accent", "{0A5F3E21-7C44-4D19-8E2B-5A6C7D8E9F03}"},
};

void writeClass(int which, const char* serverKind, const std::string& path) {
    const std::string name = kOwnClasses[which][0];
    const std::string clsid = kOwnClasses[which][1];
    const auto set = [](const std::string& subKey, const std::string& value) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    };
    set(name + "\\CLSID", clsid);
    set("CLSID\\" + clsid + "\\" + serverKind, path);
}

void removeOwnClasses() {
    for (const auto& c : kOwnClasses) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, c[0]);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + c[1]).c_str());
    }
}

class CatalogueWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::scratchFolder("catalogue-wine");
        removeOwnClasses();
    }
    void TearDown() override {
        for (const std::string& dll : copies_) regsvr32("/u", dll);
        removeOwnClasses();
    }

    // A copy of one of the test add-ins under a path no other test uses.
    std::string copyAddin(const char* tool, const std::string& name) {
        const std::string path = joinPath(folder_, name);
        test::writeFile(path, test::readFile(binaryPath(std::string("tests/tools/") + tool)));
        copies_.push_back(path);
        return path;
    }
    unsigned long regsvr32(const char* option, const std::string& dll) {
        unsigned long code = 99;
        const std::string cmd = "\"" + launcher_.folder(ToolFolder::System) + "\\regsvr32.exe\" /s " +
                                option + " \"" + dll + "\"";
        EXPECT_TRUE(launcher_.runAndWait(cmd, kStyleNormalNoFocus, code));
        return code;
    }
    void match(const std::string& dll) {
        project_.txtAddinDll = dll;
        catalogue_.matchAddinDll(project_, [this] { ++enabled_; },
                                 [this] { ++events_; return true; });
    }
    void expectMatch(const char* className, const char* clsid, const std::string& server) {
        EXPECT_EQ(project_.lblClassName, className);
        EXPECT_EQ(project_.lblClsId, clsid);
        EXPECT_EQ(foldCase(project_.tbxInProcServer, localeCaseRules()),
                  foldCase(server, localeCaseRules()));
    }

    std::string folder_;
    std::vector<std::string> copies_;
    WinRegistry registry_;
    WinLauncher launcher_;
    test::ScriptedPrompt prompt_;
    ClassCatalogue catalogue_{registry_, launcher_, prompt_, localeCaseRules()};
    AddinProject project_;
    int enabled_ = 0;
    int events_ = 0;
};

TEST_F(CatalogueWineTest, FindsARegisteredAddinInAnyLetterCase) {
    const std::string dll = copyAddin("testaddin.dll", "Registered Addin.dll");
    ASSERT_EQ(regsvr32("", dll), 0u);
    catalogue_.loadClassNames();

    std::string upper = dll;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    ASSERT_NE(upper, dll);
    for (const std::string& chosen : {dll, upper}) {
        project_ = AddinProject();
        match(chosen);
        expectMatch("VantrelTest.Addin", kGoodClsId, dll);
    }
    EXPECT_TRUE(prompt_.asked.empty());
    EXPECT_EQ(enabled_, 2);
}

TEST_F(CatalogueWineTest, TheTableReadAheadSeesEveryChangeAfterIt) {
    const auto watch = makeClassesWatch();
    ClassPrefetch table(registry_, *watch, classViews(launcher_.platform()), nullptr);
    table.start();
    catalogue_.usePrefetch(&table, {});
    const std::string later = "C:\\VantrelRegTest\\Later.dll";
    prompt_.answer({Answer::No, Answer::No});
    match(later);
    ASSERT_EQ(prompt_.asked, std::vector<Asked>{kOffer});

    // Written behind the table's back: only the registry's own notice tells it.
    writeClass(1, "InProcServer32", later);
    match(later);
    expectMatch("VantrelRegTest.Short", kOwnClasses[1][1], later);

    removeOwnClasses();
    project_ = AddinProject();
    match(later);
    EXPECT_EQ(prompt_.asked.size(), 2u);
    EXPECT_EQ(project_.lblClassName, "");

    // The real regsvr32 registers; the rescan answers from the table read again.
    const std::string dll = copyAddin("testaddin.dll", "Prefetched.dll");
    regsvr32("/u", dll);
    prompt_.answer({Answer::Yes});
    match(dll);
    expectMatch("VantrelTest.Addin", kGoodClsId, dll);
    EXPECT_EQ(prompt_.asked.size(), 3u);
}

TEST_F(CatalogueWineTest, YesRegistersWithRegsvr32AndTheRescanFindsTheAddin) {
    const std::string dll = copyAddin("testaddin.dll", "Unregistered.dll");
    regsvr32("/u", dll);
    catalogue_.loadClassNames();
    prompt_.answer({Answer::Yes});
    match(dll);

    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    expectMatch("VantrelTest.Addin", kGoodClsId, dll);
    EXPECT_EQ(events_, 1);
    EXPECT_EQ(enabled_, 2);  // by the rematch, and after the Yes
}

TEST_F(CatalogueWineTest, AFailedRegistrationAsksAgainThenSaysItFailed) {
    const std::string dll = copyAddin("badaddin.dll", "Bad.dll");
    catalogue_.loadClassNames();
    prompt_.answer({Answer::Yes, Answer::No});
    match(dll);

    EXPECT_EQ(prompt_.asked,
              (std::vector<Asked>{kOffer, kOffer, okBox("regsvr32 failed to execute")}));
    EXPECT_EQ(project_.lblClassName, "");
    EXPECT_EQ(enabled_, 1);
}

TEST_F(CatalogueWineTest, MatchesALocalServerAndMissesAShortPathWithNoChangingNothing) {
    const std::string server = joinPath(folder_, "Local Server.exe");
    writeClass(0, "LocalServer32", "\"" + server + "\" /automation");

    // A DLL registered under its 8.3 name is not found under its long name.
    const std::string longFolder = joinPath(folder_, "A Rather Long Folder Name");
    ASSERT_TRUE(CreateDirectoryA(longFolder.c_str(), nullptr));
    const std::string longDll = joinPath(longFolder, "LongAddinName.dll");
    test::writeFile(longDll, "not really a DLL");
    char shortDll[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(longDll.c_str(), shortDll, sizeof shortDll), 0u);
    ASSERT_EQ(std::string(shortDll).find("A Rather Long"), std::string::npos) << shortDll;
    writeClass(1, "InProcServer32", shortDll);

    catalogue_.loadClassNames();
    match(server);
    expectMatch("VantrelRegTest.LocalOnly", kOwnClasses[0][1], "\"" + server + "\" /automation");

    prompt_.answer({Answer::No});
    match(longDll);
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    expectMatch("VantrelRegTest.LocalOnly", kOwnClasses[0][1], "\"" + server + "\" /automation");
    EXPECT_EQ(enabled_, 1);
}

TEST_F(CatalogueWineTest, LettersBeyondAsciiFoldByTheLocale) {
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    writeClass(2, "InProcServer32", "C:\\Caf\xc9\\\xc4sthetik\\Addin.dll");
    catalogue_.loadClassNames();
    match("c:\\caf\xe9\\\xe4STHETIK\\ADDIN.dll");
    EXPECT_EQ(project_.lblClassName, "VantrelRegTest.Accent");
    EXPECT_TRUE(prompt_.asked.empty());
}

const char* const kDotNetClsid = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
const char* const kDotNetProgId = "VantrelTest.DotNetAddin";

// The RegAsm of the tests' own bitness, played by a recording stand-in that
// writes what RegAsm writes; the framework folder is put back as it was.
class RegAsmStandIn {
public:
    RegAsmStandIn() {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
#ifdef _WIN64
        folder_ = std::string(windows) + "\\Microsoft.NET\\Framework64\\v4.0.30319";
#else
        folder_ = std::string(windows) + "\\Microsoft.NET\\Framework\\v4.0.30319";
#endif
        had_ = test::fileExists(folder_ + "\\RegAsm.exe");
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
    removeDotNetClass();
    RegAsmStandIn regasm;
    if (regasm.real()) GTEST_SKIP() << "a real .NET Framework is installed";
    const std::string dll = joinPath(test::scratchFolder("dotnet addin"), "Dot Net Addin.dll");
    test::writeFile(dll, test::readFile(binaryPath("tests/dotnet/DotNetAddin-anycpu.dll")));
    StdFileSystem files;
    const PeInfo info = dllInfo(files, dll);
    project_.dllIsDotNet = info.dotNet;
    project_.dllBits = addinBits(info, launcher_.platform().windows);
    ASSERT_TRUE(project_.dllIsDotNet);

    catalogue_.loadClassNames();
    prompt_.answer({Answer::Yes});
    match(dll);

    EXPECT_EQ(test::readFile(regasm.args()),
              "\"" + regasm.folder() + "\\RegAsm.exe\" /codebase \"" + dll + "\"");
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    expectMatch(kDotNetProgId, kDotNetClsid, dll);
    removeDotNetClass();
}

}  // namespace
}  // namespace vantrel
