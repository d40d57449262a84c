// Whether Inventor asks before it first loads an add-in: the verdict from a
// DLL's signature and the two Trusted Publishers stores, its sentences, and
// the notes the check adds per release.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MemoryFiles.h"
#include "trust/FirstStart.h"

namespace vantrel {
namespace {

const char kThumb[] = "0123456789ABCDEF0123456789ABCDEF01234567";

class FakeSignatures : public Signatures {
public:
    std::map<std::string, FileSignature> files;
    std::set<std::pair<StoreScope, std::string>> trusted;
    std::map<std::string, int> asked;
    int storeQueries = 0;
    FileSignature signatureOf(const std::string& path) override {
        ++asked[path];
        const auto f = files.find(path);
        return f == files.end() ? FileSignature{} : f->second;
    }
    bool trustedPublisher(StoreScope scope, const std::string& thumbprint) override {
        ++storeQueries;
        return trusted.count({scope, thumbprint}) != 0;
    }
};

FileSignature signedBy(SignatureState state, std::string reason = "") {
    return {state, std::move(reason), "Gadget Works Ltd", kThumb};
}

TEST(FirstStart, TheSignatureAndTheStoresDecideWhetherInventorAsks) {
    struct Case {
        const char* name;
        FileSignature signature;
        std::vector<StoreScope> trustedIn;
        const char* code;
        std::string words;
    };
    const std::string asksUntrusted =
        "Inventor will ask before it first loads it: the DLL is signed by Gadget Works Ltd, but "
        "that publisher is in neither this user's nor the machine's Trusted Publishers.";
    const std::vector<Case> cases = {
        {"unsigned", {}, {}, kCodeAsksUnsigned,
         "Inventor will ask before it first loads it: the DLL is not signed, so each user has to "
         "allow it in the Add-In Manager."},
        {"trusted by this user", signedBy(SignatureState::Verifies), {StoreScope::ThisUser},
         kCodeLoadsWithoutAsking,
         "Inventor loads it without asking: the DLL's signature verifies and its publisher, "
         "Gadget Works Ltd, is in this user's Trusted Publishers."},
        {"trusted by the machine", signedBy(SignatureState::Verifies), {StoreScope::ThisMachine},
         kCodeLoadsWithoutAsking,
         "Inventor loads it without asking: the DLL's signature verifies and its publisher, "
         "Gadget Works Ltd, is in the machine's Trusted Publishers."},
        {"trusted by both: the machine's store is named",
         signedBy(SignatureState::Verifies),
         {StoreScope::ThisUser, StoreScope::ThisMachine},
         kCodeLoadsWithoutAsking,
         "Inventor loads it without asking: the DLL's signature verifies and its publisher, "
         "Gadget Works Ltd, is in the machine's Trusted Publishers."},
        {"signed, publisher not trusted", signedBy(SignatureState::Verifies), {},
         kCodeAsksUntrusted, asksUntrusted},
        {"a signature that does not verify, though its signer is trusted",
         signedBy(SignatureState::DoesNotVerify, "The digital signature is not valid"),
         {StoreScope::ThisUser, StoreScope::ThisMachine},
         kCodeAsksBroken,
         "Inventor will ask before it first loads it: the DLL's signature does not verify (The "
         "digital signature is not valid), so the file was changed after signing or is damaged."},
        {"a signature that does not verify, without the system's words",
         signedBy(SignatureState::DoesNotVerify),
         {},
         kCodeAsksBroken,
         "Inventor will ask before it first loads it: the DLL's signature does not verify (the "
         "system gives no reason), so the file was changed after signing or is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSignatures signatures;
        signatures.files["C:\\A\\A.dll"] = c.signature;
        for (StoreScope scope : c.trustedIn) signatures.trusted.insert({scope, kThumb});
        const FirstStartFacts facts = firstStartFacts(signatures, "C:\\A\\A.dll");
        const Finding finding = firstStartFinding(facts, "C:\\A\\A.dll");
        EXPECT_EQ(finding.code, c.code);
        EXPECT_EQ(finding.words, c.words);
        EXPECT_EQ(finding.file, "C:\\A\\A.dll");
    }
}

// A signer's name is the certificate's, whatever it holds.
TEST(FirstStart, ASignerNameWithBracesIsToldAsItIs) {
    FirstStartFacts facts;
    facts.signature = signedBy(SignatureState::Verifies);
    facts.signature.signer = "{reason} & Co";
    EXPECT_EQ(firstStartFinding(facts, "x.dll").words,
              "Inventor will ask before it first loads it: the DLL is signed by {reason} & Co, "
              "but that publisher is in neither this user's nor the machine's Trusted "
              "Publishers.");
}

const char kAddins[] = "C:\\ProgramData\\Autodesk\\Inventor Addins\\Gadget";
const char kInventor[] = "C:\\Program Files\\Autodesk\\Inventor 2024";

std::string addinText(const std::string& assembly) {
    return "<Addin Type=\"Standard\"><ClassId>{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}</ClassId>"
           "<Assembly>" +
           assembly + "</Assembly></Addin>";
}

CheckedAddin checked(const std::string& file, std::vector<InventorRelease> releases) {
    CheckedAddin addin;
    addin.file = file;
    for (const InventorRelease& release : releases) {
        ReleaseVerdict verdict;
        verdict.release = release;
        addin.releases.push_back(verdict);
    }
    return addin;
}

std::vector<std::string> codes(const ReleaseVerdict& verdict) {
    std::vector<std::string> out;
    for (const Finding& note : verdict.notes) out.push_back(note.code);
    return out;
}

TEST(FirstStart, TheCheckNotesEachReleaseThatAsksOnceForEachDll) {
    test::MemoryFiles files;
    FakeSignatures signatures;
    const std::string addin = std::string(kAddins) + "\\Gadget.addin";
    const std::string beside = std::string(kAddins) + "\\Gadget.dll";
    const std::string inBin = std::string(kInventor) + "\\Bin\\Gadget.dll";
    files.files[addin] = addinText("Gadget.dll");
    files.files[beside] = "MZ";
    files.files[inBin] = "MZ";
    files.files[std::string(kInventor) + "\\Preferences\\AddInLoadRules.xml"] = "<Rules/>";
    signatures.files[inBin] = signedBy(SignatureState::Verifies);
    signatures.trusted.insert({StoreScope::ThisMachine, kThumb});

    const InventorRelease old{2016, 0, ""};
    const InventorRelease installed{2024, 0, kInventor};
    const InventorRelease notHere{2025, 0, ""};
    const InventorRelease alsoNotHere{2026, 0, ""};
    const InventorRelease notLoading{2027, 0, ""};
    std::vector<CheckedAddin> addins = {
        checked(addin, {old, installed, notHere, alsoNotHere, notLoading})};
    addins[0].releases[4].verdict = Verdict::WillNotLoad;
    noteFirstStart(addins, {}, files, signatures);

    const std::vector<ReleaseVerdict>& releases = addins[0].releases;
    // 2016 does not ask at all.
    EXPECT_TRUE(releases[0].notes.empty());
    // A bare name is Inventor's Bin's first, and the release's own rules are noted.
    EXPECT_EQ(codes(releases[1]),
              (std::vector<std::string>{kCodeLoadsWithoutAsking, kCodeLoadRules}));
    EXPECT_EQ(releases[1].notes[0].file, inBin);
    EXPECT_EQ(releases[1].notes[1].words,
              "Administrator load rules may allow or block it: " + std::string(kInventor) +
                  "\\Preferences\\AddInLoadRules.xml is there.");
    // Where the release is not installed, the DLL beside the .addin, asked about once.
    EXPECT_EQ(codes(releases[2]), std::vector<std::string>{kCodeAsksUnsigned});
    EXPECT_EQ(releases[2].notes[0].file, beside);
    EXPECT_EQ(codes(releases[3]), std::vector<std::string>{kCodeAsksUnsigned});
    // An add-in that will not load meets no question.
    EXPECT_TRUE(releases[4].notes.empty());
    EXPECT_EQ(signatures.asked, (std::map<std::string, int>{{beside, 1}, {inBin, 1}}));
}

TEST(FirstStart, TheCheckSaysNothingWhereNoDllIsFound) {
    test::MemoryFiles files;
    FakeSignatures signatures;
    const InventorRelease release{2024, 0, ""};
    const std::string folder = kAddins;
    files.files[folder + "\\Missing.addin"] = addinText("Missing.dll");
    files.files[folder + "\\NoAssembly.addin"] = addinText("");
    files.files[folder + "\\Broken.addin"] = "not xml at all";
    files.files[folder + "\\R.dll"] = "MZ";
    CheckedAddin registryBased = checked("CLSID\\{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}", {release});
    registryBased.registryBased = true;
    std::vector<CheckedAddin> addins = {
        checked(folder + "\\Missing.addin", {release}),
        checked(folder + "\\NoAssembly.addin", {release}),
        checked(folder + "\\Broken.addin", {release}),
        checked(folder + "\\Unreadable.addin", {release}),
        registryBased,
    };
    noteFirstStart(addins, {}, files, signatures);
    for (const CheckedAddin& addin : addins) EXPECT_TRUE(addin.releases[0].notes.empty()) << addin.file;
    EXPECT_TRUE(signatures.asked.empty());
}

// A DLL checked before its .addin is written: the text the check was given.
TEST(FirstStart, AnAddinNotWrittenYetIsReadFromItsText) {
    test::MemoryFiles files;
    FakeSignatures signatures;
    const std::string folder = kAddins;
    files.files[folder + "\\Gadget.dll"] = "MZ";
    signatures.files[folder + "\\Gadget.dll"] = signedBy(SignatureState::Verifies);
    const std::string addin = folder + "\\Autodesk.Gadget.Inventor.addin";
    std::vector<CheckedAddin> addins = {checked(addin, {{2024, 0, ""}})};
    noteFirstStart(addins, {{addin, addinText("Gadget.dll")}}, files, signatures);
    ASSERT_EQ(codes(addins[0].releases[0]), std::vector<std::string>{kCodeAsksUntrusted});
    EXPECT_EQ(signatures.storeQueries, 2);
}

}  // namespace
}  // namespace vantrel
