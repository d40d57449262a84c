// The catalogue's algorithm over a small in-memory registry: the filter, the
// description forms, the match, and the registration offer with its nesting.
#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"

#include <gtest/gtest.h>

#include <set>

#include "registry/CaseFold.h"
#include "tests/support/FakeLauncher.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeRegistry.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WindowPick.h"

namespace vantrel {
namespace {

using test::Asked;
using test::okBox;
using test::yesNoBox;

// The question asked when a pick finds no class; the log shows it merely as "ask", so the exact
// text is checked through this.
const Asked kOffer = yesNoBox(kMsgDllNotFound, kTitleAddToRegistry);
const Asked kFailed = okBox(kMsgRegsvr32Failed);

// Every outside effect of a match, in the order it happened.
using Log = std::vector<std::string>;

// A prompt that also writes each question into the shared log.
class LoggingPrompt : public test::ScriptedPrompt {
public:
    // Keeps a reference, so the log has to outlive the prompt.
    explicit LoggingPrompt(Log& log) : log_(log) {}
    Answer ask(const std::string& text, const std::string& title, Buttons buttons,
               Icon icon) override {
        // A yes/no question is logged as the bare word "ask", any other box with its text: a
        // failure box gives "tell: " and the message. The expected logs below rely on this
        // difference.
        log_.push_back(buttons == Buttons::YesNo ? "ask" : "tell: " + text);
        return ScriptedPrompt::ask(text, title, buttons, icon);
    }

private:
    Log& log_;
};

// Each registration is logged; only the scripted ones may run.
test::FakeLauncher loggingLauncher(Log& log) {
    // The hook holds the log by reference, so the log has to outlive the launcher. It also fires
    // for a start that is scripted to fail, which is why refused attempts show "register" in the
    // logs too.
    test::FakeLauncher launcher;
    launcher.onlyScripted = true;
    launcher.whileRunning = [&log] { log.push_back("register"); };
    return launcher;
}

// Runs the catalogue over fakes that share one log, so a test can check the order of questions,
// registrations, window events and enabling as a single list. Runs are scripted through
// launcher_.ends, one entry for each start, and answers through prompt_.
class CatalogueTest : public ::testing::Test {
protected:
    // Reads the class list first, so registry changes made by the test before the call are seen.
    // Changes made by a scripted run come later and can be found only by the catalogue's own
    // rescan.
    void match() {
        catalogue_.readClassList();
        test::pickAsTheWindow(
            catalogue_, project_, prompt_, [this] { log_.push_back("enable"); },
            [this] {
                log_.push_back("events");
                // Stands for the window's answer after its events: true lets the attempt go on to
                // its rescan. A test that needs the window closed calls pickAsTheWindow itself.
                return windowOpen_;
            });
        expectRegistrationsWaitedForAndElevated();
    }
    // The rescan must see what a registration did, and registering writes
    // the machine's classes.
    void expectRegistrationsWaitedForAndElevated() {
        // Checks all runs still held by the launcher. With no run the loop does nothing, so this
        // also suits tests that register nothing.
        for (const auto& run : launcher_.runs) {
            EXPECT_TRUE(run.waited) << run.commandLine;
            EXPECT_EQ(run.windowStyle, kStyleNormalNoFocus);
            EXPECT_EQ(run.elevation, Elevation::Administrator);
        }
    }

