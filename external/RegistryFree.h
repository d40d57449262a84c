// Making a registered native add-in registry-free: the registry's class goes
// into a manifest embedded in the DLL (resource 2), so that Inventor creates
// it from the DLL through the .addin file with nothing registered. The DLL is
// replaced only by a copy that reads back with the class; on any refusal or
// failure it stays as it was, byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "generators/ComManifest.h"
#include "project/AddinProject.h"
#include "seams/Launcher.h"

namespace vantrel {

struct RegistryFreeRequest {
    std::string dllPath;
    ComClassFacts facts;      // facts.version empty: the DLL's file version
    std::string signCommand;  // %1 for the file; needed for a signed DLL
};

enum class RegistryFreeEnd {
    Made,                 // the DLL declares the class now
    AlreadyDeclared,      // its manifest declared the class already: nothing changed
    OtherClass,           // its manifest declares another class for it (otherClsid)
    ManifestNotReadable,  // its manifest at id 2 is not one the class can be added to
    ManifestTooLarge,     // its manifest at id 2 is larger than any real one: not read
    Signed,               // signed, and no sign command to sign it again
    NotAnImage,           // not a PE image with room for resources
    CannotRead,           // reason: in use, read-only, no rights, ...
    CannotWrite,          // the copy beside it could not be made or written (reason)
    ReadBackFailed,       // the copy did not declare the class
    SignFailed,           // the sign command failed (signRun)
    SignatureNotValid,    // what it signed does not verify (reason)
    CannotReplace,        // the copy could not replace the DLL (reason)
    ChangedMeanwhile,     // another program changed the DLL meanwhile (reason: what differs)
};

struct RegistryFreeOutcome {
    RegistryFreeEnd end = RegistryFreeEnd::Made;
    std::string reason;      // the system's words, where it has them
    std::string otherClsid;  // OtherClass
    ProgramRun signRun;      // SignFailed
    bool changed() const { return end == RegistryFreeEnd::Made; }
};

// The manifest to embed, worked out from the DLL's bytes; `end` other than
// Made refuses before anything is written.
struct RegistryFreePlan {
    RegistryFreeEnd end = RegistryFreeEnd::Made;
    std::string manifest;      // Made: the bytes for resource 2
    std::string otherClsid;    // OtherClass
    bool signedImage = false;  // it must be signed again after embedding
};

RegistryFreePlan planRegistryFree(std::string_view image, const RegistryFreeRequest& request,
                                  const AnsiToUtf8& toUtf8);

// The image without its Authenticode signature: the certificate table's
// directory entry cleared and the table cut off when it ends the file, as a
// signing tool expects of a file it signs anew. Unchanged when unsigned.
std::string withoutSignature(std::string_view image);

// Windows builds only: the embedding itself. A signed DLL is signed again
// by the request's sign command (%1: the copy, before it replaces the DLL).
RegistryFreeOutcome makeRegistryFree(const RegistryFreeRequest& request, Launcher& launcher,
                                     const AnsiToUtf8& toUtf8);

// When the user may choose to make the DLL registry-free: a native DLL
// whose class came from the registry and that declares no class itself.
bool canMakeRegistryFree(const AddinProject& project);

// The request for the project's DLL and class; threadingModel is the
// registry's value for the class (empty when there is none).
RegistryFreeRequest registryFreeRequest(const AddinProject& project,
                                        const std::string& threadingModel);

// The whole sentence the user is told, naming the DLL.
std::string registryFreeMessage(const std::string& dllPath, const std::string& clsid,
                                const RegistryFreeOutcome& outcome);

// What differs in a DLL that changed while the class was embedded in its copy.
inline constexpr const char* kChangedReplaced = "another file has taken its place";
inline constexpr const char* kChangedSize = "its size changed";
inline constexpr const char* kChangedTime = "its time of last change changed";
inline constexpr const char* kChangedContent = "its content changed";
inline constexpr const char* kChangedGone = "it is no longer there";

// The reason for a DLL marked read-only.
inline constexpr const char* kMsgReadOnly = "it is marked read-only.";

// Said on the registry road of a native add-in: which Inventor releases list
// it without help, and what the later ones need.
inline constexpr const char* kMsgRegistryRoadReleases =
    "Inventor 2021 and earlier list this registered add-in by themselves. Inventor 2022 and later "
    "list it only where the user has set LoadRegisterBasedAddins (DWORD 1) under "
    "HKEY_CURRENT_USER\\Software\\Autodesk\\Inventor\\RegistryVersion<NN>.0\\System\\Preferences, "
    "and later releases are reported to load registry-free add-ins only: "
    "--make-registry-free makes this one registry-free.";

}  // namespace vantrel
