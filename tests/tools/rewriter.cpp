// Test program: writes each target file again and again through the real
// file system, as many runs of the program writing the same files at once
// would. Usage: rewriter COUNT FILL SIZE TARGET...; every write is SIZE
// bytes of the character FILL. Exits 1 when any write fails.
#include <cstdlib>
#include <string>

#include "project/FileSystem.h"

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const long count = std::strtol(argv[1], nullptr, 10);
    const std::string data(std::strtoul(argv[3], nullptr, 10), argv[2][0]);
    vantrel::StdFileSystem files;
    int code = 0;
    for (long i = 0; i < count; ++i)
        for (int t = 4; t < argc; ++t)
            if (!files.writeWhole(argv[t], data).ok()) code = 1;
    return code;
}
