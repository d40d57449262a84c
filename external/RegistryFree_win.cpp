// The manifest written into a copy of the DLL with the system's resource
// updater; the copy replaces the DLL only once it reads back with the class
// (and, for a signed DLL, once it is signed again and the signature verifies).
#include "external/RegistryFree.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/Handles_win.h"
#include "dllreader/AddinDeclaration.h"
#include "project/FileSystem.h"
#include "dllreader/PeResources.h"
#include "project/DllVersion.h"
#include "external/SignCommand.h"
#include "external/SignatureCheck_win.h"

namespace vantrel {

namespace {

std::string lastError() { return systemErrorText(GetLastError()); }

// CreateFile says INVALID_HANDLE_VALUE, not null, when it fails.
OwnedKernelHandle fileHandle(HANDLE handle) {
    return OwnedKernelHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// "a.b.c.d" from the fixed part of the version resource; empty without one.
std::string fileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return std::string();
    std::string block(size, '\0');
    void* value = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, size, &block[0]) ||
        !VerQueryValueA(block.data(), "\\", &value, &length) || !value ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

bool readWhole(HANDLE file, std::string& bytes) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    return bytes.empty() ||
           (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr) &&
            done == bytes.size());
}

bool readFile(const std::string& path, std::string& bytes) {
    OwnedKernelHandle file =
        fileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && readWhole(file.get(), bytes);
}

bool writeNew(const std::string& path, const std::string& bytes) {
    OwnedKernelHandle file = fileHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    return file &&
           WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
           done == bytes.size();
}

// Resource 2 replaced by the manifest in every language it is stored in
// (the neutral one when the DLL has none), so that whichever language the
// loader picks holds the class; every other resource stays as the updater
// found it. Replacing rather than deleting: Wine's updater reads the
// existing resources only when it writes, and so forgets a deletion.
bool embed(const std::string& path, const std::string& image, const std::string& manifest) {
    std::vector<std::uint32_t> languages;
    embeddedManifestsWithId(image, kDllManifestId, &languages);
    if (languages.empty()) languages.push_back(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
    if (!update) return false;
    bool ok = true;
    for (std::uint32_t language : languages)
        ok = ok && UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(kDllManifestId),
                                   static_cast<WORD>(language), const_cast<char*>(manifest.data()),
                                   static_cast<DWORD>(manifest.size()));
    const DWORD error = GetLastError();
    if (!EndUpdateResourceA(update, ok ? FALSE : TRUE)) return false;
    SetLastError(error);
    return ok;
}

// What the file at the DLL's path is now, measured against what was read
// at the start: empty when it is the same file, as large, as old and with
// the same bytes; otherwise what differs.
std::string changedSince(const std::string& path, const BY_HANDLE_FILE_INFORMATION& before,
                         const std::string& image) {
    OwnedKernelHandle now = fileHandle(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!now) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::string(kChangedGone) : systemErrorText(error);
    }
    BY_HANDLE_FILE_INFORMATION after{};
    if (!GetFileInformationByHandle(now.get(), &after)) return lastError();
    if (after.dwVolumeSerialNumber != before.dwVolumeSerialNumber ||
        after.nFileIndexHigh != before.nFileIndexHigh ||
        after.nFileIndexLow != before.nFileIndexLow)
        return kChangedReplaced;
    if (after.nFileSizeHigh != before.nFileSizeHigh || after.nFileSizeLow != before.nFileSizeLow)
        return kChangedSize;
    if (CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime) != 0) return kChangedTime;
    std::string bytes;
    if (!readWhole(now.get(), bytes)) return lastError();
    return bytes == image ? std::string() : std::string(kChangedContent);
}

}  // namespace