    // Declared first, because the launcher and the prompt take references to it while they are
    // being built. For the same reason registry_ and launcher_ stand before catalogue_.
    Log log_;
    test::FakeRegistry registry_;
    test::FakeLauncher launcher_ = loggingLauncher(log_);
    LoggingPrompt prompt_{log_};
    // The ASCII rules make the results independent of the machine's code page.
    ClassCatalogue catalogue_{registry_, launcher_, asciiCaseRules()};
    AddinProject project_;
    bool windowOpen_ = true;
};

TEST_F(CatalogueTest, LoadKeepsClassNamesInOrderAndDropsTheOtherKeys) {
    // Names that start with a dot go, and so do "*", "CLSID", "AppID" and "Component Categories"
    // when spelt exactly so. The near misses stay: "clsid" in small letters, "*.x", and " CLSID"
    // with its leading space.
    registry_.setRootKeys({".dll", "*", "A.Class", "CLSID", "AppID", "Component Categories",
                           "clsid", "appid", "B.Class", ".", "*.x", "Component categories", "x.y",
                           " CLSID"});
    catalogue_.readClassList();
    EXPECT_EQ(catalogue_.classNames,
              (std::vector<std::string>{"A.Class", "clsid", "appid", "B.Class", "*.x",
                                        "Component categories", "x.y", " CLSID"}));

    // Both keys are dropped, so the list must end up empty; a second read that only added to the
    // first would still show the old names.
    registry_.setRootKeys({".a", "CLSID"});
    catalogue_.readClassList();
    EXPECT_TRUE(catalogue_.classNames.empty());
}

// describeClass returns the text and leaves the CLSID and server in foundClsid and
// foundServerPath. It is called here without a class list, as it looks the name up directly.
TEST_F(CatalogueTest, DescriptionHasThreeFormsAndSetsTheLookupValues) {
    registry_.addClass("In.Proc", "{1}", "C:\\in.dll");
    registry_.addClass("Local.Only", "{2}", "C:\\local.exe", "LocalServer32");
    registry_.addClass("No.Server", "{3}", "");
    // One CLSID with both kinds of server. The class added for it below has no server of its own,
    // so these two values decide, and InProcServer32 must win over LocalServer32.
    registry_.setValue("CLSID\\{4}\\InProcServer32", "C:\\both-in.dll");
    registry_.setValue("CLSID\\{4}\\LocalServer32", "C:\\both-local.exe");
    registry_.addClass("Both", "{4}", "");

    struct Case {
        const char* name;
        const char* descr;
        const char* clsid;
        const char* server;
    };
    // Run in this order: a class without a CLSID keeps the previous server.
    const Case cases[] = {
        {"In.Proc", "CLSID = {1}\r\nInProcServer = C:\\in.dll\r\n", "{1}", "C:\\in.dll"},
        {"Not.There", "CLSID not found", "", "C:\\in.dll"},
        {"Local.Only", "CLSID = {2}\r\nInProcServer = C:\\local.exe\r\n", "{2}", "C:\\local.exe"},
        {"Both", "CLSID = {4}\r\nInProcServer = C:\\both-in.dll\r\n", "{4}", "C:\\both-in.dll"},
        {"No.Server", "CLSID = {3}\r\n", "{3}", ""},
    };
    // The order shows what is kept: "Not.There" empties the CLSID but still has C:\in.dll from the
    // row before, whereas "No.Server", which has a CLSID, sets the server to empty.
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue_.describeClass(c.name), c.descr) << c.name;
        EXPECT_EQ(catalogue_.foundClsid, c.clsid) << c.name;
        EXPECT_EQ(catalogue_.foundServerPath, c.server) << c.name;
    }
}

// The picked path is searched for in each class's server value, ignoring case, and the first class
// in registry order that holds it is taken.
TEST_F(CatalogueTest, FirstClassContainingThePathInAnyCaseWins) {
    registry_.addClass("Other", "{0}", "C:\\Other\\other.dll");
    registry_.addClass("Local", "{1}", "\"C:\\Dev\\SERVER.exe\" /automation", "LocalServer32");
    registry_.addClass("First", "{2}", "C:\\Dev\\Addin.dll");
    // This server contains the whole path of "First" as well, so only the order of the classes can
    // decide between the two.
    registry_.addClass("Second", "{3}", "D:\\Copy\\C:\\Dev\\Addin.dll");

    struct Case {
        const char* dll;
        const char* className;
        const char* clsid;
        const char* server;
    };
    const Case cases[] = {
        {"c:\\dev\\ADDIN.DLL", "First", "{2}", "C:\\Dev\\Addin.dll"},
        {"C:\\Dev\\server.EXE", "Local", "{1}", "\"C:\\Dev\\SERVER.exe\" /automation"},
        // The match is containment, so a path inside another path counts.
        {"Dev\\Addin", "First", "{2}", "C:\\Dev\\Addin.dll"},
    };
    for (const Case& c : cases) {
        // A new project for each row, so that a pick that finds nothing could not pass on the
        // values of the row before.
        project_ = AddinProject();
        project_.dllPath = c.dll;
        log_.clear();
        match();
        EXPECT_EQ(project_.className, c.className) << c.dll;
        EXPECT_EQ(project_.clsid, c.clsid) << c.dll;
        EXPECT_EQ(project_.serverPath, c.server) << c.dll;
        // A match found at once enables the buttons once and asks nothing.
        EXPECT_EQ(log_, Log{"enable"}) << c.dll;
    }
    EXPECT_TRUE(prompt_.asked.empty());
}

