// The system's signatures and Trusted Publishers stores under Wine, with a
// chain of the tests' own: the signer read from a DLL signed by
// osslsigncode, the stores read back through crypt32 after the test puts the
// leaf there and takes it away, and vantrelc --check telling the difference.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "tests/support/ConsoleProcess.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestPaths.h"
#include "trust/FirstStart.h"
#include "trust/Signatures_win.h"

namespace vantrel {
namespace {

const char kManifestClass[] = "{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}";

DWORD location(StoreScope scope) {
    return scope == StoreScope::ThisUser ? CERT_SYSTEM_STORE_CURRENT_USER
                                         : CERT_SYSTEM_STORE_LOCAL_MACHINE;
}

// The leaf put into a scope's Trusted Publishers, as an installer would.
bool trust(StoreScope scope, const std::string& der) {
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, location(scope), "TrustedPublisher");
    if (!store) return false;
    PCCERT_CONTEXT leaf = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
    const BOOL added = leaf && CertAddCertificateContextToStore(store, leaf, CERT_STORE_ADD_NEW, nullptr);
    if (leaf) CertFreeCertificateContext(leaf);
    CertCloseStore(store, 0);
    return added != FALSE;
}

// Every copy of the leaf taken out of a scope's Trusted Publishers: through
// the registry's store, where Wine writes a removal.
void distrust(StoreScope scope, const std::string& der) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0, location(scope),
                                     "TrustedPublisher");
    if (!store) return;
    PCCERT_CONTEXT leaf = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
    while (leaf) {
        PCCERT_CONTEXT found = CertFindCertificateInStore(
            store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, leaf, nullptr);
        if (!found) break;
        CertDeleteCertificateFromStore(found);  // frees it
    }
    if (leaf) CertFreeCertificateContext(leaf);
    CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(store, CERT_CLOSE_STORE_FORCE_FLAG);
}

class SystemSignaturesTest : public ::testing::Test {
protected:
    // CTest runs each test in a process of its own, side by side: each
    // process makes its chain in a folder of its own.
    static void SetUpTestSuite() {
        chain_ = new test::TestChain(test::makeTestChain(
            test::scratchFolder("trust-chain-" + std::to_string(GetCurrentProcessId()))));
    }
    static void TearDownTestSuite() {
        delete chain_;
        chain_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(chain_->made) << "openssl could not make the test chain";
        folder_ = test::scratchFolder("trust");
        unsigned_ = folder_ + "\\ManifestAddin.dll";
        ASSERT_TRUE(
            CopyFileA(test::binaryPath("tests/tools/ManifestAddin.dll").c_str(), unsigned_.c_str(), FALSE));
        signed_ = folder_ + "\\signed\\ManifestAddin.dll";
        CreateDirectoryA((folder_ + "\\signed").c_str(), nullptr);
        ASSERT_TRUE(test::signWithChain(*chain_, unsigned_, signed_));
        leaf_ = test::readFile(chain_->leafDer);
    }
    void TearDown() override {
        distrust(StoreScope::ThisUser, leaf_);
        distrust(StoreScope::ThisMachine, leaf_);
    }

    static test::TestChain* chain_;
    std::string folder_, unsigned_, signed_, leaf_;
    SystemSignatures system_;
};

test::TestChain* SystemSignaturesTest::chain_ = nullptr;

TEST_F(SystemSignaturesTest, TheSignerIsTheLeafOfAChainThatVerifies) {
    ASSERT_TRUE(test::verifiesWithChain(*chain_, signed_));
    const FileSignature signature = system_.signatureOf(signed_);
    EXPECT_EQ(signature.state, SignatureState::Verifies) << signature.reason;
    EXPECT_EQ(signature.signer, test::kTestSigner);
    EXPECT_EQ(signature.thumbprint, chain_->thumbprint);
    // The leaf's own bytes, never the root's.
    EXPECT_TRUE(signerCertificate(signed_) == leaf_);

    EXPECT_EQ(system_.signatureOf(unsigned_).state, SignatureState::Unsigned);
    EXPECT_EQ(signerCertificate(unsigned_), "");
}

