// A registered native add-in made registry-free under Wine: the manifest
// written into the real test add-in with the system's resource updater, read
// back by Vantrel's own reader, and the class created by the tests' stand-in
// for Inventor (addinhost.exe) with nothing registered. The console program
// does the same on its whole road, up to the installed add-in. Every refusal
// leaves the DLL as it was, byte for byte.
#include "external/RegistryFree.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <map>
#include <set>

#include "external/Launcher_win.h"
#include "dllreader/AddinDeclaration.h"
#include "project/DllVersion.h"
#include "project/FileSystem.h"
#include "dllreader/PeResources.h"
#include "dllreader/XmlElements.h"
#include "tests/support/ConsoleProcess.h"
#include "tests/support/InstallScopes.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UnixShell.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

using test::joinPath;

const char* const kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F60A}";
const std::string kClassKey = std::string("CLSID\\") + kClsid;

// Every resource of a DLL but its manifests (type 24), keyed
// type/name/language with numbers as #n, as the loader finds them.
using Resources = std::map<std::string, std::string>;

std::string resourceKey(LPCSTR id) {
    return IS_INTRESOURCE(id) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(id))
                              : std::string(id);
}

BOOL CALLBACK addResource(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR data) {
    std::string bytes = "<not loaded>";
    if (HRSRC found = FindResourceExA(module, type, name, language))
        if (const void* locked = LockResource(LoadResource(module, found)))
            bytes.assign(static_cast<const char*>(locked), SizeofResource(module, found));
    const std::string key =
        resourceKey(type) + "/" + resourceKey(name) + "/" + std::to_string(language);
    (*reinterpret_cast<Resources*>(data))[key] = bytes;
    return TRUE;
}

BOOL CALLBACK addResourceName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR data) {
    EnumResourceLanguagesA(module, type, name, addResource, data);
    return TRUE;
}

BOOL CALLBACK addResourceType(HMODULE module, LPSTR type, LONG_PTR data) {
    if (type != RT_MANIFEST) EnumResourceNamesA(module, type, addResourceName, data);
    return TRUE;
}

// Read from a copy, so that the DLL itself is never held.
Resources resourcesOf(const std::string& dll) {
    const std::string copy = joinPath(test::scratchFolder("registry-free-resources"), "Read.dll");
    Resources found;
    if (!CopyFileA(dll.c_str(), copy.c_str(), FALSE)) return found;
    if (HMODULE module = LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceTypesA(module, addResourceType, reinterpret_cast<LONG_PTR>(&found));
        FreeLibrary(module);
    }
    DeleteFileA(copy.c_str());
    return found;
}

class RegistryFreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        unregister();
        test::writeFile(dll_, test::readFile(test::binaryPath("tests/tools/rfaddin.dll")));
    }
    void TearDown() override { unregister(); }

    static void unregister() {
        test::deleteTree(HKEY_CLASSES_ROOT, kClassKey);
        test::deleteTree(HKEY_CLASSES_ROOT, "VantrelTest.RfAddin");
    }

    RegistryFreeRequest request(const std::string& dll) const {
        RegistryFreeRequest r;
        r.dllPath = dll;
        r.facts.dllFileName = splitPath(dll).file;
        r.facts.assemblyName = "Gadget";
        r.facts.clsid = kClsid;
        r.facts.progid = "VantrelTest.RfAddin";
        r.facts.description = "Gadget tools";
        return r;
    }

    RegistryFreeOutcome make(const RegistryFreeRequest& r) {
        return makeRegistryFree(r, launcher_, systemAnsiToUtf8);
    }

    // The stand-in host's exit code for an .addin naming the DLL.
    DWORD host(const std::string& addinFolder, const std::string& assembly) const {
        const std::string addin = joinPath(addinFolder, "Autodesk.Gadget.Inventor.addin");
        test::writeFile(addin, std::string("<Addin Type=\"Standard\">\r\n  <ClassId>") + kClsid +
                                   "</ClassId>\r\n  <Assembly>" + assembly +
                                   "</Assembly>\r\n</Addin>\r\n");
        return test::runToTheEnd("\"" + test::binaryPath("tests/tools/addinhost.exe") + "\" \"" +
                                 addin + "\"");
    }

    std::string folder_ = test::scratchFolder("registry-free");
    std::string dll_ = joinPath(folder_, "Gadget.dll");
    WinLauncher launcher_;
};

