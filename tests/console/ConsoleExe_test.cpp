// The real console program under Wine, started as a build server starts
// it: the real registry, regsvr32, regedit and NSIS; its output read back
// from the files its standard output and error went to.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/ConsoleRun.h"
#include "external/InstallerCompile.h"
#include "external/Launcher_win.h"
#include "external/RegistryFree.h"
#include "generators/CodePage.h"
#include "generators/NsiScriptWriter.h"
#include "generators/RegFileWriter.h"
#include "dllreader/Bitness.h"
#include "project/FileSystem.h"
#include "seams/Launcher.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ConsoleProcess.h"
#include "tests/support/WinTestKit.h"

namespace vantrel {
namespace {

constexpr const char* kProgId = "VantrelTest.Addin";
constexpr const char* kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
constexpr const char* kClsidKey = "CLSID\\{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";
constexpr const char* kBadProgId = "VantrelTest.BadAddin";
constexpr const char* kBadClsidKey = "CLSID\\{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F608}";

const std::string kProgram =
    std::string(VANTRELC_EXE).substr(0, std::string(VANTRELC_EXE).size() - 4);

std::string consoleExe() { return test::binaryPath(VANTRELC_EXE); }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Paths with characters of the ANSI code page that the C++ library's paths would mangle.
bool exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string systemText(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

std::string versionString(const std::string& exe, const char* name) {
    DWORD handle = 0;
    const DWORD n = GetFileVersionInfoSizeA(exe.c_str(), &handle);
    std::string block(n, '\0');
    if (!n || !GetFileVersionInfoA(exe.c_str(), 0, n, &block[0])) return "<none>";
    void* value = nullptr;
    UINT length = 0;
    if (std::string(name) == "\\") {
        if (!VerQueryValueA(block.data(), "\\", &value, &length)) return "<none>";
        const auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
        return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
               std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
               std::to_string(HIWORD(fixed->dwFileVersionLS));
    }
    const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(block.data(), key.c_str(), &value, &length) || !length) return "<none>";
    return static_cast<const char*>(value);
}

using test::quoteArg;
using test::Ran;

using Args = std::vector<std::string>;

Args operator+(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void removeKeys() {
    test::deleteTree(HKEY_CLASSES_ROOT, kProgId);
    test::deleteTree(HKEY_CLASSES_ROOT, kClsidKey);
    test::deleteTree(HKEY_CLASSES_ROOT, kBadProgId);
    test::deleteTree(HKEY_CLASSES_ROOT, kBadClsidKey);
}

#ifdef _WIN64
constexpr REGSAM kAddinView = KEY_WOW64_64KEY;
constexpr Bits kAddinBits = Bits::X64;
#else
constexpr REGSAM kAddinView = KEY_WOW64_32KEY;
constexpr Bits kAddinBits = Bits::X86;
#endif

std::string readText(HKEY root, const std::string& key, const char* name, REGSAM view = 0) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return "<missing>";
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG r =
        RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    return r == ERROR_SUCCESS && type == REG_SZ ? buffer : "<missing>";
}

class ConsoleExe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
        removeKeys();
        io = test::scratchFolder("io");
        // A blank in every path. (The tests' makensis cannot compile in a
        // folder with characters beyond ASCII; the files are written there below.)
        useFolder(test::scratchFolder("road") + "\\Add-in road");
        exeFolder = splitPath(consoleExe()).folder;
        exeFolder.pop_back();
    }
    void TearDown() override { removeKeys(); }

    // A new folder holding the test add-in as Gizmo.dll.
    void useFolder(const std::string& path) {
        folder = path;
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        dll = folder + "\\Gizmo.dll";
        ASSERT_TRUE(
            CopyFileA(test::binaryPath("tests/tools/testaddin.dll").c_str(), dll.c_str(), FALSE));
    }

    // Runs the console program, in `cwd` if given; `during` is called once it has started.
    Ran run(const Args& args, const std::string& exe = consoleExe(), const std::string& cwd = "",
            const std::function<void(const PROCESS_INFORMATION&)>& during = nullptr,
            DWORD flags = CREATE_NO_WINDOW) {
        return test::runConsole({exe, args, io, cwd, during, flags});
    }

    // The values the build check wants.
    Args values() const {
        return {"--menu",      "Gizmo",         "--description",
                "Gizmo tools", "--install-dir", "$PROGRAMFILES\\Vantrel Console Gizmo",
                "--product",   "Gizmo Product"};
    }
    std::string at(const std::string& name) const { return folder + "\\" + name; }

    test::NsisEntry nsisBefore;  // put back when the test ends
    std::string io, folder, dll, exeFolder;
};

