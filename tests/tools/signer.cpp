// A sign command for the tests: signs the file in place with Debian's
// osslsigncode and a test certificate, as signtool would on Windows.
//   signer.exe CERT.pem KEY.pem FILE
// Exits with osslsigncode's exit code; a missing certificate fails.
#include <cstdio>
#include <string>

#include "tests/support/UnixShell.h"

int main(int argc, char** argv) {
    using vantrel::test::shellQuote;
    using vantrel::test::unixPath;
    if (argc != 4) {
        std::fprintf(stderr, "usage: signer.exe CERT.pem KEY.pem FILE\n");
        return 2;
    }
    const std::string file = unixPath(argv[3]);
    const std::string signedFile = file + ".signed";
    const int code = vantrel::test::runShell(
        "osslsigncode sign -certs " + shellQuote(unixPath(argv[1])) + " -key " +
        shellQuote(unixPath(argv[2])) + " -n Vantrel -in " + shellQuote(file) + " -out " +
        shellQuote(signedFile) + " >/dev/null 2>&1 && mv -f " + shellQuote(signedFile) + " " +
        shellQuote(file));
    if (code != 0) std::fprintf(stderr, "signer.exe: osslsigncode failed (%d) for %s\n", code, argv[3]);
    return code;
}
