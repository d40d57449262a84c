#include "trust/FirstStart.h"

#include "common/Sentence.h"

namespace vantrel {

FirstStart firstStart(const FirstStartFacts& facts) {
    switch (facts.signature.state) {
    case SignatureState::Unsigned: return FirstStart::AsksUnsigned;
    case SignatureState::DoesNotVerify: return FirstStart::AsksSignatureBroken;
    case SignatureState::Verifies: break;
    }
    return facts.trustedByUser || facts.trustedByMachine ? FirstStart::LoadsWithoutAsking
                                                         : FirstStart::AsksPublisherNotTrusted;
}

Finding firstStartFinding(const FirstStartFacts& facts, const std::string& dll) {
    const std::string& signer = facts.signature.signer;
    switch (firstStart(facts)) {
    case FirstStart::LoadsWithoutAsking:
        // The machine's store speaks for every user, so it is the one named.
        return {kCodeLoadsWithoutAsking,
                fill(facts.trustedByMachine ? kMsgTrustedByMachine : kMsgTrustedByUser,
                     {{"signer", signer}}),
                dll};
    case FirstStart::AsksUnsigned: return {kCodeAsksUnsigned, kMsgAsksUnsigned, dll};
    case FirstStart::AsksPublisherNotTrusted:
        return {kCodeAsksUntrusted, fill(kMsgAsksUntrusted, {{"signer", signer}}), dll};
    case FirstStart::AsksSignatureBroken:
        return {kCodeAsksBroken,
                fill(kMsgAsksBroken, {{"reason", facts.signature.reason.empty()
                                                     ? std::string(kMsgNoReason)
                                                     : facts.signature.reason}}),
                dll};
    }
    return {};
}

FirstStartFacts firstStartFacts(Signatures& signatures, const std::string& dll) {
    FirstStartFacts facts;
    facts.signature = signatures.signatureOf(dll);
    // Only a signature that verifies has a publisher to trust.
    if (facts.signature.state == SignatureState::Verifies && !facts.signature.thumbprint.empty()) {
        facts.trustedByUser =
            signatures.trustedPublisher(StoreScope::ThisUser, facts.signature.thumbprint);
        facts.trustedByMachine =
            signatures.trustedPublisher(StoreScope::ThisMachine, facts.signature.thumbprint);
    }
    return facts;
}

std::string loadRulesPath(const InventorRelease& release) {
    if (!release.installed()) return std::string();
    return joinFolder(joinFolder(release.installLocation, "Preferences"), "AddInLoadRules.xml");
}

namespace {

bool fullPathGiven(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           path.rfind("\\\\", 0) == 0 || path.rfind("/", 0) == 0;
}

// The DLL a release would load for the .addin, as the check finds it: a bare
// name in Inventor's Bin first, then beside the .addin. Empty when none is there.
std::string dllFor(const std::string& addinPath, const std::string& assembly,
                   const InventorRelease& release, FileSystem& files) {
    if (assembly.empty()) return std::string();
    if (fullPathGiven(assembly)) return files.fileExists(assembly) ? assembly : std::string();
    if (assembly.find_first_of("\\/") == std::string::npos && release.installed()) {
        const std::string inBin = joinFolder(joinFolder(release.installLocation, "Bin"), assembly);
        if (files.fileExists(inBin)) return inBin;
    }
    const std::string beside = joinFolder(folderOf(addinPath), assembly);
    return files.fileExists(beside) ? beside : std::string();
}

}  // namespace

void noteFirstStart(std::vector<CheckedAddin>& addins,
                    const std::map<std::string, std::string>& notWritten, FileSystem& files,
                    Signatures& signatures) {
    std::map<std::string, FirstStartFacts> asked;  // by DLL path: each DLL is asked about once
    for (CheckedAddin& addin : addins) {
        if (addin.registryBased) continue;
        std::string bytes;
        const auto text = notWritten.find(addin.file);
        if (text != notWritten.end())
            bytes = text->second;
        else if (!files.readAll(addin.file, bytes))
            continue;
        const AddinRead read = readAddinFile(bytes);
        if (!read.file) continue;
        for (ReleaseVerdict& verdict : addin.releases) {
            // Inventor asks only about an add-in it would load.
            if (verdict.verdict != Verdict::Loads || verdict.release.year < kFirstReleaseThatAsks)
                continue;
            const std::string dll =
                dllFor(addin.file, read.file->assembly, verdict.release, files);
            if (dll.empty()) continue;
            auto facts = asked.find(dll);
            if (facts == asked.end())
                facts = asked.emplace(dll, firstStartFacts(signatures, dll)).first;
            verdict.notes.push_back(firstStartFinding(facts->second, dll));
            const std::string rules = loadRulesPath(verdict.release);
            if (!rules.empty() && files.fileExists(rules))
                verdict.notes.push_back(
                    {kCodeLoadRules, fill(kMsgLoadRules, {{"path", rules}}), rules});
        }
    }
}

}  // namespace vantrel
