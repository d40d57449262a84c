// makensis's log as the compiler left it: its text, first error and the message built on it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "external/CompilerLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string log = vantrel::compilerLogText(bytes);
    const vantrel::CompilerError error = vantrel::firstCompilerError(log);
    vantrel::compilerFailureText("The installer failed to be created", error, "C:\\a\\Inst.log",
                                 true);
    vantrel::withCrLf(log);
    return 0;
}