TEST_F(RegistryFreeTest, TheEmbeddedClassIsCreatedWithNothingRegistered) {
    ASSERT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClassKey));
    const auto versionBefore = readDllVersionFacts(dll_);
    ASSERT_TRUE(versionBefore);
    // Without the manifest there is no activation context (1814 under Wine).
    EXPECT_EQ(host(folder_, "Gadget.dll"), 3u);

    const RegistryFreeOutcome outcome = make(request(dll_));
    ASSERT_EQ(outcome.end, RegistryFreeEnd::Made) << registryFreeMessage(dll_, kClsid, outcome);
    const std::string image = test::readFile(dll_);
    const AddinDeclaration declared = readDeclaration(image, "Gadget.dll");
    EXPECT_EQ(declared.source, DeclarationSource::EmbeddedManifest);
    EXPECT_EQ(declared.clsid, kClsid);
    EXPECT_EQ(declared.className, "VantrelTest.RfAddin");
    // The manifest at id 2 carries the DLL's file version; the version
    // resource is still there, and no copy is left beside the DLL.
    const auto manifests = embeddedManifestsWithId(image, 2);
    ASSERT_EQ(manifests.size(), 1u);
    EXPECT_NE(manifests[0].find("name=\"Gadget\" version=\"2.3.4.5\""), std::string::npos)
        << manifests[0];
    EXPECT_NE(manifests[0].find("threadingModel=\"Apartment\""), std::string::npos);
    const auto versionAfter = readDllVersionFacts(dll_);
    ASSERT_TRUE(versionAfter);
    EXPECT_EQ(versionAfter->productName, versionBefore->productName);
    EXPECT_EQ(versionAfter->fileDescription, versionBefore->fileDescription);
    EXPECT_EQ(test::filesIn(folder_),
              (std::set<std::string>{"Gadget.dll", "Autodesk.Gadget.Inventor.addin"}));

    // Assembly relative to the .addin's folder, or a full path.
    EXPECT_EQ(host(folder_, "Gadget.dll"), 0u);
    const std::string elsewhere = test::scratchFolder("registry-free-addin");
    EXPECT_EQ(host(elsewhere, dll_), 0u);
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClassKey));

    // Made once; asked again, the DLL already declares it.
    const std::string made = test::readFile(dll_);
    EXPECT_EQ(make(request(dll_)).end, RegistryFreeEnd::AlreadyDeclared);
    EXPECT_TRUE(test::readFile(dll_) == made);
}

// The updater writes the whole resource section anew: every resource but
// the manifest comes through it byte for byte, none lost and none added.
TEST_F(RegistryFreeTest, EveryOtherResourceIsKeptByteForByte) {
    const Resources before = resourcesOf(dll_);
    // The fixture holds one of each kind, by number and by name, in two languages.
    std::set<std::string> types;
    for (const auto& resource : before)
        types.insert(resource.first.substr(0, resource.first.find('/')));
    EXPECT_EQ(types, (std::set<std::string>{"#3", "#5", "#6", "#10", "#14", "#16", "GADGETTEXT"}));
    EXPECT_EQ(before.count("#6/#1/1031"), 1u);
    EXPECT_EQ(before.count("#10/GADGETDATA/1033"), 1u);

    const RegistryFreeOutcome outcome = make(request(dll_));
    ASSERT_EQ(outcome.end, RegistryFreeEnd::Made) << registryFreeMessage(dll_, kClsid, outcome);
    ASSERT_EQ(embeddedManifestsWithId(test::readFile(dll_), 2).size(), 1u);
    const Resources after = resourcesOf(dll_);
    std::vector<std::string> keysBefore, keysAfter;
    for (const auto& resource : before) keysBefore.push_back(resource.first);
    for (const auto& resource : after) keysAfter.push_back(resource.first);
    ASSERT_EQ(keysAfter, keysBefore);
    for (const auto& resource : before)
        EXPECT_TRUE(after.at(resource.first) == resource.second) << resource.first;
}

