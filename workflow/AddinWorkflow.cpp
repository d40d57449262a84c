#include "workflow/AddinWorkflow.h"

#include <utility>

#include "external/RegeditMerge.h"
#include "generators/TemplateStore.h"
#include "loadcheck/BuildsCheck.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/PeResources.h"
#include "project/ToolChoice.h"

namespace vantrel {

bool BuildScriptOutcome::regFilesWritten() const { return regFiles.end() == RegFilesWritten::Both; }

bool BuildScriptOutcome::manifestsFine() const {
    if (manifest.end == ManifestWritten::Failed) return false;
    for (const ManifestOutcome& build : builds)
        if (build.end == ManifestWritten::Failed) return false;
    return true;
}

AddinWorkflow::AddinWorkflow(WorkflowTools tools)
    : tools_(std::move(tools)),
      regWriter_(tools_.files, tools_.exeFolder, tools_.codePage),
      manifestWriter_(tools_.files, tools_.exeFolder, tools_.toUtf8),
      scriptWriter_(tools_.files, tools_.exeFolder, tools_.nsiTemplate, tools_.netNsiTemplate) {}

void AddinWorkflow::pickDll(AddinProject& project, const std::string& dllPath) const {
    project.dllPath = dllPath;
    deriveNames(project);
    readDllFacts(project, tools_.files, tools_.launcher.platform().windows);
    if (project.dllPath.empty()) return;
    project.className.clear();
    project.clsid.clear();
    project.serverPath.clear();
    project.registryFree = false;
}

std::optional<BuildRefusal> AddinWorkflow::check(const AddinProject& project,
                                                 const BuildCheckRequest& request) const {
    using Values = BuildCheckRequest::Values;
    std::optional<std::string> refused;
    switch (request.values) {
    case Values::Whole:
    case Values::ClassPending:
        refused = buildCheck(
            project, request.names,
            request.values == Values::Whole ? ClassFields::Required : ClassFields::Pending,
            request.lostText);
        break;
    case Values::AsTyped:
        refused = request.lostText ? request.lostText : valueCheck(project, request.names);
        break;
    case Values::None: break;
    }
    if (!refused && request.msi) {
        // Whether it is registry-free only once the class is known.
        const bool classKnown = request.values == Values::Whole || request.values == Values::AsTyped;
        if (classKnown && !loadsUnregistered(project) && !request.madeRegistryFree)
            refused = msiNotBuiltMessage(project, kMsgMsiRegistryFreeOnly);
        else if (const auto why = msiValueRefusal(
                     project, request.names.nameOf(&AddinProject::productVersion),
                     request.names.nameOf(&AddinProject::upgradeCode)))
            refused = msiNotBuiltMessage(project, *why);
    }
    if (refused) return BuildRefusal{BuildRefusal::Kind::Values, *refused, {}};
    if (request.builds)
        if (auto message = buildsCheck(project, tools_.files))
            return BuildRefusal{BuildRefusal::Kind::Builds, *message, {}};
    if (!request.files) return std::nullopt;
    const ValueSource noSource = [](std::string AddinProject::*) { return BuildFileSource(); };
    const BuildFiles files =
        buildFiles(project, request.projectFile, request.projectFileWritten,
                   templatePaths(tools_.exeFolder), request.sourceOf ? request.sourceOf : noSource);
    const auto problem = buildFilesProblem(
        files, project.dllFolder,
        [&](std::string_view path) { return foldCase(path, tools_.caseRules); },
        [&](const std::string& path) { return tools_.files.fileIdentity(path); });
    if (problem) return BuildRefusal{BuildRefusal::Kind::Files, {}, *problem};
    return std::nullopt;
}

std::optional<RegistryFreeOutcome> AddinWorkflow::makeRegistryFree(
    AddinProject& project, const std::function<bool()>& acceptSignCommand) const {
    if (!tools_.makeRegistryFree) return std::nullopt;
    const ToolChoice tools = chooseTools(tools_.launcher.platform(), project.dllBits);
    const std::string threading = tools_.registry.queryText(
        RegRoot::ClassesRoot, "CLSID\\" + project.clsid + "\\InprocServer32", "ThreadingModel",
        tools.view);
    RegistryFreeRequest request = registryFreeRequest(project, threading);
    // The command runs only on a signed DLL, and only once accepted.
    if (acceptSignCommand && request.signCommand.find_first_not_of(" \t") != std::string::npos) {
        std::string image;
        if (tools_.files.readAll(project.dllPath, image) && hasSecurityDirectory(image) &&
            !acceptSignCommand())
            request.signCommand.clear();
    }
    const RegistryFreeOutcome made = tools_.makeRegistryFree(request);
    if (!made.changed() && made.end != RegistryFreeEnd::AlreadyDeclared) return made;
    // As a new pick of the DLL would find it: the class it declares now.
    readDllFacts(project, tools_.files, tools_.launcher.platform().windows);
    project.registryFree =
        project.declaration.found() && sameClsid(project.declaration.clsid, project.clsid);
    project.serverPath = project.dllPath;
    return made;
}

BuildScriptOutcome AddinWorkflow::buildScript(const AddinProject& project,
                                              const BuildScriptChoices& choices) {
    BuildScriptOutcome outcome;
    outcome.regFiles = regWriter_.writeRegFiles(
        project, project.regFilePath, project.unregFilePath, [&](const RegFilesOutcome& soFar) {
            if (choices.afterRegFile) choices.afterRegFile(soFar);
            // A class the DLL declares itself is loaded through its .addin
            // manifest; registry keys for it would have no server.
            if (project.registryFree) return;
            outcome.mergeOffered = true;
            if (!choices.merge || !choices.merge()) return;
            outcome.merge =
                mergeRegFile(tools_.launcher, project, project.regFilePath, choices.waitForMerge);
            if (!outcome.merge->started && choices.mergeNotStarted)
                choices.mergeNotStarted(*outcome.merge);
        });
    // Only for an add-in that Inventor loads from a manifest, unregistered;
    // each further build gets its own beside its DLL, once the first is
    // written. Also when the registration files failed: they serve other releases.
    outcome.manifest = manifestWriter_.writeAddinManifest(project);
    if (outcome.manifest.end == ManifestWritten::Written)
        outcome.builds = manifestWriter_.writeBuildManifests(project);
    return outcome;
}

InstallerBuildContext AddinWorkflow::installerContext(Shell& shell, Prompt& prompt) {
    return InstallerBuildContext{scriptWriter_,   tools_.files, tools_.registry,
                                 tools_.launcher, shell,        prompt};
}

InstallerBuildOutcome AddinWorkflow::createInstaller(const AddinProject& project,
                                                     InstallerBuildContext& context) {
    return buildInstaller(project, context);
}

MsiBuildOutcome AddinWorkflow::createMsi(const AddinProject& project,
                                         const std::string& versionName,
                                         const std::string& upgradeCodeName) const {
    return buildMsi(project, tools_.files, *tools_.msiWriter, tools_.launcher, versionName,
                    upgradeCodeName);
}

}  // namespace vantrel
