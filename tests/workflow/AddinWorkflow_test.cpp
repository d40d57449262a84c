// The steps both front ends take: what each returns, and when each asks
// the front end's choices.
#include "workflow/AddinWorkflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeLauncher.h"
#include "tests/support/FakeRegistry.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/PeImages.h"

namespace vantrel {
namespace {

using test::MemoryFiles;

const char* const kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}";

class AddinWorkflowTest : public ::testing::Test {
protected:
    AddinWorkflowTest() {
        files.files[kDll] = test::imageWithResources("");
        project.dllPath = kDll;
        deriveNames(project);
        project.className = "Gizmo.Addin";
        project.clsid = kClsid;
        project.serverPath = kDll;
        project.menuName = "Gizmo";
        project.description = "Gizmo tools";
        project.installDir = "C:\\Gizmo";
        project.productName = "Gizmo";
    }
    AddinWorkflow workflow() {
        WorkflowTools tools{files,
                            registry,
                            launcher,
                            asciiCaseRules(),
                            "C:\\exe",
                            CodePage(),
                            [](const std::string& text) { return text; },
                            [] { return std::string("#NAME"); },
                            [] { return std::string("#NAME"); }};
        tools.makeRegistryFree = [this](const RegistryFreeRequest& request) {
            requests.push_back(request);
            return RegistryFreeOutcome{};
        };
        return AddinWorkflow(tools);
    }

    const std::string kDll = "C:\\a\\Gizmo.dll";
    MemoryFiles files;
    test::FakeRegistry registry;
    test::FakeLauncher launcher;
    AddinProject project;
    std::vector<RegistryFreeRequest> requests;
};

// The check answers with its first refusal: the values, then the builds,
// then the files; each front end words the refusal its own way.
TEST_F(AddinWorkflowTest, TheCheckRefusesValuesThenFilesAndSaysWhich) {
    using Values = BuildCheckRequest::Values;
    struct Case {
        const char* what;
        void (*change)(AddinProject&);
        Values values;
        std::optional<std::string> lostText;
        std::optional<BuildRefusal::Kind> refused;
    } cases[] = {
        {"complete", [](AddinProject&) {}, Values::Whole, {}, std::nullopt},
        {"no class yet",
         [](AddinProject& p) { p.clsid.clear(); },
         Values::ClassPending,
         {},
         std::nullopt},
        {"no class",
         [](AddinProject& p) { p.clsid.clear(); },
         Values::Whole,
         {},
         BuildRefusal::Kind::Values},
        {"a line break typed",
         [](AddinProject& p) { p.menuName = "Giz\r\nmo"; },
         Values::AsTyped,
         {},
         BuildRefusal::Kind::Values},
        {"a character the code page lost", [](AddinProject&) {}, Values::AsTyped,
         std::string("Menu Name: lost"), BuildRefusal::Kind::Values},
        {"the registration file on the DLL",
         [](AddinProject& p) { p.regFilePath = p.dllPath; },
         Values::Whole,
         {},
         BuildRefusal::Kind::Files},
        {"the values go first",
         [](AddinProject& p) {
             p.regFilePath = p.dllPath;
             p.menuName.clear();
         },
         Values::Whole,
         {},
         BuildRefusal::Kind::Values},
        {"only the files",
         [](AddinProject& p) {
             p.regFilePath = p.dllPath;
             p.menuName.clear();
         },
         Values::None,
         {},
         BuildRefusal::Kind::Files},
    };
    const AddinWorkflow steps = workflow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddinProject p = project;
        c.change(p);
        BuildCheckRequest request(windowFieldNames(), c.values);
        request.lostText = c.lostText;
        request.projectFile = "C:\\a\\Gizmo.vantrel";
        const auto refusal = steps.check(p, request);
        ASSERT_EQ(refusal.has_value(), c.refused.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->kind, *c.refused);
        if (refusal->kind == BuildRefusal::Kind::Files) {
            EXPECT_NE(refusal->files.what.find(kDll), std::string::npos) << refusal->files.what;
            EXPECT_EQ(refusal->files.reason, "it is the add-in DLL");
        } else {
            EXPECT_FALSE(refusal->message.empty());
        }
        if (c.lostText) {
            EXPECT_EQ(refusal->message, *c.lostText);
        }
    }
}

