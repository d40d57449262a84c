// A code-signing chain of the tests' own, made by openssl: a root that may
// sign certificates and a leaf for code signing issued by it, and a DLL
// signed with the leaf by osslsigncode. Windows tests only (Wine).
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cctype>
#include <string>

#include "tests/support/TestPaths.h"
#include "tests/support/UnixShell.h"

namespace vantrel::test {

struct TestChain {
    std::string folder;
    std::string leafPem, leafKey, leafDer, rootPem, chainPem;
    std::string thumbprint;  // the leaf's SHA-1, upper-case hex, as openssl computes it
    bool made = false;
};

inline constexpr const char* kTestSigner = "Gadget Works Test Publisher";

// The chain in the folder; made is false when a step failed.
inline TestChain makeTestChain(const std::string& folder) {
    TestChain chain;
    chain.folder = folder;
    chain.leafPem = folder + "\\leaf.pem";
    chain.leafKey = folder + "\\leaf.key";
    chain.leafDer = folder + "\\leaf.der";
    chain.rootPem = folder + "\\root.pem";
    chain.chainPem = folder + "\\chain.pem";
    const std::string dir = shellQuote(unixPath(folder));
    const int code = runShell(
        "{ cd " + dir +
        " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Vantrel Test Root'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
        " -keyout root.key -out root.pem"
        " && openssl req -newkey rsa:2048 -nodes -subj '/CN=" +
        std::string(kTestSigner) +
        "' -keyout leaf.key -out leaf.csr"
        " && printf 'basicConstraints=CA:FALSE\\nkeyUsage=critical,digitalSignature\\n"
        "extendedKeyUsage=codeSigning\\n' > leaf.ext"
        " && openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2"
        " -extfile leaf.ext -out leaf.pem"
        " && openssl x509 -in leaf.pem -outform der -out leaf.der"
        " && openssl x509 -in leaf.pem -noout -fingerprint -sha1 > leaf.sha1"
        " && cat leaf.pem root.pem > chain.pem; } >/dev/null 2>&1");
    if (code != 0) return chain;
    const std::string line = readFile(folder + "\\leaf.sha1");
    const auto equals = line.find('=');
    if (equals == std::string::npos) return chain;
    for (char c : line.substr(equals + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            chain.thumbprint += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    chain.made = chain.thumbprint.size() == 40;
    return chain;
}

// Signs `in` into `out` with the chain's leaf (the root beside it in the signature).
inline bool signWithChain(const TestChain& chain, const std::string& in, const std::string& out) {
    return runShell("osslsigncode sign -certs " + shellQuote(unixPath(chain.chainPem)) +
                    " -key " + shellQuote(unixPath(chain.leafKey)) + " -n 'Gadget' -in " +
                    shellQuote(unixPath(in)) + " -out " + shellQuote(unixPath(out)) +
                    " >/dev/null 2>&1") == 0;
}

// osslsigncode's verdict on a signed file against the chain's root.
inline bool verifiesWithChain(const TestChain& chain, const std::string& file) {
    return runShell("osslsigncode verify -CAfile " + shellQuote(unixPath(chain.rootPem)) + " " +
                    shellQuote(unixPath(file)) + " >/dev/null 2>&1") == 0;
}

}  // namespace vantrel::test
