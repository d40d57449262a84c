// The check that a build's outputs land neither on its inputs nor on each
// other, whatever spelling of a path names the same file.
#include "project/BuildFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "registry/CaseFold.h"

namespace vantrel {
namespace {

using P = AddinProject;

std::string fold(std::string_view path) { return foldCase(path, asciiCaseRules()); }

// The record of C:\a\Gizmo.dll with its derived names and a readme.
AddinProject gizmo() {
    AddinProject p;
    p.dllPath = "C:\\a\\Gizmo.dll";
    deriveNames(p);
    p.readmePath = "C:\\docs\\ReadMe.txt";
    return p;
}

TEST(BuildFiles, NoOutputLandsOnAnInputOrAnotherOutput) {
    const struct {
        const char* what;
        std::function<void(AddinProject&)> change;
        std::vector<std::pair<std::string P::*, BuildFileSource>> sources;
        bool saveProject;
        std::string projectFile;
        const char* problem;  // "" for none
    } cases[] = {
        {"the derived names", [](P&) {}, {}, true, "C:\\a\\Gizmo.vantrel", ""},
        {"typed paths elsewhere",
         [](P& p) { p.regFilePath = "D:\\out\\..\\Reg.reg"; },
         {{&P::regFilePath, {"--reg-file", false}}},
         false,
         "C:\\a\\Gizmo.vantrel",
         ""},
        {"the DLL in another letter case",
         [](P& p) { p.regFilePath = "c:\\A\\gizmo.DLL"; },
         {{&P::regFilePath, {"--reg-file", false}}},
         false,
         "C:\\a\\Gizmo.vantrel",
         "cannot write c:\\A\\gizmo.DLL as the registration file (--reg-file): it is the add-in "
         "DLL"},
        {"the DLL with the dots and blanks Windows drops",
         [](P& p) { p.unregFilePath = "C:\\a\\.\\Gizmo.dll. ."; },
         {},
         false,
         "",
         "cannot write C:\\a\\.\\Gizmo.dll. . as the unregistration file: it is the add-in DLL"},
        {"the DLL's data stream",
         [](P& p) { p.regFilePath = "C:/a/Gizmo.dll::$DATA"; },
         {},
         false,
         "",
         "cannot write C:/a/Gizmo.dll::$DATA as the registration file: it is the add-in DLL"},
        {"the installer named as the DLL",
         [](P& p) { p.installerName = "Gizmo.dll"; },
         {{&P::installerName, {"Installer on line 5 of C:\\a\\Gizmo.vantrel", true}}},
         false,
         "C:\\a\\Gizmo.vantrel",
         "cannot write C:\\a\\Gizmo.dll as the installer (Installer on line 5 of "
         "C:\\a\\Gizmo.vantrel): it is the add-in DLL"},
        {"a project file's path above the DLL's folder",
         [](P& p) { p.regFilePath = "C:\\a\\..\\precious.txt"; },
         {{&P::regFilePath, {"RegFile on line 9 of C:\\a\\Gizmo.vantrel", true}}},
         false,
         "C:\\a\\Gizmo.vantrel",
         "cannot write C:\\a\\..\\precious.txt as the registration file (RegFile on line 9 of "
         "C:\\a\\Gizmo.vantrel): a path from a project file stays inside the DLL's folder C:\\a\\"},
        {"a project file's path that comes back into the folder",
         [](P& p) { p.regFilePath = "C:\\a\\sub\\..\\Reg.reg"; },
         {{&P::regFilePath, {"RegFile on line 9 of C:\\a\\Gizmo.vantrel", true}}},
         false,
         "C:\\a\\Gizmo.vantrel",
         ""},
        {"a project file's path on a folder that only starts alike",
         [](P& p) { p.regFilePath = "C:\\ab\\Reg.reg"; },
         {{&P::regFilePath, {"RegFile", true}}},
         false,
         "",
         "cannot write C:\\ab\\Reg.reg as the registration file (RegFile): a path from a "
         "project file stays inside the DLL's folder C:\\a\\"},
        {"both registration files on one file",
         [](P& p) { p.unregFilePath = "C:\\a\\reg-gizmo.reg"; },
         {{&P::unregFilePath, {"--unreg-file", false}}},
         false,
         "",
         "cannot write C:\\a\\reg-gizmo.reg as the unregistration file (--unreg-file): the "
         "registration file is written there too"},
        {"the installer on the script",
         [](P& p) { p.installerName = "GIZMO.nsi"; },
         {{&P::installerName, {"--installer", false}}},
         false,
         "",
         "cannot write C:\\a\\GIZMO.nsi as the installer (--installer): the installer script is "
         "written there too"},
        {"an installer whose log is itself",
         [](P& p) { p.installerName = "Setup.log"; },
         {},
         false,
         "",
         "cannot write C:\\a\\Setup.log as makensis's log: the installer is written there too"},
        {"an output on the project file",
         [](P& p) { p.regFilePath = "C:\\a\\Gizmo.vantrel"; },
         {},
         false,
         "C:\\a\\Gizmo.vantrel",
         "cannot write C:\\a\\Gizmo.vantrel as the registration file: it is the project file"},
        {"the project file saved over the DLL",
         [](P&) {},
         {},
         true,
         "C:\\a\\Gizmo.dll",
         "cannot write C:\\a\\Gizmo.dll as the project file: it is the add-in DLL"},
        {"an output on the readme",
         [](P& p) { p.regFilePath = "C:\\docs\\readme.txt"; },
         {},
         false,
         "",
         "cannot write C:\\docs\\readme.txt as the registration file: it is the readme"},
        {"an output on a template",
         [](P& p) { p.unregFilePath = "C:\\exe\\AddInTemplate.Reg"; },
         {},
         false,
         "",
         "cannot write C:\\exe\\AddInTemplate.Reg as the unregistration file: it is a template of "
         "the program"},
        {"a readme that is a console",
         [](P& p) { p.readmePath = "C:\\docs\\CON"; },
         {{&P::readmePath, {"Readme on line 3 of C:\\a\\Gizmo.vantrel", true}}},
         false,
         "",
         "cannot read C:\\docs\\CON as the readme (Readme on line 3 of C:\\a\\Gizmo.vantrel): it "
         "is a device, not a file"},
        {"a registration file on a port",
         [](P& p) { p.regFilePath = "C:\\a\\com1.reg"; },
         {},
         false,
         "",
         "cannot write C:\\a\\com1.reg as the registration file: it is a device, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddinProject p = gizmo();
        c.change(p);
        const auto sourceOf = [&](std::string P::*member) {
            for (const auto& [given, source] : c.sources)
                if (given == member) return source;
            return BuildFileSource();
        };
        const BuildFiles files =
            buildFiles(p, c.projectFile, c.saveProject, {"C:\\exe\\AddInTemplate.Reg"}, sourceOf);
        const auto problem = buildFilesProblem(files, p.dllFolder, fold);
        EXPECT_EQ(problem ? problem->what + ": " + problem->reason : "", c.problem);
    }
}

// Paths that read apart may still name one file (an 8.3 name, a hard link):
// the file system's identity of an existing file tells them.
TEST(BuildFiles, OneFileUnderTwoNamesIsOneFile) {
    const std::map<std::string, std::string> identities = {
        {"C:\\a\\Gizmo.dll", "dll"},     {"C:\\a\\GIZMO~1.DLL", "dll"},
        {"C:\\a\\readme.txt", "readme"}, {"C:\\a\\notes.txt", "readme"},
        {"C:\\a\\Reg-Gizmo.reg", "reg"}, {"C:\\a\\Old.reg", "reg"},
    };
    const FileIdentity identityOf = [&](const std::string& path) {
        const auto it = identities.find(path);
        return it == identities.end() ? std::string() : it->second;
    };
    const struct {
        const char* what;
        void (*change)(AddinProject&);
        const char* problem;
    } cases[] = {
        {"apart", [](AddinProject&) {}, ""},
        {"the DLL's short name", [](AddinProject& p) { p.regFilePath = "C:\\a\\GIZMO~1.DLL"; },
         "cannot write C:\\a\\GIZMO~1.DLL as the registration file: it is the add-in DLL"},
        {"a link of the readme",
         [](AddinProject& p) {
             p.readmePath = "C:\\a\\readme.txt";
             p.unregFilePath = "C:\\a\\notes.txt";
         },
         "cannot write C:\\a\\notes.txt as the unregistration file: it is the readme"},
        {"two outputs on one file", [](AddinProject& p) { p.unregFilePath = "C:\\a\\Old.reg"; },
         "cannot write C:\\a\\Old.reg as the unregistration file: the registration file is "
         "written there too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddinProject p = gizmo();
        c.change(p);
        const BuildFiles files = buildFiles(
            p, "", false, {}, [](std::string AddinProject::*) { return BuildFileSource(); });
        const auto problem = buildFilesProblem(files, p.dllFolder, fold, identityOf);
        EXPECT_EQ(problem ? problem->what + ": " + problem->reason : "", c.problem);
        // Without the identities the paths alone decide.
        if (*c.problem) {
            EXPECT_FALSE(buildFilesProblem(files, p.dllFolder, fold));
        }
    }
}

TEST(BuildFiles, ComparablePathsResolveAsWindowsDoes) {
    const struct {
        const char* path;
        const char* comparable;
    } cases[] = {
        {"C:\\A\\b\\..\\C.txt", "C:\\A\\C.TXT"},
        {"C:/a//b/./c.txt", "C:\\A\\B\\C.TXT"},
        {"C:\\..\\..\\x", "C:\\X"},  // nothing above the root
        {"\\\\Server\\Share\\Dir\\f.reg:stream", "\\\\SERVER\\SHARE\\DIR\\F.REG"},
        {"..\\rel\\f.reg", "..\\REL\\F.REG"},
        {"C:\\a\\f.reg .. ", "C:\\A\\F.REG"},
    };
    for (const auto& c : cases) EXPECT_EQ(comparablePath(c.path, fold), c.comparable) << c.path;
}

TEST(BuildFiles, TheSentenceStartsWithACapitalAndEndsWithAStop) {
    EXPECT_EQ(
        problemSentence({"cannot write C:\\a\\Gizmo.dll as the registration file (RegFileName)",
                         "it is the add-in DLL"}),
        "Cannot write C:\\a\\Gizmo.dll as the registration file (RegFileName): it is the add-in "
        "DLL.");
}

}  // namespace
}  // namespace vantrel
