// Create Installer: write the script, then open it for editing or compile
// it with NSIS, check the installer and offer to run it. A failed compile
// shows makensis's log, kept beside the script as <installer name>.log.
#pragma once

#include "external/Launcher.h"
#include "external/LogViewer.h"
#include "generators/modWriteNSIscript.h"
#include "project/AddinProject.h"
#include "project/FileSystem.h"
#include "project/Prompt.h"
#include "registry/RegistryAPI.h"

namespace vantrel {

struct InstallerBuildContext {
    modWriteNSIscript& scriptWriter;
    FileSystem& files;
    Registry& registry;
    Launcher& launcher;
    Shell& shell;
    Prompt& prompt;
    LogViewer& logViewer;
};

void buildInstaller(const AddinProject& project, InstallerBuildContext& context);

}  // namespace vantrel