// A manifest already at id 2 keeps what it held; one that declares another
// class for the DLL is not touched.
TEST_F(RegistryFreeTest, AnExistingManifestIsKeptOrTheDllRefused) {
    const std::string foreign = joinPath(folder_, "ManifestForeign.dll");
    test::writeFile(foreign, test::readFile(test::binaryPath("tests/tools/ManifestForeign.dll")));
    ASSERT_EQ(make(request(foreign)).end, RegistryFreeEnd::Made);
    // Stored in the language it had (windres writes US English).
    std::vector<std::uint32_t> languages;
    const auto manifests = embeddedManifestsWithId(test::readFile(foreign), 2, &languages);
    ASSERT_EQ(manifests.size(), 1u);
    EXPECT_EQ(languages, std::vector<std::uint32_t>{0x409});
    const auto elements = readXmlElements(manifests[0]);
    ASSERT_TRUE(elements);
    std::vector<std::string> files, identities;
    for (const XmlElement& element : *elements) {
        if (element.localName == "file") files.push_back(element.attribute("name"));
        if (element.localName == "assemblyIdentity")
            identities.push_back(element.attribute("name"));
    }
    EXPECT_EQ(files, (std::vector<std::string>{"SomeOtherServer.dll", "ManifestForeign.dll"}));
    EXPECT_EQ(identities, (std::vector<std::string>{"VantrelTest.Foreign"}));
    const auto declared = manifestClass(manifests[0], "ManifestForeign.dll");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->clsid, kClsid);

    const std::string own = joinPath(folder_, "ManifestAddin.dll");
    test::writeFile(own, test::readFile(test::binaryPath("tests/tools/ManifestAddin.dll")));
    const std::string before = test::readFile(own);
    const RegistryFreeOutcome outcome = make(request(own));
    EXPECT_EQ(outcome.end, RegistryFreeEnd::OtherClass);
    EXPECT_EQ(outcome.otherClsid, "{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}");
    EXPECT_TRUE(test::readFile(own) == before);

    // A manifest far larger than any real one (a comment of half a megabyte,
    // which the system's parser under Wine has not survived) is never parsed.
    const std::string large = joinPath(folder_, "ManifestLarge.dll");
    test::writeFile(large, test::readFile(test::binaryPath("tests/tools/ManifestForeign.dll")));
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><assembly "
        "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><!--" +
        std::string(512 * 1024, ' ') +
        "--><assemblyIdentity type=\"win32\" name=\"Large\" version=\"1.0.0.0\"/></assembly>";
    HANDLE update = BeginUpdateResourceA(large.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(2), 0x409,
                                const_cast<char*>(document.data()),
                                static_cast<DWORD>(document.size())));
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
    const std::string largeBefore = test::readFile(large);
    EXPECT_EQ(make(request(large)).end, RegistryFreeEnd::ManifestTooLarge);
    EXPECT_TRUE(test::readFile(large) == largeBefore);
}