TEST_F(ConsoleExe, FromTheDllToACompiledInstaller) {
    const Ran ran = run(Args{"--dll", dll} + values() + Args{"--register", "--merge"});
    EXPECT_EQ(ran.code, 0u) << ran.err;

    // The window's messages in its words, each question with its answer.
    EXPECT_EQ(ran.err,
              "DLL not found\nDo you want to register the Dll?\n-> Yes\n"
              "Not Found or Empty file: " +
                  exeFolder +
                  "\\AddInTemplate.Reg\nusing built in default\n"
                  "Add to Registry?\n-> Yes\n"
                  "Not Found or Empty file: " +
                  exeFolder +
                  "\\InventorAddinTemplate.nsi\nusing built in default\n"
                  "Script Created Successfully\n"
                  "Do you want to launch the NSI Script Editor?\n-> No\n"
                  "Script Created Successfully, do you want to run it?\n-> No\n");
    // The files it ships, told once the class is known: the DLL alone, the
    // system's DLLs it imports left out.
    std::string out = ran.out;
    const std::string served = lower(" served by " + dll + "\n");
    const auto listFrom = lower(out).find(served);
    ASSERT_NE(listFrom, std::string::npos) << out;
    const auto listEnd = out.find(kMsgRegistryRoadReleases, listFrom);
    ASSERT_NE(listEnd, std::string::npos) << out;
    const std::string list = lower(out.substr(listFrom + served.size(),
                                              listEnd - listFrom - served.size()));
    EXPECT_EQ(list.rfind(lower(dll) + " ships 1 file, ", 0), 0u) << list;
    EXPECT_NE(list.find("\n  gizmo.dll: the add-in.\nleft out:\n"), std::string::npos) << list;
    EXPECT_NE(list.find("  kernel32.dll (needed by gizmo.dll) is part of windows.\n"),
              std::string::npos)
        << list;
    out.erase(listFrom + served.size(), listEnd - listFrom - served.size());
    // Each wait is said before it starts, each file as soon as it is written.
    EXPECT_EQ(lower(out),
              lower("Waiting for regsvr32.exe to finish (at most 600 seconds)...\n"
                    "Registered " +
                    dll +
                    " with regsvr32.exe\n"
                    "Class " +
                    kProgId + " " + kClsid + " served by " + dll + "\n" + kMsgRegistryRoadReleases +
                    "\n"
                    "Wrote " +
                    at("Reg-Gizmo.reg") +
                    "\n"
                    "Waiting for regedit.exe to finish (at most 600 seconds)...\n"
                    "Wrote " +
                    at("UnReg-Gizmo.reg") +
                    "\n"
                    "Merged " +
                    at("Reg-Gizmo.reg") +
                    " with regedit.exe\n"
                    "Wrote " +
                    at("Gizmo.nsi") +
                    "\n"
                    "Waiting for makensis.exe to finish (at most 600 seconds)...\n"
                    "Built " +
                    at("InstGizmo.exe") + " (makensis's log: " + at("InstGizmo.log") + ")\n"));

    // regedit was waited for: its keys are there when the program ends, in
    // the view of the DLL's machine, and the installer is built for it too.
    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\Settings",
                       "SupportedSoftwareVersionGreaterThan"),
              "5");
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE,
                       std::string("Software\\Classes\\") + kClsidKey + "\\Description", nullptr,
                       kAddinView),
              "Gizmo tools");
    ASSERT_TRUE(exists(at("InstGizmo.exe")));
    EXPECT_EQ(peMachine(test::readFile(at("InstGizmo.exe"))), kAddinBits);
}

