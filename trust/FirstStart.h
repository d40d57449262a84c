// Will Inventor ask before it first loads an add-in? From 2017 on it loads a
// DLL without its add-in security question only when the DLL's Authenticode
// signature verifies and the signer is in this user's or the machine's
// Trusted Publishers; otherwise each user answers the question once, in the
// Add-In Manager. Administrators' load rules may decide either way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "loadcheck/AddinFile.h"
#include "loadcheck/LoadCheck.h"
#include "loadcheck/Releases.h"
#include "seams/FileSystem.h"
#include "seams/Signatures.h"

namespace vantrel {

enum class FirstStart {
    LoadsWithoutAsking,
    AsksUnsigned,             // no signature at all
    AsksPublisherNotTrusted,  // the signature verifies, its signer is in neither store
    AsksSignatureBroken,      // a signature that does not verify
};

struct FirstStartFacts {
    FileSignature signature;
    bool trustedByUser = false;
    bool trustedByMachine = false;
};

// The first release that asks.
inline constexpr int kFirstReleaseThatAsks = 2017;

FirstStart firstStart(const FirstStartFacts& facts);

// What the check reports: a code that stays the same for build servers and
// a whole sentence.
Finding firstStartFinding(const FirstStartFacts& facts, const std::string& dll);

// The system's answers for one DLL: its signature, then the two stores.
FirstStartFacts firstStartFacts(Signatures& signatures, const std::string& dll);

// An administrator's rules of an installed release; empty when it is not installed.
std::string loadRulesPath(const InventorRelease& release);

// Adds to each checked release that loads an add-in whose DLL is found whether
// Inventor asks first, and a note of an administrator's load rules where
// the release has them. notWritten: the text of an .addin checked before it
// was written, by its path.
void noteFirstStart(std::vector<CheckedAddin>& addins,
                    const std::map<std::string, std::string>& notWritten, FileSystem& files,
                    Signatures& signatures);

inline constexpr const char* kCodeLoadsWithoutAsking = "loads-without-asking";
inline constexpr const char* kCodeAsksUnsigned = "asks-unsigned";
inline constexpr const char* kCodeAsksUntrusted = "asks-publisher-not-trusted";
inline constexpr const char* kCodeAsksBroken = "asks-signature-broken";
inline constexpr const char* kCodeLoadRules = "load-rules";

inline constexpr const char* kMsgTrustedByUser =
    "Inventor loads it without asking: the DLL's signature verifies and its publisher, "
    "{signer}, is in this user's Trusted Publishers.";
inline constexpr const char* kMsgTrustedByMachine =
    "Inventor loads it without asking: the DLL's signature verifies and its publisher, "
    "{signer}, is in the machine's Trusted Publishers.";
inline constexpr const char* kMsgAsksUnsigned =
    "Inventor will ask before it first loads it: the DLL is not signed, so each user has to "
    "allow it in the Add-In Manager.";
inline constexpr const char* kMsgAsksUntrusted =
    "Inventor will ask before it first loads it: the DLL is signed by {signer}, but that "
    "publisher is in neither this user's nor the machine's Trusted Publishers.";
inline constexpr const char* kMsgAsksBroken =
    "Inventor will ask before it first loads it: the DLL's signature does not verify "
    "({reason}), so the file was changed after signing or is damaged.";
inline constexpr const char* kMsgLoadRules =
    "Administrator load rules may allow or block it: {path} is there.";
inline constexpr const char* kMsgNoReason = "the system gives no reason";

}  // namespace vantrel
