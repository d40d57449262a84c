// The installer's part of trusting the publisher under Wine: the NSIS
// macros of resources/TrustedPublisher.nsh compiled by makensis into a small
// silent program that installs or removes one installation, and the stores
// read back through crypt32. Two installations of one publisher keep it
// trusted until the last is removed; a certificate trusted before stays.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "tests/support/TestCertificates.h"
#include "tests/support/TestPaths.h"
#include "trust/Signatures_win.h"

namespace vantrel {
namespace {

const char kReferences[] = "Software\\Vantrel\\TrustedPublishers";

DWORD location(StoreScope scope) {
    return scope == StoreScope::ThisUser ? CERT_SYSTEM_STORE_CURRENT_USER
                                         : CERT_SYSTEM_STORE_LOCAL_MACHINE;
}

HKEY root(StoreScope scope) {
    return scope == StoreScope::ThisUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool trustByHand(StoreScope scope, const std::string& der) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0, location(scope),
                                     "TrustedPublisher");
    if (!store) return false;
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
        static_cast<DWORD>(der.size()), CERT_STORE_ADD_NEW, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}

void distrust(StoreScope scope, const std::string& der) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0, location(scope),
                                     "TrustedPublisher");
    if (!store) return;
    PCCERT_CONTEXT leaf = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
    while (leaf) {
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, leaf, nullptr);
        if (!found) break;
        CertDeleteCertificateFromStore(found);
    }
    if (leaf) CertFreeCertificateContext(leaf);
    CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(store, CERT_CLOSE_STORE_FORCE_FLAG);
}

DWORD runAndWait(const std::string& commandLine) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

bool referenced(StoreScope scope, const std::string& thumbprint, const char* id) {
    HKEY key;
    if (RegOpenKeyExA(root(scope), (std::string(kReferences) + "\\" + thumbprint).c_str(), 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const bool found = RegQueryValueExA(key, id, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

class TrustedPublisherNsis : public ::testing::Test {
protected:
    // CTest runs each test in a process of its own, side by side: each
    // process makes its chain in a folder of its own.
    static void SetUpTestSuite() {
        chain_ = new test::TestChain(test::makeTestChain(
            test::scratchFolder("nsis-trust-chain-" + std::to_string(GetCurrentProcessId()))));
        if (!chain_->made) return;
        // One silent program per scope: /ID=NAME installs, /ID=NAME /REMOVE removes.
        const std::string folder = chain_->folder;
        test::writeFile(folder + "\\trust.nsi",
                        "Unicode true\n"
                        "!addincludedir \"" + test::unixPath(test::sourcePath("resources")) + "\"\n"
                        "!include TrustedPublisher.nsh\n"
                        "!include FileFunc.nsh\n"
                        "OutFile \"trust-${SCOPE}.exe\"\n"
                        "RequestExecutionLevel user\n"
                        "SilentInstall silent\n"
                        "Section\n"
                        "  ${GetParameters} $R0\n"
                        "  ${GetOptions} $R0 \"/ID=\" $R1\n"
                        "  ClearErrors\n"
                        "  ${GetOptions} $R0 \"/REMOVE\" $R2\n"
                        "  ${If} ${Errors}\n"
                        "    !insertmacro VantrelTrustPublisher \"leaf.der\" \"${THUMB}\" ${SCOPE} $R1\n"
                        "  ${Else}\n"
                        "    !insertmacro VantrelUntrustPublisher \"leaf.der\" \"${THUMB}\" ${SCOPE} $R1\n"
                        "  ${EndIf}\n"
                        "SectionEnd\n");
        const std::string target = sizeof(void*) == 8 ? "amd64-unicode" : "x86-unicode";
        compiled_ = true;
        for (const char* scope : {"CurrentUser", "LocalMachine"})
            compiled_ = compiled_ &&
                        test::runShell("cd " + test::shellQuote(test::unixPath(folder)) +
                                       " && makensis -V1 '-XTarget " + target + "' -DSCOPE=" +
                                       scope + " -DTHUMB=" + chain_->thumbprint +
                                       " trust.nsi >/dev/null 2>&1") == 0;
    }
    static void TearDownTestSuite() {
        delete chain_;
        chain_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(chain_->made) << "openssl could not make the test chain";
        ASSERT_TRUE(compiled_) << "makensis could not compile the test script";
        leaf_ = test::readFile(chain_->leafDer);
        clean();
    }
    void TearDown() override { clean(); }
    void clean() {
        for (const StoreScope scope : {StoreScope::ThisUser, StoreScope::ThisMachine}) {
            distrust(scope, leaf_);
            RegDeleteTreeA(root(scope), (std::string(kReferences) + "\\" + chain_->thumbprint).c_str());
        }
    }

    DWORD install(const char* scope, const char* id) {
        return runAndWait("\"" + chain_->folder + "\\trust-" + scope + ".exe\" /ID=" + id);
    }
    DWORD remove(const char* scope, const char* id) {
        return runAndWait("\"" + chain_->folder + "\\trust-" + scope + ".exe\" /ID=" + id +
                          " /REMOVE");
    }
    bool trusted(StoreScope scope) { return system_.trustedPublisher(scope, chain_->thumbprint); }

    static test::TestChain* chain_;
    static bool compiled_;
    std::string leaf_;
    SystemSignatures system_;
};

test::TestChain* TrustedPublisherNsis::chain_ = nullptr;
bool TrustedPublisherNsis::compiled_ = false;

TEST_F(TrustedPublisherNsis, TwoInstallationsKeepThePublisherTrustedUntilTheLastIsRemoved) {
    struct Scope {
        const char* name;
        StoreScope store, other;
    };
    for (const Scope& s : {Scope{"CurrentUser", StoreScope::ThisUser, StoreScope::ThisMachine},
                           Scope{"LocalMachine", StoreScope::ThisMachine, StoreScope::ThisUser}}) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(install(s.name, "GadgetA"), 0u);
        EXPECT_TRUE(trusted(s.store));
        EXPECT_FALSE(trusted(s.other));
        ASSERT_EQ(install(s.name, "GadgetB"), 0u);
        EXPECT_TRUE(referenced(s.store, chain_->thumbprint, "GadgetA"));
        EXPECT_TRUE(referenced(s.store, chain_->thumbprint, "GadgetB"));

        ASSERT_EQ(remove(s.name, "GadgetA"), 0u);
        EXPECT_TRUE(trusted(s.store)) << "GadgetB still relies on it";
        EXPECT_FALSE(referenced(s.store, chain_->thumbprint, "GadgetA"));
        ASSERT_EQ(remove(s.name, "GadgetB"), 0u);
        EXPECT_FALSE(trusted(s.store));
        EXPECT_FALSE(referenced(s.store, chain_->thumbprint, "GadgetB"));
        // A removal again changes nothing and fails nothing.
        EXPECT_EQ(remove(s.name, "GadgetB"), 0u);
        EXPECT_FALSE(trusted(s.store));
    }
}

TEST_F(TrustedPublisherNsis, APublisherTrustedBeforeStaysTrusted) {
    ASSERT_TRUE(trustByHand(StoreScope::ThisUser, leaf_));
    ASSERT_EQ(install("CurrentUser", "GadgetC"), 0u);
    EXPECT_TRUE(referenced(StoreScope::ThisUser, chain_->thumbprint, "GadgetC"));
    ASSERT_EQ(remove("CurrentUser", "GadgetC"), 0u);
    EXPECT_TRUE(trusted(StoreScope::ThisUser));
}

}  // namespace
}  // namespace vantrel