// One table of values for both front ends: the console program writes
// them, the window's generators write them in-process, byte for byte alike.
TEST_F(ConsoleExe, WritesTheFilesTheWindowWrites) {
    const struct Row {
        const char* name;
        std::string menu, description, inventorVersion;
        bool r6;
        std::string installDir, product, version;
        bool documents;         // a readme and a licence
        std::string installer;  // empty: derived
        bool relative;          // DLL and readme given relative to the current folder
    } rows[] = {
        {"plain", "Gizmo", "Gizmo tools", "5", true, "$PROGRAMFILES\\Gizmo", "Gizmo Product",
         "1.0.0", false, "", false},
        {"quotes, backslashes, dollars, ANSI, relative paths", "Giz \"mo\" \xE9",
         "Costs $5 \\ more \\", "11", false, "$PROGRAMFILES\\G\xE9 \"x\"", "P$ \"x\"", "2.1", true,
         "Setup Gizmo.exe", true},
    };
    // A blank and a character of the ANSI code page in every path.
    useFolder(test::scratchFolder("ansi") + "\\Add-in \xE9t\xE9");
    const std::string windowFolder = test::scratchFolder("window");
    test::writeFile(at("Read Me.txt"), "read me\r\n");
    test::writeFile(at("Licence.txt"), "licence\r\n");

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Args args = {"--dll",
                     row.relative ? "Gizmo.dll" : dll,
                     "--menu",
                     row.menu,
                     "--description",
                     row.description,
                     "--inventor-version",
                     row.inventorVersion,
                     row.r6 ? "--r6" : "--no-r6",
                     "--install-dir",
                     row.installDir,
                     "--product",
                     row.product,
                     "--product-version",
                     row.version,
                     "--register",
                     "--write-reg",
                     "--write-script"};
        if (row.documents)
            args = args + Args{"--readme", row.relative ? "Read Me.txt" : at("Read Me.txt"),
                               "--licence", at("Licence.txt")};
        if (!row.installer.empty()) args = args + Args{"--installer", row.installer};
        const Ran ran = run(args, consoleExe(), row.relative ? folder : "");
        ASSERT_EQ(ran.code, 0u) << ran.err;

        // The window, with the same values and the class the console found.
        AddinProject p;
        p.dllPath = windowFolder + "\\Gizmo.dll";
        deriveNames(p);
        p.className = kProgId;
        p.clsid = kClsid;
        p.serverPath = dll;
        p.menuName = row.menu;
        p.description = row.description;
        p.minInventorVersion = row.inventorVersion;
        p.r6Category = row.r6;
        p.installDir = row.installDir;
        p.productName = row.product;
        p.productVersion = row.version;
        if (row.documents) {
            p.readmePath = at("Read Me.txt");
            p.licensePath = at("Licence.txt");
        }
        if (!row.installer.empty()) p.installerName = row.installer;
        StdFileSystem files;
        const std::string noTemplates = test::scratchFolder("no-templates");
        RegFileWriter regWriter(files, noTemplates, systemCodePage());
        regWriter.writeRegFiles(p, p.regFilePath, p.unregFilePath);
        NsiScriptWriter scriptWriter(files, noTemplates, defaultNsiTemplate);
        ASSERT_TRUE(scriptWriter.writeNsiScript(p, "Gizmo.nsi").file.ok());

        EXPECT_EQ(test::readFile(at("Reg-Gizmo.reg")), test::readFile(p.regFilePath));
        EXPECT_EQ(test::readFile(at("UnReg-Gizmo.reg")), test::readFile(p.unregFilePath));
        const std::string script = test::readFile(at("Gizmo.nsi"));
        EXPECT_EQ(script, test::readFile(windowFolder + "\\Gizmo.nsi"));
        if (row.documents) {
            EXPECT_NE(script.find(at("Read Me.txt")), std::string::npos);
        }
    }
}

