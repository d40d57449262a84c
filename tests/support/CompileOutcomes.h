// A compile's outcome as its makensis run ended, for the narrators' tables.
#pragma once

#include "external/InstallerCompile.h"

namespace vantrel::test {

inline CompileOutcome compileEnded(CompileOutcome::End end) {
    CompileOutcome outcome;
    outcome.end = end;
    outcome.lastRun.program = "makensis.exe";
    outcome.lastRun.started = end != CompileOutcome::End::CompilerNotRun;
    return outcome;
}

}  // namespace vantrel::test