// A byte of code changed after signing: the digest no longer matches.
TEST_F(SystemSignaturesTest, ADllChangedAfterSigningDoesNotVerify) {
    std::string bytes = test::readFile(signed_);
    const std::size_t at = 0x400 + 16;  // inside the first section's data
    ASSERT_GT(bytes.size(), at);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    const std::string changed = folder_ + "\\changed.dll";
    test::writeFile(changed, bytes);
    ASSERT_FALSE(test::verifiesWithChain(*chain_, changed));
    const FileSignature signature = system_.signatureOf(changed);
    EXPECT_EQ(signature.state, SignatureState::DoesNotVerify);
    EXPECT_NE(signature.reason, "");
    EXPECT_EQ(firstStart(firstStartFacts(system_, changed)), FirstStart::AsksSignatureBroken);
}

TEST_F(SystemSignaturesTest, EachStoreTrustsThePublisherUntilItIsTakenAway) {
    for (const StoreScope scope : {StoreScope::ThisUser, StoreScope::ThisMachine}) {
        SCOPED_TRACE(scope == StoreScope::ThisUser ? "this user" : "the machine");
        const StoreScope other =
            scope == StoreScope::ThisUser ? StoreScope::ThisMachine : StoreScope::ThisUser;
        EXPECT_EQ(firstStart(firstStartFacts(system_, signed_)),
                  FirstStart::AsksPublisherNotTrusted);
        ASSERT_TRUE(trust(scope, leaf_));
        EXPECT_TRUE(system_.trustedPublisher(scope, chain_->thumbprint));
        EXPECT_FALSE(system_.trustedPublisher(other, chain_->thumbprint));
        EXPECT_EQ(firstStart(firstStartFacts(system_, signed_)), FirstStart::LoadsWithoutAsking);
        // The unsigned copy asks, whoever is trusted.
        EXPECT_EQ(firstStart(firstStartFacts(system_, unsigned_)), FirstStart::AsksUnsigned);
        distrust(scope, leaf_);
        EXPECT_FALSE(system_.trustedPublisher(scope, chain_->thumbprint));
        EXPECT_EQ(firstStart(firstStartFacts(system_, signed_)),
                  FirstStart::AsksPublisherNotTrusted);
    }
}

TEST_F(SystemSignaturesTest, TheCheckTellsWhetherInventorAsks) {
    const std::string addin = folder_ + "\\signed\\Gadget.addin";
    test::writeFile(addin, std::string("<Addin Type=\"Standard\"><ClassId>") + kManifestClass +
                               "</ClassId><ClientId>" + kManifestClass +
                               "</ClientId><DisplayName>Gadget</DisplayName>"
                               "<Assembly>ManifestAddin.dll</Assembly></Addin>");
    const auto check = [&](bool json) {
        std::vector<std::string> args = {"--check", addin, "--release", "2024"};
        if (json) args.push_back("--json");
        return test::runConsole({test::binaryPath(VANTRELC_EXE), args, folder_});
    };
    const std::string untrusted =
        "    note: Inventor will ask before it first loads it: the DLL is signed by " +
        std::string(test::kTestSigner) +
        ", but that publisher is in neither this user's nor the machine's Trusted Publishers.\n"
        "      file: " +
        signed_ + "\n";
    test::Ran ran = check(false);
    EXPECT_EQ(ran.code, 0u) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(untrusted), std::string::npos) << ran.out;

    ASSERT_TRUE(trust(StoreScope::ThisUser, leaf_));
    ran = check(false);
    EXPECT_NE(ran.out.find("    note: Inventor loads it without asking: the DLL's signature "
                           "verifies and its publisher, " +
                           std::string(test::kTestSigner) +
                           ", is in this user's Trusted Publishers.\n"),
              std::string::npos)
        << ran.out;
    ran = check(true);
    EXPECT_NE(ran.out.find("{\"code\": \"loads-without-asking\", \"words\": \"Inventor loads it "
                           "without asking"),
              std::string::npos)
        << ran.out;
}

}  // namespace
}  // namespace vantrel
