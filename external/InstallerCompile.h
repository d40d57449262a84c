// The compile step of Create Installer: makensis run on the script beside
// the DLL, waited for, and the installer checked. It asks and tells
// nothing: it says what happened, and the caller tells the user.
#pragma once

#include <string>

#include "external/CompilerLog.h"
#include "project/AddinProject.h"
#include "seams/FileSystem.h"
#include "seams/Launcher.h"
#include "seams/Registry.h"

namespace vantrel {

struct CompileOutcome {
    enum class End {
        Built,               // the installer lies beside the script
        FolderFailed,        // makensis could not start in the DLL's folder (lastRun says why)
        NoCompiler,          // NSIS is not recorded in the registry
        CompilerEntryBad,    // NSIS's registry entry holds no folder
        CompilerNotRun,      // makensis, or the version check, was not started,
                             // declined, or the window closed (lastRun says which)
        CompileFailed,       // makensis failed or left no installer
        CompilerCannotSign,  // makensis is older than 3.08, or did not say its version
        NotSigned,           // the sign command left no whole signed program: removed
    };
    End end = End::Built;
    // The last program run: the version check's command processor or makensis
    // (program empty: none).
    ProgramRun lastRun;
    // CompilerCannotSign: the line in which makensis named its version; empty
    // when it named none.
    std::string versionLine;
    // CompileFailed: makensis's log, whether one could be read, and its first error.
    std::string log;
    bool logRead = false;
    CompilerError error;
    // NotSigned: what is wrong with the file (signedImageProblem).
    std::string signatureProblem;
};

// Written at the end of makensis's log when Vantrel ended the build.
inline constexpr const char* kLogEndedBefore =
    "Vantrel: {program} and all it had started were ended before the build was done; no "
    "installer was kept.";

// Compiles installerScriptPath(project) into installerPath(project) with the
// makensis that the registry names, signing with the project's sign command
// (which the caller has checked). makensis's log goes to compilerLogPath.
// A build that was stopped, timed out or cut short by a closed window keeps
// no installer, and its log says so; a signed build is a whole signed
// program or is not kept either.
CompileOutcome compileInstaller(const AddinProject& project, FileSystem& files, Registry& registry,
                                Launcher& launcher);

}  // namespace vantrel
