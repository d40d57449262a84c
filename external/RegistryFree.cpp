#include "external/RegistryFree.h"

#include <cstdint>

#include "common/Guid.h"
#include "dllreader/AddinDeclaration.h"
#include "dllreader/PeImage.h"
#include "dllreader/PeResources.h"

namespace vantrel {

namespace {

constexpr std::size_t kSecurityDirectory = 4;

// The file offset of a data directory's entry; 0 when the header has none.
std::size_t directoryEntry(std::string_view image, std::size_t index) {
    std::uint32_t pe = 0;
    std::uint16_t magic = 0;
    if (!readU32(image, 0x3C, pe)) return 0;
    const std::size_t optional = std::size_t(pe) + 24;
    if (!readU16(image, optional, magic)) return 0;
    const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
    const std::size_t countAt = directories - 4;
    std::uint32_t count = 0;
    if (!readU32(image, countAt, count) || count <= index) return 0;
    const std::size_t entry = directories + 8 * index;
    return entry + 8 <= image.size() ? entry : 0;
}

}  // namespace

std::string withoutSignature(std::string_view image) {
    std::string out(image);
    if (!hasSecurityDirectory(image)) return out;
    const std::size_t entry = directoryEntry(image, kSecurityDirectory);
    if (!entry) return out;
    std::uint32_t offset = 0, size = 0;
    readU32(image, entry, offset);
    readU32(image, entry + 4, size);
    for (std::size_t i = 0; i < 8; ++i) out[entry + i] = '\0';
    if (std::uint64_t(offset) + size == out.size() && offset <= out.size()) out.resize(offset);
    return out;
}

RegistryFreePlan planRegistryFree(std::string_view image, const RegistryFreeRequest& request,
                                  const AnsiToUtf8& toUtf8) {
    RegistryFreePlan plan;
    const PeImage pe(image);
    if (!pe.valid()) {
        plan.end = RegistryFreeEnd::NotAnImage;
        return plan;
    }
    plan.signedImage = hasSecurityDirectory(image);
    if (plan.signedImage && request.signCommand.find_first_not_of(" \t") == std::string::npos) {
        plan.end = RegistryFreeEnd::Signed;
        return plan;
    }
    const std::vector<std::string> existing = embeddedManifestsWithId(image, kDllManifestId);
    if (existing.empty()) {
        plan.manifest = comClassManifest(request.facts, toUtf8);
        return plan;
    }
    // One manifest per id is what Windows reads; the first language's is
    // the one the class is added to, and it replaces them all.
    const ManifestMerge merge = mergeComClass(existing.front(), request.facts, toUtf8);
    switch (merge.end) {
    case ManifestMergeEnd::Merged: plan.manifest = merge.manifest; break;
    case ManifestMergeEnd::AlreadyDeclared: plan.end = RegistryFreeEnd::AlreadyDeclared; break;
    case ManifestMergeEnd::OtherClass:
        plan.end = RegistryFreeEnd::OtherClass;
        plan.otherClsid = merge.otherClsid;
        break;
    case ManifestMergeEnd::NotReadable:
    case ManifestMergeEnd::NotAnAssembly: plan.end = RegistryFreeEnd::ManifestNotReadable; break;
    case ManifestMergeEnd::TooLarge: plan.end = RegistryFreeEnd::ManifestTooLarge; break;
    }
    return plan;
}

bool canMakeRegistryFree(const AddinProject& project) {
    return !project.dllIsDotNet && !project.registryFree && !project.declaration.found() &&
           !project.clsid.empty();
}

RegistryFreeRequest registryFreeRequest(const AddinProject& project,
                                        const std::string& threadingModel) {
    RegistryFreeRequest request;
    request.dllPath = project.dllPath;
    const SplitPath parts = splitPath(project.dllPath);
    request.facts.dllFileName = parts.file;
    request.facts.assemblyName = comAssemblyName(project.dllBaseName);
    request.facts.clsid = registryGuid(project.clsid).value_or(project.clsid);
    // The class name is the ProgID, unless the class has none.
    if (!sameClsid(project.className, project.clsid)) request.facts.progid = project.className;
    request.facts.threadingModel = threadingModel;
    request.facts.description = project.description;
    request.signCommand = project.signCommand;
    return request;
}

std::string registryFreeMessage(const std::string& dll, const std::string& clsid,
                                const RegistryFreeOutcome& outcome) {
    const std::string unchanged = dll + " was not changed: ";
    switch (outcome.end) {
    case RegistryFreeEnd::Made:
        return dll + " now declares the class " + clsid +
               " in its embedded manifest: Inventor loads it through its .addin file, with "
               "nothing registered.";
    case RegistryFreeEnd::AlreadyDeclared:
        return unchanged + "its manifest declares the class " + clsid + " already.";
    case RegistryFreeEnd::OtherClass:
        return unchanged + "its manifest declares another class for it, " + outcome.otherClsid +
               ", and the registry's class is " + clsid + ".";
    case RegistryFreeEnd::ManifestNotReadable:
        return unchanged +
               "its manifest (resource 2) is not a well-formed assembly manifest, so the class "
               "cannot be added to it.";
    case RegistryFreeEnd::ManifestTooLarge:
        return unchanged +
               "its manifest (resource 2) is larger than 64 KB, far larger than any real "
               "manifest, and is not read, so the class cannot be added to it.";
    case RegistryFreeEnd::Signed:
        return unchanged +
               "it carries an Authenticode signature, which embedding the manifest would void. "
               "Give a sign command to sign it again afterwards.";
    case RegistryFreeEnd::NotAnImage:
        return unchanged + "it is not a DLL whose resources can be written.";
    case RegistryFreeEnd::CannotRead:
        return unchanged + "it cannot be opened for writing: " + outcome.reason;
    case RegistryFreeEnd::CannotWrite:
        return unchanged + "the copy beside it cannot be written: " + outcome.reason;
    case RegistryFreeEnd::ReadBackFailed:
        return unchanged + "the copy with the manifest did not read back with the class " + clsid +
               ".";
    case RegistryFreeEnd::SignFailed:
        // Ended from outside: its exit code is only the one it was given.
        switch (outcome.signRun.outcome.problem) {
        case LaunchProblem::Stopped:
        case LaunchProblem::WindowClosed:
            return unchanged + "the sign command was stopped before it ended.";
        case LaunchProblem::TimedOut:
            return unchanged + "the sign command ran longer than the time allowed and was ended.";
        case LaunchProblem::Declined:
            return unchanged +
                   "the sign command was not started: administrator permission was declined.";
        default: break;
        }
        if (!outcome.signRun.started)
            return unchanged +
                   "the sign command could not be started: " + outcome.signRun.outcome.systemText;
        return unchanged + "the sign command failed with exit code " +
               std::to_string(outcome.signRun.exitCode) + ".";
    case RegistryFreeEnd::SignatureNotValid:
        return unchanged + "the signature the sign command made does not verify: " + outcome.reason;
    case RegistryFreeEnd::CannotReplace:
        return unchanged + "it cannot be replaced: " + outcome.reason;
    case RegistryFreeEnd::ChangedMeanwhile:
        return dll + " was not replaced: another program changed it while the class was being "
                     "embedded (" +
               outcome.reason +
               "), and the copy with the manifest was made from the earlier file. Run again on "
               "the new file.";
    }
    return unchanged;
}

}  // namespace vantrel