// A DLL held open without sharing (as a running program may hold it), or
// marked read-only: the system's reason, and not a byte changed.
TEST_F(RegistryFreeTest, ADllThatCannotBeWrittenIsLeftAsItWas) {
    const std::string before = test::readFile(dll_);
    {
        HANDLE held = CreateFileA(dll_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const RegistryFreeOutcome outcome = make(request(dll_));
        CloseHandle(held);
        EXPECT_EQ(outcome.end, RegistryFreeEnd::CannotRead);
        EXPECT_EQ(registryFreeMessage(dll_, kClsid, outcome),
                  dll_ + " was not changed: it cannot be opened for writing: " +
                      systemErrorText(ERROR_SHARING_VIOLATION));
    }
    ASSERT_TRUE(SetFileAttributesA(dll_.c_str(), FILE_ATTRIBUTE_READONLY));
    const RegistryFreeOutcome readOnly = make(request(dll_));
    SetFileAttributesA(dll_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(registryFreeMessage(dll_, kClsid, readOnly),
              dll_ + " was not changed: it cannot be opened for writing: it is marked read-only.");
    EXPECT_TRUE(test::readFile(dll_) == before);
    EXPECT_EQ(test::filesIn(folder_), (std::set<std::string>{"Gadget.dll"}));
}

// A signed DLL: refused without a sign command, signed again with one, and
// osslsigncode verifies what replaced it.
TEST_F(RegistryFreeTest, ASignedDllIsSignedAgainOrRefused) {
    const std::string certFolder = test::scratchFolder("registry-free-cert");
    const std::string cert = joinPath(certFolder, "cert.pem"),
                      key = joinPath(certFolder, "key.pem");
    ASSERT_TRUE(test::makeTestCertificate(cert, key));
    const std::string sign = "\"" + test::binaryPath("tests/tools/signer.exe") + "\" \"" + cert +
                             "\" \"" + key + "\" \"%1\"";
    const auto verify = [&] {
        return test::runShell("osslsigncode verify -CAfile " +
                              test::shellQuote(test::unixPath(cert)) + " " +
                              test::shellQuote(test::unixPath(dll_)) + " >/dev/null 2>&1");
    };
    ASSERT_EQ(test::runToTheEnd(std::string(sign).replace(sign.find("%1"), 2, dll_)), 0u);
    ASSERT_EQ(verify(), 0);
    const std::string signedDll = test::readFile(dll_);
    ASSERT_TRUE(hasSecurityDirectory(signedDll));

    const RegistryFreeOutcome refused = make(request(dll_));
    EXPECT_EQ(refused.end, RegistryFreeEnd::Signed);
    EXPECT_TRUE(test::readFile(dll_) == signedDll);

    RegistryFreeRequest withSign = request(dll_);
    withSign.signCommand = sign;
    const RegistryFreeOutcome made = make(withSign);
    ASSERT_EQ(made.end, RegistryFreeEnd::Made) << registryFreeMessage(dll_, kClsid, made);
    EXPECT_EQ(verify(), 0);
    EXPECT_EQ(readDeclaration(test::readFile(dll_), "Gadget.dll").clsid, kClsid);
    EXPECT_EQ(host(folder_, "Gadget.dll"), 0u);

    // A sign command that fails leaves the signed DLL as it was.
    test::writeFile(dll_, signedDll);
    withSign.signCommand =
        "\"" + test::binaryPath("tests/tools/signer.exe") + "\" none.pem none.pem \"%1\"";
    const RegistryFreeOutcome failed = make(withSign);
    EXPECT_EQ(failed.end, RegistryFreeEnd::SignFailed);
    EXPECT_TRUE(test::readFile(dll_) == signedDll);
    EXPECT_EQ(test::filesIn(folder_),
              (std::set<std::string>{"Gadget.dll", "Autodesk.Gadget.Inventor.addin"}));
}

// A new build written while the sign command runs (it may run for long) is
// never replaced by the older code with the manifest: a writer that keeps
// to the DLL's sharing is refused until the copy is in place; one that the
// sharing does not reach is found before the copy would replace its file,
// and then nothing is replaced.
TEST_F(RegistryFreeTest, ADllWrittenMeanwhileIsNeverReplacedByTheOlderCode) {
    const std::string certFolder = test::scratchFolder("registry-free-cert");
    const std::string cert = joinPath(certFolder, "cert.pem"),
                      key = joinPath(certFolder, "key.pem");
    const std::string note = joinPath(certFolder, "rewrite.note");
    ASSERT_TRUE(test::makeTestCertificate(cert, key));
    const std::string signer = "\"" + test::binaryPath("tests/tools/signer.exe") + "\"";
    ASSERT_EQ(test::runToTheEnd(signer + " \"" + cert + "\" \"" + key + "\" \"" + dll_ + "\""), 0u);
    const std::string signedDll = test::readFile(dll_);
    const std::string newBuild = "a new build of the add-in\n";
    const struct {
        const char* how;
        bool writtenMeanwhile;
        RegistryFreeEnd end;
    } cases[] = {
        {"win", false, RegistryFreeEnd::Made},
        {"unix", true, RegistryFreeEnd::ChangedMeanwhile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        test::writeFile(dll_, signedDll);
        DeleteFileA(note.c_str());
        RegistryFreeRequest r = request(dll_);
        r.signCommand = signer + " /REWRITE " + c.how + " \"" + note + "\" \"" + dll_ + "\" \"" +
                        cert + "\" \"" + key + "\" \"%1\"";
        const RegistryFreeOutcome outcome = make(r);
        EXPECT_EQ(outcome.end, c.end) << registryFreeMessage(dll_, kClsid, outcome);
        EXPECT_EQ(test::readFile(note), c.writtenMeanwhile ? "written" : "refused");
        if (c.writtenMeanwhile) {
            EXPECT_TRUE(test::readFile(dll_) == newBuild);
            EXPECT_EQ(registryFreeMessage(dll_, kClsid, outcome),
                      dll_ + " was not replaced: another program changed it while the class was "
                             "being embedded (its size changed), and the copy with the manifest "
                             "was made from the earlier file. Run again on the new file.");
        } else {
            EXPECT_EQ(readDeclaration(test::readFile(dll_), "Gadget.dll").clsid, kClsid);
        }
        EXPECT_EQ(test::filesIn(folder_), (std::set<std::string>{"Gadget.dll"}));
    }
}

// A file under the name of the copy that this run did not make is left
// where it is, and the DLL as it was.
TEST_F(RegistryFreeTest, ACopyThisRunDidNotMakeIsLeftAlone) {
    const std::string before = test::readFile(dll_);
    const std::string copy = dll_ + "." + std::to_string(GetCurrentProcessId()) + ".vantrel-tmp.dll";
    test::writeFile(copy, "someone else's");
    const RegistryFreeOutcome outcome = make(request(dll_));
    EXPECT_EQ(outcome.end, RegistryFreeEnd::CannotWrite);
    EXPECT_EQ(outcome.reason, systemErrorText(ERROR_FILE_EXISTS));
    EXPECT_EQ(test::readFile(copy), "someone else's");
    EXPECT_TRUE(test::readFile(dll_) == before);
    DeleteFileA(copy.c_str());
}

// The console's whole road: registered by regsvr32, made registry-free,
// unregistered, installed by the registry-free installer for each scope and
// created from the installed folder; the uninstaller leaves nothing, and the
// project file replays with the class the DLL now declares.
TEST_F(RegistryFreeTest, TheConsoleMakesItRegistryFreeForTheInstallerItBuilds) {
    test::NsisEntry nsis;
    ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
    // Started directly, its output and errors in files: no command processor between.
    const auto console = [&](const std::vector<std::string>& args) {
        test::ConsoleStart start;
        start.exe = test::binaryPath(VANTRELC_EXE);
        start.args = args;
        start.io = folder_;
        return test::runConsole(start);
    };
    const std::vector<std::string> common = {
        "--dll",         dll_,     "--install-dir", "$PROGRAMFILES\\Gadget",
        "--menu",        "Gadget", "--description", "Gadget tools",
        "--product",     "Gadget", "--register",    "--make-registry-free",
        "--save-project"};
    test::Ran ran = console(common);
    std::string out = ran.out + ran.err;
    ASSERT_EQ(ran.code, 0u) << out;
    EXPECT_NE(out.find(dll_ + " now declares the class " + kClsid), std::string::npos) << out;
    EXPECT_EQ(out.find("LoadRegisterBasedAddins"), std::string::npos) << out;
    EXPECT_EQ(readDeclaration(test::readFile(dll_), "Gadget.dll").clsid, kClsid);
    ASSERT_TRUE(test::fileExists(joinPath(folder_, "Autodesk.Gadget.Inventor.addin")));
    const std::string installer = joinPath(folder_, "InstGadget.exe");
    ASSERT_TRUE(test::fileExists(installer));
    unregister();

    test::installEachScopeAndUninstall(installer, "Gadget", [&](const std::string& installed) {
        EXPECT_TRUE(test::readFile(joinPath(installed, "Gadget.dll")) == test::readFile(dll_));
        EXPECT_EQ(test::runToTheEnd("\"" + test::binaryPath("tests/tools/addinhost.exe") + "\" \"" +
                                    joinPath(installed, "Autodesk.Gadget.Inventor.addin") + "\""),
                  0u);
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClassKey));
    });

    // Replayed from the project file: the DLL's own class, nothing embedded again.
    const std::string made = test::readFile(dll_);
    ran = console({"--dll", dll_, "--write-reg"});
    out = ran.out + ran.err;
    ASSERT_EQ(ran.code, 0u) << out;
    EXPECT_NE(out.find(std::string("Class VantrelTest.RfAddin ") + kClsid + " served by " + dll_),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("now declares"), std::string::npos) << out;
    EXPECT_TRUE(test::readFile(dll_) == made);
    EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClassKey));
}

}  // namespace
}  // namespace vantrel