TEST_F(CatalogueTest, NoLeavesTheEarlierMatchAndButtonsAlone) {
    registry_.addClass("Earlier", "{1}", "C:\\Earlier.dll");
    project_.dllPath = "C:\\Earlier.dll";
    match();
    // A copy of the match to be preserved. Only dllPath changes afterwards, so the three fields
    // compared below can differ only if the pick touched them.
    const AddinProject before = project_;

    project_.dllPath = "C:\\Missing.dll";
    prompt_.answer({Answer::No});
    log_.clear();
    match();

    // Neither "enable" nor "events": a No ends the pick without a trace in the window.
    EXPECT_EQ(log_, Log{"ask"});
    EXPECT_EQ(prompt_.asked, std::vector<Asked>{kOffer});
    EXPECT_EQ(project_.className, before.className);
    EXPECT_EQ(project_.clsid, before.clsid);
    EXPECT_EQ(project_.serverPath, before.serverPath);
}

TEST_F(CatalogueTest, YesRegistersWaitsRescansAndFindsTheNewClass) {
    project_.dllPath = "C:\\New Folder\\New.dll";
    // The run starts, ends with exit code 0 and adds the class as it ends. The class therefore
    // cannot be found by the first scan, only by one made after the run.
    launcher_.ends.push_back(
        {true, 0, [this] { registry_.addClass("New.Addin", "{9}", "C:\\New Folder\\New.dll"); }});
    prompt_.answer({Answer::Yes});
    match();

    EXPECT_EQ(launcher_.commandLines(),
              std::vector<std::string>{
                  "\"C:\\windows\\system32\\regsvr32.exe\" /s \"C:\\New Folder\\New.dll\""});
    // The first "enable" comes from the rescan that found the class, the second from the attempt
    // itself once the Yes has been dealt with.
    EXPECT_EQ(log_, (Log{"ask", "register", "events", "enable", "enable"}));
    EXPECT_EQ(project_.className, "New.Addin");
    EXPECT_EQ(project_.clsid, "{9}");
}

