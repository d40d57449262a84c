// A sign command for the tests: signs the file in place with Debian's
// osslsigncode and a test certificate, as signtool would on Windows.
//   signer.exe [/NOTE NOTEFILE] CERT.pem KEY.pem FILE
// Exits with osslsigncode's exit code; a missing certificate fails. With
// /NOTE it first writes NOTEFILE, so a test sees the path as it arrived.
// Two sign commands that go wrong without failing:
//   signer.exe /SLEEPWRITE SECONDS FILE TARGET  waits, then writes FILE
//   signer.exe /LEAVE COUNT TARGET              cuts TARGET to COUNT bytes
// And one that writes another file meanwhile, as a new build would, then
// signs; NOTEFILE says "written" or "refused":
//   signer.exe /REWRITE win|unix NOTEFILE FILE CERT.pem KEY.pem TARGET
// "win" writes through Windows, which keeps to the file's sharing; "unix"
// writes from /bin/sh, which Wine's sharing does not reach.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/UnixShell.h"

namespace {

bool writeFile(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using vantrel::test::shellQuote;
    using vantrel::test::unixPath;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "/SLEEPWRITE" && argc == 5) {
        Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) * 1000);
        return writeFile(argv[3], "written after the wait\n") ? 0 : 1;
    }
    if (mode == "/LEAVE" && argc == 4) {
        std::FILE* f = std::fopen(argv[3], "rb");
        if (!f) return 1;
        std::string bytes(std::strtoul(argv[2], nullptr, 10), '\0');
        bytes.resize(std::fread(&bytes[0], 1, bytes.size(), f));
        std::fclose(f);
        return writeFile(argv[3], bytes) ? 0 : 1;
    }
    if (mode == "/REWRITE" && argc == 8) {
        const std::string build = "a new build of the add-in\n";
        const bool written =
            std::string(argv[2]) == "unix"
                ? vantrel::test::runShell("printf '%s' " + shellQuote(build) + " > " +
                                          shellQuote(unixPath(argv[4]))) == 0
                : writeFile(argv[4], build);
        if (!writeFile(argv[3], written ? "written" : "refused")) return 3;
        argv += 4;
        argc -= 4;
    }
    if (mode == "/NOTE" && argc > 2) {
        if (!writeFile(argv[2], argv[argc - 1])) {
            std::fprintf(stderr, "signer.exe: cannot write %s\n", argv[2]);
            return 3;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: signer.exe [/NOTE NOTEFILE] CERT.pem KEY.pem FILE\n");
        return 2;
    }
    const std::string file = unixPath(argv[3]);
    const std::string signedFile = file + ".signed";
    const int code = vantrel::test::runShell(
        "osslsigncode sign -certs " + shellQuote(unixPath(argv[1])) + " -key " +
        shellQuote(unixPath(argv[2])) + " -n Vantrel -in " + shellQuote(file) + " -out " +
        shellQuote(signedFile) + " >/dev/null 2>&1 && mv -f " + shellQuote(signedFile) + " " +
        shellQuote(file));
    if (code != 0)
        std::fprintf(stderr, "signer.exe: osslsigncode failed (%d) for %s\n", code, argv[3]);
    return code;
}