TEST_F(ConsoleExe, EachFailureHasItsExitCodeAndMessage) {
    // A copy of the program beside a template that makensis refuses.
    const std::string brokenFolder = test::scratchFolder("broken-template");
    const std::string brokenExe = brokenFolder + "\\" + VANTRELC_EXE;
    ASSERT_TRUE(CopyFileA(consoleExe().c_str(), brokenExe.c_str(), FALSE));
    test::writeFile(brokenFolder + "\\InventorAddinTemplate.nsi",
                    "Name \"#NAME\"\r\nOutFile \"#INSTALLEXE\"\r\nThisIsNoNsisCommand\r\n"
                    "Section\r\nSectionEnd\r\n");
    const std::string badDll = at("Bad.dll");
    ASSERT_TRUE(
        CopyFileA(test::binaryPath("tests/tools/badaddin.dll").c_str(), badDll.c_str(), FALSE));
    const std::string noFolderReg = at("No Folder\\Reg.reg");
    const std::string noFolderUnreg = at("No Folder\\UnReg.reg");
    const std::string me = kProgram + ": ";
    const Args base = Args{"--dll", dll} + values();
    const std::string project = at("Gizmo.vantrel");

    const struct Case {
        const char* name;
        Args args;
        DWORD code;
        std::vector<std::string> said;     // each found in standard error
        std::vector<std::string> written;  // files that must be there, whole
        std::function<void()> before;
        std::string exe;
    } cases[] = {
        {"unknown option",
         Args{"--dll", dll, "--bogus"},
         2,
         {me + "unknown option --bogus\nusage: " + kProgram + " --dll PATH "},
         {},
         nullptr,
         ""},
        {"default install folder",
         Args{"--dll", dll, "--menu", "Gizmo", "--register"},
         1,
         {"The install directory needs to be something other than:\n"
          "\"C:\\Program Files\\Autodesk\\Macros\\MyAddin\"\n"},
         {},
         nullptr,
         ""},
        {"missing menu name",
         Args{"--dll", dll, "--install-dir", "C:\\G", "--register"},
         1,
         {"Missing inputs, please fill in all values\nMissing: --menu, --description, --product\n"},
         {},
         nullptr,
         ""},
        {"a line break in a value",
         Args{"--dll", dll, "--menu", "Gizmo", "--description", "two\nlines", "--install-dir",
              "C:\\G", "--product", "P"},
         1,
         {"--description: a line break cannot be written"},
         {},
         nullptr,
         ""},
        {"a backslash in the add-in's name",
         Args{"--dll", dll, "--menu", "Tools\\Gizmo", "--description", "d", "--install-dir",
              "C:\\G", "--product", "P"},
         1,
         {"--menu: a backslash cannot stand in the add-in's name"},
         {},
         nullptr,
         ""},
        {"an installer in a folder",
         base + Args{"--installer", "out\\Inst.exe"},
         1,
         {"--installer: a file name alone is wanted"},
         {},
         nullptr,
         ""},
        {"a path too long",
         base + Args{"--register", "--reg-file", at(std::string(230, 'r') + ".reg")},
         4,
         {me + "cannot write " + at(std::string(230, 'r') + ".reg") +
          ": the path, with the temporary name written beside it, is too long\n"},
         {},
         nullptr,
         ""},
        {"class not registered",
         base,
         3,
         {"DLL not found\nDo you want to register the Dll?\n-> No\n",
          me + "neither the registry nor the DLL's own declaration knows a class of " + dll +
              " (--register registers it)\n"},
         {},
         nullptr,
         ""},
        {"no DLL",
         Args{"--dll", at("None.dll")} + values(),
         4,
         {me + "cannot read " + at("None.dll") + ": " + systemText(ERROR_FILE_NOT_FOUND) + "\n"},
         {},
         nullptr,
         ""},
        {"no readme",
         base + Args{"--readme", at("None.txt")},
         4,
         {me + "cannot read " + at("None.txt") + ": " + systemText(ERROR_FILE_NOT_FOUND) + "\n"},
         {},
         nullptr,
         ""},
        {"registration file in no folder",
         base + Args{"--register", "--reg-file", noFolderReg},
         4,
         {"Failed to open: " + noFolderReg + "\n",
          me + "cannot write " + noFolderReg + ": " + systemText(ERROR_PATH_NOT_FOUND) + "\n"},
         {},
         nullptr,
         ""},
        {"unregistration file in no folder",
         base + Args{"--register", "--unreg-file", noFolderUnreg},
         4,
         {"Failed to open: " + noFolderUnreg + "\n",
          me + "cannot write " + noFolderUnreg + ": " + systemText(ERROR_PATH_NOT_FOUND) + "\n"},
         {at("Reg-Gizmo.reg")},
         nullptr,
         ""},
        {"regsvr32 fails",
         Args{"--dll", badDll} + values() + Args{"--register"},
         5,
         {"regsvr32 failed to execute\n", me + "regsvr32.exe failed with exit code "},
         {},
         nullptr,
         ""},
        {"no NSIS",
         base + Args{"--register", "--compile"},
         5,
         {"NSIS does not appear to be installed\n",
          me + "makensis.exe was not found: NSIS is not recorded under "
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS\n"},
         {at("Gizmo.nsi")},
         [] { test::NsisEntry::remove(); },
         ""},
        {"NSIS's entry stored as a number",
         base + Args{"--register", "--compile"},
         5,
         {me + "NSIS's entry under HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS holds no folder"},
         {at("Gizmo.nsi")},
         [] {
             HKEY key;
             ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NSIS", 0, nullptr, 0,
                                       KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
                       ERROR_SUCCESS);
             const DWORD number = 308;
             RegSetValueExA(key, "", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number);
             RegCloseKey(key);
         },
         ""},
        {"makensis fails",
         base + Args{"--register", "--compile"},
         5,
         {"InstGizmo.log - makensis log:\n", "Invalid command: \"ThisIsNoNsisCommand\"",
          "The installer failed to be created, do you want to edit the Script?\n\nmakensis says:\n",
          me + "makensis.exe failed with exit code ", "; its log is " + at("InstGizmo.log") + "\n"},
         {at("Gizmo.nsi"), at("InstGizmo.log")},
         nullptr,
         brokenExe},
        // The tests' signer with a certificate that is not there.
        {"sign command fails",
         base + Args{"--register", "--compile", "--sign",
                     "\"" + test::binaryPath("tests/tools/signer.exe") + "\" \"" + at("none.pem") +
                         "\" \"" + at("none.pem") + "\" \"%1\""},
         5,
         {"The installer failed to be created, do you want to edit the Script?\n\nmakensis says:\n"
          "UninstFinalize command returned ",
          me + "makensis.exe failed with exit code "},
         {at("Gizmo.nsi"), at("InstGizmo.log")},
         nullptr,
         ""},
        {"sign command without %1",
         base + Args{"--register", "--sign", "signtool sign /a x.exe"},
         1,
         {"The sign command has no %1, which stands for the file to sign"},
         {},
         nullptr,
         ""},
        // No output lands on an input or on another output; a path a
        // project file gives stays in the DLL's folder.
        {"the DLL as a project file's registration file",
         base,
         4,
         {me + "cannot write " + dll + " as the registration file (RegFile on line 3 of " +
          project + "): it is the add-in DLL (--dll)\n"},
         {project},
         [&] { test::writeFile(project, "[Vantrel]\r\nFormat=1\r\nRegFile=Gizmo.dll\r\n"); },
         ""},
        {"the DLL as the installer",
         base + Args{"--installer", "gizmo.DLL"},
         4,
         {me + "cannot write " + at("gizmo.DLL") +
          " as the installer (--installer): it is the add-in DLL (--dll)\n"},
         {},
         nullptr,
         ""},
        {"a project file's paths outside the DLL's folder",
         base,
         4,
         {me + "cannot write " + at("..\\precious.txt") +
          " as the registration file (RegFile on line 3 of " + project +
          "): a path from a project file stays inside the DLL's folder " + folder + "\\\n"},
         {project},
         [&] {
             test::writeFile(project,
                             "[Vantrel]\r\nFormat=1\r\nRegFile=..\\precious.txt\r\n"
                             "UnRegFile=..\\..\\..\\windows\\win.ini\r\n");
         },
         ""},
        {"both registration files on one file",
         base + Args{"--reg-file", at("Same.reg"), "--unreg-file", at("SAME.reg")},
         4,
         {me + "cannot write " + at("SAME.reg") +
          " as the unregistration file (--unreg-file): the "
          "registration file (--reg-file) is written there too\n"},
         {},
         nullptr,
         ""},
        {"an output on the project file",
         base + Args{"--reg-file", project, "--save-project"},
         4,
         {me + "cannot write " + project +
          " as the registration file (--reg-file): it is the project file\n"},
         {},
         nullptr,
         ""},
        // Devices are refused unopened: a port would wait, a console read.
        {"a DLL named as a port",
         Args{"--dll", at("COM1.dll")} + values(),
         4,
         {me + "cannot read ", ": it is a device, not a file\n"},
         {},
         nullptr,
         ""},
        {"a readme named as the console",
         base + Args{"--readme", at("CON")},
         4,
         {me + "cannot read ", ": it is a device, not a file\n"},
         {},
         nullptr,
         ""},
        {"a project file that is a folder",
         base + Args{"--project", folder},
         4,
         {me + "cannot read " + folder + ": it is a folder\n"},
         {},
         nullptr,
         ""},
        {"the DLL's project file a folder",
         base,
         4,
         {me + "cannot read " + project + ": it is a folder\n"},
         {},
         [&] { ASSERT_TRUE(CreateDirectoryA(project.c_str(), nullptr)); },
         ""},
    };
    const std::string everyFile[] = {
        at("Reg-Gizmo.reg"),   at("UnReg-Gizmo.reg"), noFolderReg,         noFolderUnreg,
        at("Gizmo.nsi"),       at("InstGizmo.exe"),   at("InstGizmo.log"), project,
        at("..\\precious.txt")};
    const std::string dllBytes = test::readFile(dll);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeKeys();
        for (const std::string& f : everyFile) DeleteFileA(f.c_str());
        RemoveDirectoryA(project.c_str());
        ASSERT_TRUE(test::NsisEntry::set(test::binaryPath("tests/tools/nsis")));
        if (c.before) c.before();
        const Ran ran = run(c.args, c.exe.empty() ? consoleExe() : c.exe);
        EXPECT_EQ(ran.code, c.code) << ran.err;
        for (const std::string& words : c.said)
            EXPECT_NE(ran.err.find(words), std::string::npos) << "missing: " << words << "\nin:\n"
                                                              << ran.err;
        for (const std::string& f : everyFile) {
            const bool wanted = std::find(c.written.begin(), c.written.end(), f) != c.written.end();
            EXPECT_EQ(exists(f), wanted) << f;
        }
        EXPECT_EQ(test::readFile(dll), dllBytes);
        // A refusal before the class is looked up registers nothing.
        if (c.code == 1 || c.code == 2) {
            EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, kClsidKey));
        }
    }
}