TEST_F(CatalogueTest, TheDllsBitnessPicksTheViewAndTheRegsvr32) {
    // Each platform gives the program's bitness, then that of Windows. A 32-bit program on 64-bit
    // Windows reaches the 64-bit tool through Sysnative, since system32 is redirected for it. A
    // DLL of unknown bitness gets the program's own view and system folder.
    const struct {
        Platform platform;
        Bits dll;
        RegView view;
        const char* regsvr32;
    } cases[] = {
        {{Bits::X86, Bits::X64}, Bits::X64, RegView::Bits64, "C:\\windows\\Sysnative"},
        {{Bits::X86, Bits::X64}, Bits::X86, RegView::Bits32, "C:\\windows\\SysWOW64"},
        {{Bits::X64, Bits::X64}, Bits::X86, RegView::Bits32, "C:\\windows\\SysWOW64"},
        {{Bits::X64, Bits::X64}, Bits::X64, RegView::Bits64, "C:\\windows\\system32"},
        {{Bits::X64, Bits::X64}, Bits::Unknown, RegView::Own, "C:\\windows\\system32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regsvr32);
        // The class registered in the row before must be gone, or the pick would match at once and
        // run no tool.
        registry_.clear();
        // A class that does not match, so the first scan has something to look up before it makes
        // the offer.
        registry_.addClass("Other.Addin", "{1}", "C:\\Other.dll");
        launcher_.runs.clear();
        launcher_.platformSeen = c.platform;
        project_.dllBits = c.dll;
        project_.dllPath = "C:\\Addins\\Gadget.dll";
        launcher_.ends.push_back(
            {true, 0,
             [this] { registry_.addClass("Gadget.Addin", "{2}", "C:\\Addins\\Gadget.dll"); }});
        prompt_.answer({Answer::Yes});
        match();

        EXPECT_EQ(launcher_.commandLines(),
                  std::vector<std::string>{"\"" + std::string(c.regsvr32) +
                                           "\\regsvr32.exe\" /s \"C:\\Addins\\Gadget.dll\""});
        // The first scan and the rescan must both stay in the one view. A read in the other could
        // find a class of the wrong bitness, or miss the one just registered.
        EXPECT_EQ(registry_.viewsRead(), std::set<RegView>{c.view});
        EXPECT_EQ(project_.className, "Gadget.Addin");
    }
}

// The registry first; the DLL's own declaration when the registry knows no
// class, or a different one; the old question only when neither knows one.
TEST_F(CatalogueTest, TheRegistryFirstThenTheClassTheDllDeclares) {
    // The CLSID that the DLL declares, and another that an outdated registration may hold. Both
    // are complete GUIDs, as the catalogue has to compare them.
    const std::string own = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
    const std::string stale = "{11111111-2222-3333-4444-555555555555}";
    const std::string dll = "C:\\Addins\\Gadget.dll";
    // The same path as the picked DLL but in other letters. It still matches, and the spelling
    // found in serverPath shows whether the registry or the DLL's own declaration supplied the
    // result.
    const std::string registeredServer = "c:\\addins\\GADGET.dll";
    // Each row sets what the registry and the DLL know, then what the project must hold and what
    // happens on the way. With the same class on both sides, whatever its letters, the registry's
    // values stay and registryFree is true. With different classes the DLL's own wins and a
    // message follows.
    const struct {
        const char* what;
        std::string registered;  // the registered class's CLSID; empty: none
        DeclarationSource source;
        bool dotNet, netCore;
        // All three are empty when neither side knows a class, as project_ starts out empty in
        // each row.
        std::string className, clsid, server;
        bool registryFree;
        // Tells the three endings apart: "ask" for the offer to register, "tell" for a message,
        // "enable" alone for a silent match. A .NET 8 DLL without a class gets a message in place
        // of the offer.
        Log log;
    } cases[] = {
        {"registry only",
         stale,
         DeclarationSource::None,
         false,
         false,
         "Reg.Class",
         stale,
         registeredServer,
         false,
         {"enable"}},
        {"DLL only, native",
         "",
         DeclarationSource::EmbeddedManifest,
         false,
         false,
         "Own.Class",
         own,
         dll,
         true,
         {"enable"}},
        {"DLL only, .NET 8",
         "",
         DeclarationSource::NetMetadata,
         true,
         true,
         "Own.Class",
         own,
         dll,
         true,
         {"enable"}},
        {"both, the same class in other letters",
         "{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}",
         DeclarationSource::EmbeddedManifest,
         false,
         false,
         "Reg.Class",
         "{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}",
         registeredServer,
         true,
         {"enable"}},
        {"both, a stale registration",
         stale,
         DeclarationSource::NetMetadata,
         true,
         false,
         "Own.Class",
         own,
         dll,
         true,
         {"enable", "tell: " + staleRegistrationMessage(stale, own)}},
        {"neither, native", "", DeclarationSource::None, false, false, "", "", "", false, {"ask"}},
        {"neither, .NET Framework",
         "",
         DeclarationSource::None,
         true,
         false,
         "",
         "",
         "",
         false,
         {"ask"}},
        {"neither, .NET 8",
         "",
         DeclarationSource::None,
         true,
         true,
         "",
         "",
         "",
         false,
         {std::string("tell: ") + kMsgNetCoreNoClass}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry_.clear();
        // Keeps the registry from being empty in the rows without a registered class, so "neither"
        // means searched and not found.
        registry_.addClass("Other", "{0}", "C:\\Other.dll");
        if (!c.registered.empty()) registry_.addClass("Reg.Class", c.registered, registeredServer);
        project_ = AddinProject();
        project_.dllPath = dll;
        project_.dllIsDotNet = c.dotNet;
        // Set apart from the declaration below, because a DLL that declares no class can still be
        // a .NET 8 one, and this decides between the message and the offer.
        project_.declaration.netCore = c.netCore;
        if (c.source != DeclarationSource::None)
            project_.declaration = AddinDeclaration{"Own.Class", own, c.source, c.netCore};
        log_.clear();
        // Scripted just for the rows that expect the question, so no unused answer is left for a
        // later row.
        if (c.log == Log{"ask"}) prompt_.answer({Answer::No});
        match();
        EXPECT_EQ(project_.className, c.className);
        EXPECT_EQ(project_.clsid, c.clsid);
        EXPECT_EQ(project_.serverPath, c.server);
        EXPECT_EQ(project_.registryFree, c.registryFree);
        // A .NET DLL counts as loadable without registration even if no class was found for it; a
        // native one needs registryFree.
        EXPECT_EQ(loadsUnregistered(project_), c.dotNet || c.registryFree);
        EXPECT_EQ(log_, c.log);
        // No row may start a registration: the offers are answered with No, and the other rows
        // never ask.
        EXPECT_TRUE(launcher_.commandLines().empty());
        prompt_.asked.clear();
    }
}

TEST_F(CatalogueTest, TheStaleRegistrationMessageNamesBothClasses) {
    // Spelt out in full because the table test above builds its expected message with this same
    // function and so would not notice a change in the wording. The registry's class comes first,
    // the DLL's second.
    EXPECT_EQ(staleRegistrationMessage("{1}", "{2}"),
              "The registry has the class {1} for this DLL, but the DLL declares {2} itself; the "
              "registration is probably left from an older build.\r\nThe DLL's own class is "
              "used.");
}

// Covers the forms a CodeBase can take: the scheme is accepted in any letter case, a host name
// becomes a network path, and text that is no file URL comes back unchanged. Each escape gives one
// byte: %2B becomes "+", and %C3%A9 becomes two bytes, not one character.
TEST(CodeBasePath, TurnsRegAsmsFileUrlsIntoWindowsPaths) {
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///C:/Dev/My%20Addin/bin/MyAddin.dll", "C:\\Dev\\My Addin\\bin\\MyAddin.dll"},
        {"FILE:///c:/a%2Bb/%e9t%C3%A9.dll", "c:\\a+b\\\xe9t\xc3\xa9.dll"},
        {"file://server/share/Addin.dll", "\\\\server\\share\\Addin.dll"},
        {"file:///C:/100%/x%4.dll", "C:\\100%\\x%4.dll"},  // no escape: kept as it is
        {"C:\\Plain\\Path.dll", "C:\\Plain\\Path.dll"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(codeBasePath(c.url), c.path) << c.url;
}

// RegAsm /codebase: the server is the runtime's loader, the assembly is in CodeBase.
TEST_F(CatalogueTest, ADotNetClassIsFoundByItsCodeBase) {
    const std::string clsid = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
    // The loader's name alone must not match. This class has a CodeBase too, but one that points
    // to another assembly.
    registry_.addClass("Other.Net", "{1}", "C:\\Windows\\System32\\mscoree.dll");
    registry_.setValue("CLSID\\{1}\\InProcServer32|CodeBase", "file:///C:/Other/Other.dll");
    registry_.addClass("NoCodeBase.Net", "{2}", "mscoree.dll");
    registry_.addClass("VantrelTest.DotNetAddin", clsid, "mscoree.dll");
    // The %20 has to be decoded and the slashes turned round before this can match the picked
    // path.
    registry_.setValue("CLSID\\" + clsid + "\\InProcServer32|CodeBase",
                       "file:///C:/Dev/My%20Addin/DotNetAddin.dll");
    // Holds the picked path as a plain server value. As it comes later in the registry, it would
    // win only if the CodeBase of the class before it were ignored.
    registry_.addClass("Later.Net", "{3}", "C:\\Dev\\My Addin\\DotNetAddin.dll");
    project_.dllPath = "c:\\dev\\my addin\\DotNetAddin.dll";
    match();

    EXPECT_EQ(log_, Log{"enable"});
    EXPECT_EQ(project_.className, "VantrelTest.DotNetAddin");
    EXPECT_EQ(project_.clsid, clsid);
    // The path decoded from the CodeBase, in the URL's own letters: neither "mscoree.dll" nor the
    // small letters of the pick.
    EXPECT_EQ(project_.serverPath, "C:\\Dev\\My Addin\\DotNetAddin.dll");
    // Without a CodeBase the server value is reported as it stands.
    EXPECT_EQ(catalogue_.describeClass("NoCodeBase.Net"),
              "CLSID = {2}\r\nInProcServer = mscoree.dll\r\n");
}

TEST_F(CatalogueTest, ADotNetAddinIsRegisteredByTheRegAsmOfItsBitness) {
    // The bitness picks Framework64 or Framework. A non-zero exit code leads to a rescan, a second
    // question and the failure message. Without a framework the Yes brings a message and nothing
    // is started, so the list of command lines is empty.
    const struct {
        Bits dll;
        bool framework;
        unsigned long exitCode;
        std::vector<std::string> commandLines;
        Log log;
    } cases[] = {
        {Bits::X64,
         true,
         0,
         {"\"C:\\windows\\Microsoft.NET\\Framework64\\v4.0.30319\\RegAsm.exe\" /codebase "
          "\"C:\\Net\\Addin.dll\""},
         {"ask", "register", "events", "enable", "enable"}},
        {Bits::X86,
         true,
         100,
         {"\"C:\\windows\\Microsoft.NET\\Framework\\v4.0.30319\\RegAsm.exe\" /codebase "
          "\"C:\\Net\\Addin.dll\""},
         {"ask", "register", "events", "ask", "enable", "tell: RegAsm failed to execute"}},
        {Bits::X64, false, 0, {}, {"ask", std::string("tell: ") + kMsgNoDotNetFramework}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLines.empty() ? "no framework" : c.commandLines[0]);
        registry_.clear();
        log_.clear();
        launcher_.runs.clear();
        launcher_.frameworkInstalled = c.framework;
        project_.dllPath = "C:\\Net\\Addin.dll";
        project_.dllIsDotNet = true;
        project_.dllBits = c.dll;
        // An end is scripted only where a run is expected, so the row without a framework leaves
        // nothing unused behind.
        if (c.framework) {
            launcher_.ends.push_back({true, c.exitCode, [this, &c] {
                                          // A failed RegAsm registers nothing, so its rescan finds
                                          // no class and asks again. The row is captured by
                                          // reference, which holds because the run ends within
                                          // this pass of the loop.
                                          if (c.exitCode != 0) return;
                                          registry_.addClass("Net.Addin", "{5}", "mscoree.dll");
                                          registry_.setValue("CLSID\\{5}\\InProcServer32|CodeBase",
                                                             "file:///C:/Net/Addin.dll");
                                      }});
        }
        // The failing run asks twice and needs a No to stop. The others ask once: either the class
        // is found, or there is no tool to run.
        prompt_.answer(c.framework && c.exitCode
                           ? std::initializer_list<Answer>{Answer::Yes, Answer::No}
                           : std::initializer_list<Answer>{Answer::Yes});
        match();
        EXPECT_EQ(launcher_.commandLines(), c.commandLines);
        EXPECT_EQ(log_, c.log);
    }
}

// Each Yes starts an attempt whose rescan asks again inside it, so three are open at once when the
// No arrives. They then finish from the inside out, which is why the reports come after all the
// questions.
TEST_F(CatalogueTest, FailedAttemptsReportAfterTheirRescanInnermostFirst) {
    project_.dllPath = "C:\\Missing.dll";
    // Not started; started but failed; succeeded without registering it.
    launcher_.ends = {{false, 0, nullptr}, {true, 5, nullptr}, {true, 0, nullptr}};
    prompt_.answer({Answer::Yes, Answer::Yes, Answer::Yes, Answer::No});
    match();

    const std::string failed = "tell: " + std::string(kMsgRegsvr32Failed);
    // After the fourth "ask" the third attempt only enables, since its tool reported success. The
    // second and then the first enable and report their failures.
    EXPECT_EQ(log_,
              (Log{"ask", "register", "events", "ask", "register", "events", "ask", "register",
                   "events", "ask", "enable", "enable", failed, "enable", failed}));
    EXPECT_EQ(prompt_.asked.back(), kFailed);
    EXPECT_TRUE(project_.className.empty());
}

// The declined attempt runs inside the refused one, so the log shows how the inner end affects the
// outer report.
TEST_F(CatalogueTest, ARefusedStartSaysWhyAndADeclinedElevationStopsAtOnce) {
    project_.dllPath = "C:\\Missing.dll";
    // The fourth part of each end says why the start failed. It decides between trying again and
    // stopping, and its last text is the system's reason, which the message for a refused start
    // repeats.
    launcher_.ends = {
        {false, 0, nullptr, {LaunchProblem::NotStarted, "regsvr32.exe", "File not found."}},
        {false, 0, nullptr, {LaunchProblem::Declined, "regsvr32.exe", "Canceled."}}};
    prompt_.answer({Answer::Yes, Answer::Yes});
    match();

    // The declined attempt stops at once: no rescan and no further question;
    // the attempt around it still reports its own refusal, with the reason.
    const std::string declined =
        "tell: regsvr32.exe was not started: administrator permission was declined.\r\n"
        "Nothing was changed.";
    const std::string refused =
        "tell: regsvr32 failed to execute\r\n\r\n"
        "regsvr32.exe could not be started: File not found.";
    // No "events" follow the second "register": a declined elevation skips the window's events and
    // the rescan. The outer attempt still enables and reports afterwards.
    EXPECT_EQ(log_,
              (Log{"ask", "register", "events", "ask", "register", declined, "enable", refused}));
    EXPECT_TRUE(project_.className.empty());
}

// Both starts fail, so with the window open each attempt would end with an "enable" and a message.
// Their absence shows that closing it ends the outer attempt as well as the inner one.
TEST_F(CatalogueTest, AWindowClosedDuringTheEventsStopsEveryAttempt) {
    project_.dllPath = "C:\\Missing.dll";
    launcher_.ends = {{false, 0, nullptr}, {false, 0, nullptr}};
    prompt_.answer({Answer::Yes, Answer::Yes});
    // The first attempt's events run normally, the second's close the window.
    int events = 0;
    // Read while the registry is still empty, and before the key below is set. The name can
    // therefore reach classNames only through a rescan. The fixture's match() would read the list
    // again and spoil this.
    catalogue_.readClassList();
    registry_.setRootKeys({"Would.Be.Rescanned"});
    test::pickAsTheWindow(
        catalogue_, project_, prompt_, [this] { log_.push_back("enable"); },
        [&] {
            log_.push_back("events");
            // True for the first call, false for the second: the window closes during the second
            // attempt's events.
            return ++events < 2;
        });

    // Nothing follows the second "events": no question, no enabling and no failure box, as there
    // is no window left to show them.
    EXPECT_EQ(log_, (Log{"ask", "register", "events", "ask", "register", "events"}));
    // The rescan after the first attempt ran; none after the second.
    EXPECT_EQ(catalogue_.classNames, std::vector<std::string>{"Would.Be.Rescanned"});
}

// The needle is folded by the test before the search, while the text is handed over as it is;
// containsFolded folds that side itself.
struct FoldCase {
    const char* text;
    const char* needle;
    bool found;
};

// An empty needle is found in any text. In "xxAbAbABC" the try at index 2 fails on its fifth
// letter and the match starts at index 4, inside the failed stretch, so a search must not skip
// past it. The bracket row pairs characters that differ by 0x20 just as letters do, "[" with "{",
// and would match if folding merely flipped that bit.
TEST(CaseFold, AsciiLettersMatchInAnyCaseAndNothingElseDoes) {
    const FoldCase cases[] = {
        {"InProcServer = C:\\Dev\\Addin.dll\r\n", "c:\\DEV\\addin.DLL", true},
        {"abc", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {"xxAbAb", "ababc", false},
        {"xxAbAbABC", "ababc", true},
        {"C:\\PROGRA~1\\Addin.dll", "C:\\Program Files\\Addin.dll", false},
        // Only A to Z fold; the brackets and signs next to them do not.
        {"[\\]^_`", "{|}~\x7f@", false},
        {"\xc9t\xe9", "\xe9T\xe9", false},
    };
    // The same rules must fold the needle and drive the search; a needle folded by other rules
    // could miss text that matches.
    const CaseRules& ascii = asciiCaseRules();
    for (const FoldCase& c : cases)
        EXPECT_EQ(containsFolded(c.text, foldCase(c.needle, ascii), ascii), c.found)
            << c.text << " / " << c.needle;
}

}  // namespace
}  // namespace vantrel
