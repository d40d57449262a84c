// vantrelc --check on Windows: the machine's folders and registry, the
// .addin that Build Script would write for a DLL without one, and the live
// creation of a native registry-free add-in in a child process.
#include "console/CheckMain_win.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <iostream>
#include <map>

#include "common/Paths.h"
#include "common/Text.h"
#include "console/CheckCommand.h"
#include "console/ConsoleOptions.h"
#include "external/Launcher_win.h"
#include "external/ProgramInfo.h"
#include "generators/AddinManifestWriter.h"
#include "seams/AnsiText.h"
#include "project/FileSystem.h"
#include "project/ProjectFile.h"
#include "registry/RegistryAPI.h"
#include "trust/Signatures_win.h"
#include "common/Sentence.h"

namespace vantrel {

namespace {

constexpr const char* kActivationChild = "--activation-child";
// A class that takes longer than this to be created is reported as hung.
constexpr DWORD kActivationMilliseconds = 30000;

// Reads through to the disk, keeps what is written.
class CapturingFiles : public FileSystem {
public:
    explicit CapturingFiles(FileSystem& real) : real_(real) {}
    bool fileLength(const std::string& path, std::uint64_t& length) override {
        return real_.fileLength(path, length);
    }
    ReadOutcome readAll(const std::string& path, std::string& data) override {
        return real_.readAll(path, data);
    }
    bool fileExists(const std::string& path) override { return real_.fileExists(path); }
    WriteOutcome writeWhole(const std::string& path, const std::string& data) override {
        written[path] = data;
        return WriteOutcome{};
    }
    std::map<std::string, std::string> written;

private:
    FileSystem& real_;
};

std::optional<std::string> addinFor(FileSystem& files, Bits windows, const std::string& dll) {
    AddinProject project;
    project.dllPath = dll;
    deriveNames(project);
    readDllFacts(project, files, windows);
    if (!project.declaration.found()) return std::nullopt;
    project.clsid = project.declaration.clsid;
    project.className = project.declaration.className;
    project.serverPath = dll;
    project.registryFree = true;
    project.menuName = project.dllBaseName;
    const ProjectFileRead read =
        readProjectFile(files, projectFilePath(project), project.dllFolder, systemAnsiText());
    if (read.state == ProjectFileState::Read) applyProjectFile(read.file, project);
    CapturingFiles capture(files);
    // The template's notices are not the check's business.
    AddinManifestWriter writer(capture, programFolder(), systemAnsiToUtf8);
    if (writer.writeAddinManifest(project).end != ManifestWritten::Written) return std::nullopt;
    const auto found = capture.written.find(addinManifestPath(project));
    if (found == capture.written.end()) return std::nullopt;
    return found->second;
}

// Runs this program again to create the class, so that nothing of the add-in
// stays loaded here and a hang ends with the time limit.
std::string activateInChild(const std::string& dll, const std::string& classId) {
    std::string image;
    StdFileSystem files;
    if (!files.readAll(dll, image)) return std::string();
    const PeInfo pe = readPe(image);
    if (pe.dotNet ||
        readDeclaration(image, splitPath(dll).file).source != DeclarationSource::EmbeddedManifest)
        return std::string();
    std::string command =
        quoted(programPath()) + " " + kActivationChild + " " + quoted(dll) + " " + quoted(classId);
    char temp[MAX_PATH] = "";
    char outFile[MAX_PATH] = "";
    if (!GetTempPathA(MAX_PATH, temp) || !GetTempFileNameA(temp, "vnt", 0, outFile))
        return "no temporary file";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outFile, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = out;
    start.hStdError = out;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::string result;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &start, &process)) {
        result = systemErrorText(GetLastError());
    } else {
        if (WaitForSingleObject(process.hProcess, kActivationMilliseconds) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, 5000);
            result = "it did not return within " + std::to_string(kActivationMilliseconds / 1000) +
                     " seconds";
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (result.empty()) {
        std::string said;
        files.readAll(outFile, said);
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        result = said.empty() ? "the child process said nothing" : said;
    }
    DeleteFileA(outFile);
    return result;
}

// The child: the DLL's manifest as the activation context, then the class by its CLSID.
int activationChild(const std::string& dll, const std::string& classId) {
    ACTCTXA context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = dll.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(2);
    HANDLE activation = CreateActCtxA(&context);
    if (activation == INVALID_HANDLE_VALUE) {
        std::cout << "its manifest cannot be used: " << systemErrorText(GetLastError()) << "\n";
        return 1;
    }
    ULONG_PTR cookie = 0;
    ActivateActCtx(activation, &cookie);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid{};
    std::wstring wide(classId.begin(), classId.end());
    HRESULT hr = CLSIDFromString(&wide[0], &clsid);
    IUnknown* object = nullptr;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr)) {
        object->Release();
        std::cout << "created\n";
    } else {
        char code[16];
        wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
        std::cout << systemErrorText(static_cast<unsigned long>(hr)) << " (" << code << ")\n";
    }
    std::cout.flush();
    // Whatever the add-in left behind ends with this process.
    ExitProcess(SUCCEEDED(hr) ? 0 : 1);
}

}  // namespace

bool isCheckMain(const std::vector<std::string>& args) {
    return isCheckCommand(args) || (!args.empty() && args[0] == kActivationChild);
}

int runCheckMain(const std::string& program, const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == kActivationChild) return activationChild(args[1], args[2]);
    const ParsedCheck parsed = parseCheckCommandLine(args, fullPath);
    if (!parsed.ok) {
        std::cerr << program << ": " << parsed.error << "\n"
                  << fill(kCheckUsage, {{"program", program}}) << "\n"
                  << fill(kMsgTry, {{"program", program}}) << "\n";
        return kExitUsage;
    }
    StdFileSystem files;
    WinRegistry registry;
    WinLauncher launcher;
    const Bits windows = launcher.platform().windows;
    SystemSignatures signatures;
    CheckServices services{files,
                           registry,
                           thisMachineFolders(),
                           std::cout,
                           std::cerr,
                           systemAnsiToUtf8,
                           [&](const std::string& dll) { return addinFor(files, windows, dll); },
                           activateInChild,
                           &signatures};
    const int code = runCheck(parsed.options, services);
    std::cout.flush();
    return code;
}

}  // namespace vantrel
