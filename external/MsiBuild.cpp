#include "external/MsiBuild.h"

#include <algorithm>
#include <cctype>

#include "common/Guid.h"
#include "common/Text.h"
#include "external/SignCommand.h"
#include "generators/NameGuid.h"
#include "project/AddinBuilds.h"
#include "dllreader/AddinDeclaration.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

const char* stepWords(MsiStep step) {
    switch (step) {
    case MsiStep::Cabinet: return "packing the files into a cabinet (cabinet.dll) failed";
    case MsiStep::Database: return "creating the installer database (msi.dll) failed";
    case MsiStep::Tables: return "writing the table ";
    case MsiStep::Summary: return "writing the summary information failed";
    case MsiStep::Stream: return "storing the cabinet in the database failed";
    case MsiStep::Commit: return "writing the database to its file failed";
    case MsiStep::ReadBack: return "the package does not read back as written";
    case MsiStep::Sign: return "the sign command failed";
    case MsiStep::Signature: return "the sign command did not leave a signed package";
    case MsiStep::Replace: return "moving the package into place failed";
    }
    return "";
}

std::string stepSentence(const MsiWriteResult& result) {
    std::string words = stepWords(result.step);
    if (result.step == MsiStep::Tables)
        words += result.detail + " failed";
    else if (!result.detail.empty())
        words += " (" + result.detail + ")";
    if (!result.reason.empty()) words += ": " + result.reason;
    return words;
}

}  // namespace

std::string msiUpgradeCode(const AddinProject& p) {
    if (!p.upgradeCode.empty()) {
        const auto code = registryGuid(p.upgradeCode);
        return code ? *code : std::string();
    }
    const auto clsid = registryGuid(p.clsid);
    if (!clsid) return std::string();
    return nameGuid(*clsid, "UpgradeCode").value_or(std::string());
}

std::vector<MsiFile> msiFiles(const AddinProject& p) {
    std::vector<MsiFile> files;
    // Several builds: each in the folder of its releases with its own .addin,
    // as the registry-free NSIS installer lays them out.
    const BuildTable table = addinBuilds(p);
    const bool severalBuilds = table.ok() && table.builds.size() > 1;
    if (severalBuilds)
        for (const AddinBuild& build : table.builds) {
            const AddinProject record = buildRecord(p, build);
            files.push_back({build.dllPath, build.folder, splitPath(build.dllPath).file, 0});
            files.push_back(
                {addinManifestPath(record), build.folder, addinManifestName(record), 0});
        }
    for (const std::string* path : {&p.dllPath, &p.readmePath, &p.licensePath}) {
        if (path->empty() || (severalBuilds && path == &p.dllPath)) continue;
        files.push_back({*path, std::string(), splitPath(*path).file, 0});
        // The manifest goes beside the DLL.
        if (path == &p.dllPath)
            files.push_back({addinManifestPath(p), std::string(), addinManifestName(p), 0});
    }
    return files;
}

std::optional<std::string> msiRefusal(const AddinProject& p, const std::string& versionName,
                                      const std::string& upgradeCodeName) {
    if (!loadsUnregistered(p)) return std::string(kMsgMsiRegistryFreeOnly);
    return msiValueRefusal(p, versionName, upgradeCodeName);
}

std::string msiNotBuiltMessage(const AddinProject& project, const std::string& why) {
    return fill(kMsgMsiNotBuilt, {{"path", msiPackagePath(project)}, {"why", why}});
}

std::optional<std::string> msiValueRefusal(const AddinProject& p, const std::string& versionName,
                                           const std::string& upgradeCodeName) {
    if (const auto problem = msiVersionProblem(p.productVersion))
        return fill(kMsgMsiValueRefused,
                    {{"name", versionName}, {"value", p.productVersion}, {"problem", *problem}});
    if (const auto problem = msiUpgradeProblem(p.msiVersion, p.productVersion))
        return fill(kMsgMsiValueRefused,
                    {{"name", versionName}, {"value", p.productVersion}, {"problem", *problem}});
    if (!p.upgradeCode.empty() && !registryGuid(p.upgradeCode))
        return fill(kMsgMsiUpgradeCodeNotGuid,
                    {{"name", upgradeCodeName}, {"value", p.upgradeCode}});
    if (isNullGuid(p.upgradeCode))
        return fill(kMsgMsiUpgradeCodeNull, {{"name", upgradeCodeName}, {"value", p.upgradeCode}});
    const std::vector<MsiFile> files = msiFiles(p);
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (upperAscii(files[i].subfolder + "\\" + files[i].name) ==
                upperAscii(files[j].subfolder + "\\" + files[j].name))
                return fill(kMsgMsiSameName,
                            {{"first", files[j].source}, {"second", files[i].source}});
    return std::nullopt;
}