// A project file another program holds is named with the system's reason.
TEST_F(ConsoleExe, ALockedProjectFileSaysWhy) {
    const std::string project = at("Gizmo.vantrel");
    test::writeFile(project, "[Vantrel]\r\nFormat=1\r\n");
    HANDLE held = CreateFileA(project.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Ran ran = run(Args{"--dll", dll} + values());
    CloseHandle(held);
    EXPECT_EQ(ran.code, 4u);
    EXPECT_EQ(ran.err, kProgram + ": cannot read " + project + ": " +
                           systemText(ERROR_SHARING_VIOLATION) + "\n");
}

// Another path to an input is that input: the DLL's short 8.3 name, or a
// hard link of the readme, is refused as an output and nothing is written.
TEST_F(ConsoleExe, AnOutputUnderAnotherNameOfAnInputIsRefused) {
    char shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(dll.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_STRNE(shortName, dll.c_str()) << "the DLL's name has no other short form";
    const std::string readme = at("readme.txt"), linked = at("notes.txt");
    test::writeFile(readme, "Read me.");
    ASSERT_TRUE(CreateHardLinkA(linked.c_str(), readme.c_str(), nullptr));
    const std::string before = test::readFile(dll);
    const struct {
        const char* what;
        Args args;
        std::string refused;
    } cases[] = {
        {"the DLL's short name", Args{"--reg-file", shortName},
         std::string("cannot write ") + shortName +
             " as the registration file (--reg-file): " + "it is the add-in DLL"},
        {"a hard link of the readme", Args{"--readme", readme, "--unreg-file", linked},
         "cannot write " + linked +
             " as the unregistration file (--unreg-file): it is the readme "
             "(--readme)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran ran = run(Args{"--dll", dll} + values() + c.args + Args{"--write-reg"});
        EXPECT_EQ(ran.code, 4u) << ran.err;
        EXPECT_NE(ran.err.find(c.refused), std::string::npos) << ran.err;
        EXPECT_TRUE(test::readFile(dll) == before);
        EXPECT_EQ(test::readFile(readme), "Read me.");
    }
}

// A .NET add-in registered as RegAsm registers it (the tests' stand-in
// writes RegAsm's entries): it gets its manifest and the registry-free
// installer, as in the window.
TEST_F(ConsoleExe, ADotNetAddinGetsItsManifestAndARegistryFreeInstaller) {
    const std::string netClsidKey = "CLSID\\{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
    const auto removeNet = [&] {
        test::deleteTree(HKEY_CLASSES_ROOT, "VantrelTest.DotNetAddin");
        test::deleteTree(HKEY_CLASSES_ROOT, netClsidKey);
    };
    removeNet();
    const std::string netDll = at("Gizmo Net.dll");
    ASSERT_TRUE(CopyFileA(test::binaryPath("tests/dotnet/DotNetAddin-anycpu.dll").c_str(),
                          netDll.c_str(), FALSE));
    const Ran regasm =
        run(Args{"/codebase", netDll}, test::binaryPath("tests/tools/regasm_standin.exe"));
    ASSERT_EQ(regasm.code, 0u);

    const Ran ran = run(Args{"--dll", netDll} + values());
    EXPECT_EQ(ran.code, 0u) << ran.err;
    const std::string manifest = test::readFile(at("Autodesk.Gizmo Net.Inventor.addin"));
    EXPECT_NE(manifest.find("<ClassId>{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}</ClassId>"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<Assembly>Gizmo Net.dll</Assembly>"), std::string::npos) << manifest;
    EXPECT_NE(test::readFile(at("Gizmo Net.nsi")).find("MultiUser"), std::string::npos);
    EXPECT_TRUE(exists(at("InstGizmo Net.exe"))) << ran.err;
    removeNet();
}

// A DLL that declares its own class needs no --register: the console takes
// the class from the DLL, registers nothing and writes the .addin manifest
// and the registry-free script.
TEST_F(ConsoleExe, ARegistryFreeAddinNeedsNoRegistration) {
    const struct {
        const char* fixture;
        const char* file;
        const char* className;
        const char* clsid;
    } cases[] = {
        {"tests/tools/ManifestAddin.dll", "ManifestAddin.dll", "VantrelTest.ManifestAddin",
         "{5A0E1D2C-3B4A-4958-8776-9C8B7A6D5E4F}"},
        {"tests/netaddins/AddinNet8.dll", "Net8 Gizmo.dll", "VantrelTest.Net8Addin",
         "{5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = at(c.file);
        const std::string base = std::string(c.file).substr(0, std::string(c.file).size() - 4);
        ASSERT_TRUE(CopyFileA(test::binaryPath(c.fixture).c_str(), path.c_str(), FALSE));
        // --merge too: it merges nothing for such a class, and says why.
        const Ran ran =
            run(Args{"--dll", path} + values() +
                Args{"--inventor-version", "28", "--write-reg", "--write-script", "--merge"});
        EXPECT_EQ(ran.code, 0u) << ran.err;
        EXPECT_NE(ran.err.find(std::string(": ") + kMsgMergeRegistryFree + "\n"), std::string::npos)
            << ran.err;
        EXPECT_EQ(ran.err.find("Add to Registry?"), std::string::npos) << ran.err;
        EXPECT_TRUE(exists(at("Reg-" + base + ".reg")));
        EXPECT_NE(ran.out.find(std::string("Class ") + c.className + " " + c.clsid + " served by " +
                               path + "\n"),
                  std::string::npos)
            << ran.out;
        EXPECT_EQ(ran.err.find("register the Dll"), std::string::npos) << ran.err;
        const std::string manifest = test::readFile(at("Autodesk." + base + ".Inventor.addin"));
        EXPECT_NE(manifest.find(std::string("<ClassId>") + c.clsid + "</ClassId>"),
                  std::string::npos)
            << manifest;
        EXPECT_NE(test::readFile(at(base + ".nsi")).find("MultiUser"), std::string::npos);
        EXPECT_FALSE(test::keyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c.clsid));
    }

    // Inventor 2024 and older cannot load a .NET 8 add-in: the releases it
    // starts with (2002 and later) are refused, naming the first.
    const Ran old = run(Args{"--dll", at("Net8 Gizmo.dll")} + values());
    EXPECT_EQ(old.code, 1u);
    EXPECT_NE(
        old.err.find("Net8 Gizmo.dll) targets .NET 8 (.NETCoreApp,Version=v8.0), which Inventor "
                     "2002 cannot load: it runs .NET Framework 4.8."),
        std::string::npos)
        << old.err;
    const Ran early =
        run(Args{"--dll", at("Net8 Gizmo.dll")} + values() + Args{"--releases", "2024-"});
    EXPECT_EQ(early.code, 1u);
    EXPECT_NE(early.err.find("which Inventor 2024 cannot load"), std::string::npos) << early.err;
}

// A compiler that never ends is ended at the limit, its process with it,
// and the wait was said before it began.
TEST_F(ConsoleExe, AToolThatHangsIsEndedAtTheTimeout) {
    const std::string pidFile = io + "\\makensis.pid";
    ASSERT_TRUE(SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_HANG", pidFile.c_str()));
    const DWORD start = GetTickCount();
    const Ran ran =
        run(Args{"--dll", dll} + values() + Args{"--register", "--compile", "--timeout", "3"});
    const DWORD took = GetTickCount() - start;
    SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_HANG", nullptr);

    EXPECT_EQ(ran.code, 5u) << ran.err;
    EXPECT_NE(
        lower(ran.out).find(lower("Wrote " + at("Gizmo.nsi") +
                                  "\n"
                                  "Waiting for makensis.exe to finish (at most 3 seconds)...\n")),
        std::string::npos)
        << ran.out;
    EXPECT_NE(ran.err.find(kProgram +
                           ": makensis.exe ran longer than 3 seconds and was ended "
                           "(--timeout sets the limit); its log is " +
                           at("InstGizmo.log")),
              std::string::npos)
        << ran.err;
    EXPECT_LT(took, 60000u);
    const DWORD pid = std::strtoul(test::readFile(pidFile).c_str(), nullptr, 10);
    ASSERT_NE(pid, 0u);
    HANDLE tool = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (tool) {
        EXPECT_EQ(WaitForSingleObject(tool, 0), WAIT_OBJECT_0) << "makensis still runs";
        CloseHandle(tool);
    }
}

// makensis and all it starts run in the run's job: a sign command still
// running when the run ends at its limit ends with it, nothing appears
// afterwards, and the half-made build is not kept.
TEST_F(ConsoleExe, ASignCommandStillRunningAtTheTimeoutEndsWithTheRun) {
    const std::string late = io + "\\written-late.txt";
    const std::string signer = test::binaryPath("tests/tools/signer.exe");
    ASSERT_TRUE(SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_WRITE_AND_SIGN",
                                        at("InstGizmo.exe").c_str()));
    const Ran ran = run(Args{"--dll", dll} + values() +
                        Args{"--register", "--compile", "--timeout", "3", "--sign",
                             quoteArg(signer) + " /SLEEPWRITE 6 " + quoteArg(late) + " \"%1\""});
    SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_WRITE_AND_SIGN", nullptr);

    EXPECT_EQ(ran.code, 5u) << ran.err;
    EXPECT_NE(ran.err.find(kProgram + ": makensis.exe ran longer than 3 seconds and was ended"),
              std::string::npos)
        << ran.err;
    Sleep(8000);  // longer than the sign command would have taken
    EXPECT_FALSE(exists(late)) << "the sign command outlived the run";
    EXPECT_FALSE(exists(at("InstGizmo.exe")));
    EXPECT_NE(test::readFile(at("InstGizmo.log"))
                  .find("Vantrel: makensis.exe and all it had started were ended before the build "
                        "was done"),
              std::string::npos);
}

// A sign command that exits 0 is not taken at its word.
TEST_F(ConsoleExe, ASignCommandThatLeavesNoSignedProgramFailsTheBuild) {
    const std::string signer = test::binaryPath("tests/tools/signer.exe");
    ASSERT_TRUE(SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_WRITE_AND_SIGN",
                                        at("InstGizmo.exe").c_str()));
    const Ran ran =
        run(Args{"--dll", dll} + values() +
            Args{"--register", "--compile", "--sign", quoteArg(signer) + " /LEAVE 3 \"%1\""});
    SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_WRITE_AND_SIGN", nullptr);

    EXPECT_EQ(ran.code, 5u) << ran.err;
    EXPECT_NE(
        ran.err.find("The sign command did not leave a signed installer: " + at("InstGizmo.exe") +
                     " is no program file. The file was removed; nothing was built.\n"),
        std::string::npos)
        << ran.err;
    EXPECT_EQ(ran.out.find("Built "), std::string::npos) << ran.out;
    EXPECT_FALSE(exists(at("InstGizmo.exe")));
}

// Ctrl-Break (Ctrl-C's twin for a process group) during the wait ends the
// tool and the program with a failure, never with 0.
TEST_F(ConsoleExe, AnInterruptEndsTheToolAndTheRunFails) {
    const std::string pidFile = io + "\\makensis.pid";
    ASSERT_TRUE(SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_HANG", pidFile.c_str()));
    // A console for the program to share, as a build server's shell gives it.
    const bool ownConsole = !GetConsoleWindow() && AllocConsole();
    bool sent = false;
    const Ran ran = run(
        Args{"--dll", dll} + values() + Args{"--register", "--compile", "--timeout", "120"},
        consoleExe(), "",
        [&](const PROCESS_INFORMATION& pi) {
            // Once the compiler runs.
            for (int i = 0; i < 600 && !exists(pidFile); ++i) Sleep(100);
            Sleep(300);
            sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId) != FALSE;
            if (!sent) TerminateProcess(pi.hProcess, 99);
        },
        CREATE_NEW_PROCESS_GROUP);
    SetEnvironmentVariableA("VANTREL_TEST_MAKENSIS_HANG", nullptr);
    if (ownConsole) FreeConsole();
    if (!sent) {
        const DWORD pid = std::strtoul(test::readFile(pidFile).c_str(), nullptr, 10);
        if (HANDLE tool = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
            TerminateProcess(tool, 1);
            CloseHandle(tool);
        }
        GTEST_SKIP() << "this test process has no console to send Ctrl-Break through";
    }
    EXPECT_EQ(ran.code, 5u) << ran.out << ran.err;
    EXPECT_NE(
        ran.err.find(kProgram + ": makensis.exe was ended: the console program was interrupted"),
        std::string::npos)
        << ran.err;
    const DWORD pid = std::strtoul(test::readFile(pidFile).c_str(), nullptr, 10);
    HANDLE tool = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (tool) {
        EXPECT_EQ(WaitForSingleObject(tool, 0), WAIT_OBJECT_0) << "makensis still runs";
        CloseHandle(tool);
    }
}

TEST_F(ConsoleExe, HelpAndVersionComeFromTheProgram) {
    const Ran version = run({"--version"});
    EXPECT_EQ(version.code, 0u);
    EXPECT_EQ(version.out, kProgram + " " + versionString(consoleExe(), "\\") + "\n");
    // One version for both front ends, the project's, and a name of its own.
    EXPECT_EQ(versionString(consoleExe(), "\\"), VANTREL_VERSION);
    EXPECT_EQ(versionString(consoleExe(), "ProductVersion"), VANTREL_VERSION);
    EXPECT_EQ(versionString(consoleExe(), "\\"),
              versionString(test::binaryPath(VANTREL_EXE), "\\"));
    EXPECT_EQ(versionString(consoleExe(), "OriginalFilename"), VANTRELC_EXE);

    const Ran help = run({"--help"});
    EXPECT_EQ(help.code, 0u);
    EXPECT_EQ(help.out.rfind("usage: " + kProgram + " --dll PATH", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\n  5  a tool failed"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace vantrel