// Between the two registration files: what was written is said first, then
// the merge is asked; regedit runs as the choice says.
TEST_F(AddinWorkflowTest, BuildScriptAsksTheMergeBetweenTheFilesOfARegisteredAddin) {
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "the console" : "the window");
        launcher.runs.clear();
        std::vector<std::string> said;
        BuildScriptChoices choices;
        choices.afterRegFile = [&](const RegFilesOutcome& soFar) {
            EXPECT_TRUE(soFar.reg.ok());
            EXPECT_FALSE(soFar.unreg) << "the unregistration file came before the question";
            said.push_back("written");
        };
        choices.merge = [&] {
            said.push_back("merge?");
            return true;
        };
        choices.waitForMerge = wait;
        AddinWorkflow steps = workflow();
        const BuildScriptOutcome built = steps.buildScript(project, choices);
        EXPECT_EQ(said, (std::vector<std::string>{"written", "merge?"}));
        EXPECT_TRUE(built.regFilesWritten());
        EXPECT_TRUE(built.mergeOffered);
        ASSERT_TRUE(built.merge);
        ASSERT_EQ(launcher.runs.size(), 1u);
        EXPECT_NE(launcher.runs[0].commandLine.find("regedit.exe"), std::string::npos);
        EXPECT_NE(launcher.runs[0].commandLine.find(project.regFilePath), std::string::npos);
        EXPECT_EQ(launcher.runs[0].waited, wait);
        EXPECT_EQ(built.manifest.end, ManifestWritten::NotNeeded);
        EXPECT_TRUE(built.manifestsFine());
        EXPECT_TRUE(files.fileExists(project.unregFilePath));
    }
}

// Inventor loads it from its .addin: no merge is asked or run, the manifest
// is written; a write that fails is in the outcome, not told.
TEST_F(AddinWorkflowTest, BuildScriptOfARegistryFreeAddinWritesTheManifestAndNeverMerges) {
    project.dllIsDotNet = true;
    project.registryFree = true;
    BuildScriptChoices choices;
    choices.merge = [] {
        ADD_FAILURE() << "the merge was asked";
        return true;
    };
    AddinWorkflow steps = workflow();
    const BuildScriptOutcome built = steps.buildScript(project, choices);
    EXPECT_FALSE(built.mergeOffered);
    EXPECT_FALSE(built.merge);
    EXPECT_TRUE(launcher.runs.empty());
    EXPECT_EQ(built.manifest.end, ManifestWritten::Written);
    EXPECT_TRUE(files.fileExists(addinManifestPath(project)));
}

// The sign command signs a signed DLL again only once the front end has
// accepted it; an unsigned DLL asks nothing, and without an embedder
// nothing happens at all.
TEST_F(AddinWorkflowTest, MakingItRegistryFreeAsksBeforeTheSignCommandSignsTheDll) {
    project.signCommand = "sign.exe \"%1\"";
    struct Case {
        const char* what;
        bool signedDll;
        bool accept;
        bool asked;
        const char* commandHandedOn;
    } cases[] = {
        {"unsigned", false, false, false, "sign.exe \"%1\""},
        {"signed, declined", true, false, true, ""},
        {"signed, accepted", true, true, true, "sign.exe \"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        requests.clear();
        files.files[kDll] =
            c.signedDll ? test::signedImage(0x200, 0x40) : test::imageWithResources("");
        AddinProject p = project;
        bool asked = false;
        const auto made = workflow().makeRegistryFree(p, [&] {
            asked = true;
            return c.accept;
        });
        ASSERT_TRUE(made);
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].signCommand, c.commandHandedOn);
        EXPECT_EQ(requests[0].facts.clsid, kClsid);
        // As a new pick would find it: the server is the DLL itself.
        EXPECT_EQ(p.serverPath, kDll);
    }

    AddinWorkflow none(WorkflowTools{files, registry, launcher, asciiCaseRules(), "", CodePage(),
                                     nullptr, nullptr, nullptr});
    AddinProject p = project;
    EXPECT_FALSE(none.makeRegistryFree(p, [] { return true; }));
}

// A pick keeps nothing of the last DLL's class beside the new DLL's names.
TEST_F(AddinWorkflowTest, APickTakesTheNewNamesAndNothingOfTheLastClass) {
    project.registryFree = true;
    files.files["C:\\b\\Other.dll"] = test::imageWithResources("");
    workflow().pickDll(project, "C:\\b\\Other.dll");
    EXPECT_EQ(project.dllFolder, "C:\\b\\");
    EXPECT_EQ(project.dllBaseName, "Other");
    EXPECT_EQ(project.regFilePath, "C:\\b\\Reg-Other.reg");
    EXPECT_TRUE(project.className.empty());
    EXPECT_TRUE(project.clsid.empty());
    EXPECT_TRUE(project.serverPath.empty());
    EXPECT_FALSE(project.registryFree);
}

}  // namespace
}  // namespace vantrel