MsiBuildOutcome buildMsi(const AddinProject& project, FileSystem& files, MsiWriter& writer,
                         Launcher& launcher, const std::string& versionName,
                         const std::string& upgradeCodeName) {
    MsiBuildOutcome outcome;
    outcome.path = msiPackagePath(project);
    const auto refuse = [&](MsiBuildEnd end, const std::string& why) {
        outcome.end = end;
        outcome.message = msiNotBuiltMessage(project, why);
        return outcome;
    };
    if (const auto refusal = msiRefusal(project, versionName, upgradeCodeName))
        return refuse(MsiBuildEnd::Refused, *refusal);
    outcome.upgradeCode = msiUpgradeCode(project);

    MsiPackageInput input;
    input.productName = project.productName;
    input.productVersion = project.productVersion;
    // Programs and Features names a publisher; without one, the product's.
    input.manufacturer = project.publisher.empty() ? project.productName : project.publisher;
    input.description = project.description;
    input.upgradeCode = outcome.upgradeCode;
    input.packageCode = writer.newGuid();
    input.addinFolder = project.dllBaseName;
    input.codePage = writer.codePage();
    input.files = msiFiles(project);
    for (MsiFile& file : input.files)
        if (!files.fileLength(file.source, file.size))
            return refuse(MsiBuildEnd::FileMissing,
                          fill(kMsgMsiCannotRead, {{"file", file.source}}));
    const std::optional<MsiPackage> package = msiPackage(input);
    if (!package)
        return refuse(MsiBuildEnd::Refused,
                      fill(kMsgMsiNoUpgradeCode, {{"name", upgradeCodeName}}));

    // Beside the target, so that the move is one step; ".msi" last, as
    // signing tools tell a package by its name.
    const std::string code = package->summary.packageCode;
    const std::string temporary =
        project.dllFolder + project.dllBaseName + "." + code.substr(1, 8) + ".vantrel-tmp.msi";
    const auto fail = [&](const MsiWriteResult& result) {
        writer.remove(temporary);
        return refuse(MsiBuildEnd::Failed, stepSentence(result));
    };
    const MsiWriteResult written = writer.write(*package, temporary);
    if (!written.ok) return fail(written);

    const bool signs = project.signCommand.find_first_not_of(" \t") != std::string::npos;
    if (signs) {
        outcome.signRun = runAndWait(
            launcher,
            signCommandLine(launcher.folder(ToolFolder::System), project.signCommand, temporary),
            0 /* hidden */, Elevation::AsManifested);
        if (outcome.signRun.failed()) {
            writer.remove(temporary);
            const ProgramRun& run = outcome.signRun;
            // Ended by the user or at the time limit: its exit code is only the one it was given.
            std::string why;
            if (run.outcome.problem == LaunchProblem::Stopped ||
                run.outcome.problem == LaunchProblem::WindowClosed)
                why = kMsgMsiSignStopped;
            else if (run.outcome.problem == LaunchProblem::TimedOut)
                why = kMsgMsiSignTimedOut;
            else if (run.started)
                why = "the sign command failed with exit code " + std::to_string(run.exitCode) + ".";
            else
                why = "the sign command could not be started" +
                      (run.outcome.systemText.empty() ? std::string(".")
                                                      : ": " + run.outcome.systemText);
            return refuse(MsiBuildEnd::SignFailed, why);
        }
        const std::string problem = writer.signatureProblem(temporary);
        if (!problem.empty()) return fail({false, MsiStep::Signature, std::string(), problem});
    }
    std::string reason;
    if (!writer.replace(temporary, outcome.path, reason))
        return fail({false, MsiStep::Replace, std::string(), reason});
    outcome.end = MsiBuildEnd::Built;
    outcome.message = fill(kMsgMsiBuilt, {{"path", outcome.path}});
    return outcome;
}

}  // namespace vantrel