RegistryFreeOutcome makeRegistryFree(const RegistryFreeRequest& given, Launcher& launcher,
                                     const AnsiToUtf8& toUtf8) {
    RegistryFreeOutcome outcome;
    const auto fail = [&](RegistryFreeEnd end, std::string reason = std::string()) {
        outcome.end = end;
        outcome.reason = std::move(reason);
        return outcome;
    };
    RegistryFreeRequest request = given;
    if (request.facts.version.empty()) request.facts.version = fileVersion(request.dllPath);

    // Opened for writing and shared with readers only: a DLL that is
    // loaded, held open, read-only or in a folder without rights fails
    // here, before anything is written. Held so until the copy is about to
    // replace it, so that a build written meanwhile (a sign command may run
    // for long) fails to write rather than being replaced by the older code.
    std::string image;
    BY_HANDLE_FILE_INFORMATION read{};
    OwnedKernelHandle dll = fileHandle(
        CreateFileA(request.dllPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!dll) return fail(RegistryFreeEnd::CannotRead, lastError());
    // Refused in words of its own: not every system refuses to write it.
    const DWORD attributes = GetFileAttributesA(request.dllPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return fail(RegistryFreeEnd::CannotRead, kMsgReadOnly);
    if (!readWhole(dll.get(), image) || !GetFileInformationByHandle(dll.get(), &read))
        return fail(RegistryFreeEnd::CannotRead, lastError());

    const RegistryFreePlan plan = planRegistryFree(image, request, toUtf8);
    if (plan.end != RegistryFreeEnd::Made) {
        outcome.end = plan.end;
        outcome.otherClsid = plan.otherClsid;
        return outcome;
    }

    const std::string copy =
        request.dllPath + "." + std::to_string(GetCurrentProcessId()) + ".vantrel-tmp.dll";
    struct CopyRemover {
        const std::string& path;
        bool keep = false;
        ~CopyRemover() {
            if (!keep) DeleteFileA(path.c_str());
        }
    } remover{copy};
    if (!writeNew(copy, withoutSignature(image))) {
        // Taken before the words are looked up, which may set another.
        const DWORD error = GetLastError();
        // A copy this run did not make is not ours to remove.
        if (error == ERROR_FILE_EXISTS) remover.keep = true;
        return fail(RegistryFreeEnd::CannotWrite, systemErrorText(error));
    }
    if (!embed(copy, image, plan.manifest)) return fail(RegistryFreeEnd::CannotWrite, lastError());

    const auto declaresClass = [&](std::string& bytes) {
        if (!readFile(copy, bytes)) return false;
        const AddinDeclaration declared = readDeclaration(bytes, splitPath(request.dllPath).file);
        return declared.source == DeclarationSource::EmbeddedManifest &&
               sameClsid(declared.clsid, request.facts.clsid);
    };
    std::string written;
    if (!declaresClass(written)) return fail(RegistryFreeEnd::ReadBackFailed);

    if (plan.signedImage) {
        outcome.signRun = runAndWait(
            launcher,
            signCommandLine(launcher.folder(ToolFolder::System), request.signCommand, copy),
            0 /* SW_HIDE */, Elevation::AsManifested);
        if (outcome.signRun.failed()) return fail(RegistryFreeEnd::SignFailed);
        std::string reason;
        if (!declaresClass(written)) return fail(RegistryFreeEnd::ReadBackFailed);
        if (!hasSecurityDirectory(written))
            return fail(RegistryFreeEnd::SignatureNotValid, "the file carries no signature.");
        if (!signatureMatches(copy, reason))
            return fail(RegistryFreeEnd::SignatureNotValid, reason);
    }

    // No file held open can be replaced: let go, and find the DLL as it was
    // read right before the copy takes its place.
    dll.reset();
    if (const std::string changed = changedSince(request.dllPath, read, image); !changed.empty())
        return fail(RegistryFreeEnd::ChangedMeanwhile, changed);
    // One step, as every file this program writes: the DLL is either the old
    // one or the new one.
    if (!MoveFileExA(copy.c_str(), request.dllPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(RegistryFreeEnd::CannotReplace, lastError());
    remover.keep = true;
    outcome.end = RegistryFreeEnd::Made;
    return outcome;
}

}  // namespace vantrel
