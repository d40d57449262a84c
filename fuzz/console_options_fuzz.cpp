// The console program's command line: arguments split at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/ConsoleOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    const vantrel::ParsedCommandLine parsed = vantrel::parseCommandLine(args);
    // A refusal always says why, in one line.
    if (!parsed.ok && (parsed.error.empty() || parsed.error.find('\n') != std::string::npos))
        __builtin_trap();
    if (parsed.ok) vantrel::buildCheck(parsed.options.project, vantrel::consoleFieldNames());
    for (std::size_t i = 0; i <= args.size(); ++i) vantrel::optionOfArgument(args, i);
    return 0;
}
