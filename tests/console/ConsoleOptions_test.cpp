// The console program's command line: good ones give the window's record
// with the derived names, bad ones one line that says what is wrong.
#include "console/ConsoleOptions.h"
#include "common/Sentence.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

// Relative paths as the program resolves them, from a known folder.
std::string fromWork(const std::string& path) {
    return path.find(':') == std::string::npos ? "C:\\work\\" + path : path;
}

ParsedCommandLine parse(const Args& args) { return parseCommandLine(args, fromWork); }

TEST(ConsoleOptions, OnlyTheDllGivesTheWindowsDefaultsAndTheWholeRoad) {
    const ParsedCommandLine parsed = parse({"--dll", "C:\\Add ins\\Gizmo.dll"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const ConsoleOptions& o = parsed.options;
    const AddinProject& p = o.project;
    EXPECT_EQ(o.request, ConsoleRequest::Run);
    EXPECT_EQ(p.dllPath, "C:\\Add ins\\Gizmo.dll");
    EXPECT_EQ(p.regFilePath, "C:\\Add ins\\Reg-Gizmo.reg");
    EXPECT_EQ(p.unregFilePath, "C:\\Add ins\\UnReg-Gizmo.reg");
    EXPECT_EQ(p.installerName, "InstGizmo.exe");
    EXPECT_EQ(p.uninstallerName, "UninstGizmo.exe");
    const AddinProject window;  // the fields the window starts with
    EXPECT_EQ(p.installDir, window.installDir);
    EXPECT_EQ(p.minInventorVersion, window.minInventorVersion);
    EXPECT_EQ(p.productVersion, window.productVersion);
    EXPECT_EQ(p.r6Category, window.r6Category);
    EXPECT_EQ(p.signCommand, "");  // unsigned unless asked
    EXPECT_TRUE(o.writeReg);
    EXPECT_FALSE(o.writeScript);
    EXPECT_TRUE(o.compile);
    EXPECT_FALSE(o.registerDll);
    EXPECT_FALSE(o.merge);
}

TEST(ConsoleOptions, EveryValueReachesItsField) {
    const ParsedCommandLine parsed = parse({"--dll",
                                            "D:\\b\\Gizmo.dll",
                                            "--reg-file",
                                            "D:\\r\\In.reg",
                                            "--unreg-file=D:\\r\\Out.reg",
                                            "--menu",
                                            "Gizmo \"Pro\"",
                                            "--description=--fast tools",
                                            "--inventor-version",
                                            "11",
                                            "--no-r6",
                                            "--install-dir",
                                            "$PROGRAMFILES\\Gizmo",
                                            "--product",
                                            "Gizmo \xE9",
                                            "--product-version",
                                            "2.3.4",
                                            "--readme",
                                            "docs\\Readme.txt",
                                            "--license",
                                            "D:\\L.txt",
                                            "--installer",
                                            "Setup Gizmo.exe",
                                            "--uninstaller",
                                            "Remove.exe",
                                            "--register",
                                            "--merge",
                                            "--write-script",
                                            "--sign",
                                            "signtool sign /f C:\\k.pfx \"%1\""});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const ConsoleOptions& o = parsed.options;
    const AddinProject& p = o.project;
    EXPECT_EQ(p.regFilePath, "D:\\r\\In.reg");
    EXPECT_EQ(p.unregFilePath, "D:\\r\\Out.reg");
    EXPECT_EQ(p.menuName, "Gizmo \"Pro\"");
    EXPECT_EQ(p.description, "--fast tools");
    // An older project's "greater than 11" is 2008 and later.
    EXPECT_EQ(p.firstRelease, "2008");
    EXPECT_EQ(p.minInventorVersion, "");
    EXPECT_FALSE(p.r6Category);
    EXPECT_EQ(p.installDir, "$PROGRAMFILES\\Gizmo");  // a folder on the target, kept as given
    EXPECT_EQ(p.productName, "Gizmo \xE9");
    EXPECT_EQ(p.productVersion, "2.3.4");
    EXPECT_EQ(p.readmePath, "C:\\work\\docs\\Readme.txt");
    EXPECT_EQ(p.licensePath, "D:\\L.txt");
    EXPECT_EQ(p.installerName, "Setup Gizmo.exe");  // a name beside the DLL, kept as given
    EXPECT_EQ(p.uninstallerName, "Remove.exe");
    EXPECT_EQ(p.signCommand, "signtool sign /f C:\\k.pfx \"%1\"");  // a command, not a path
    EXPECT_TRUE(o.registerDll);
    EXPECT_TRUE(o.merge);
    EXPECT_FALSE(o.writeReg);
    EXPECT_TRUE(o.writeScript);
    EXPECT_FALSE(o.compile);
}

// --msi alone writes the .addin it installs first, and builds no NSIS
// installer; beside other steps it is one more.
TEST(ConsoleOptions, TheMsiIsAStepOfItsOwnWithItsPublisherAndCode) {
    const struct {
        std::vector<std::string> args;
        bool writeReg, compile;
    } cases[] = {
        {{"--dll", "C:\\a\\G.dll", "--msi"}, true, false},
        {{"--dll", "C:\\a\\G.dll", "--msi", "--compile"}, false, true},
        {{"--dll", "C:\\a\\G.dll", "--msi", "--write-reg"}, true, false},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_TRUE(parsed.options.msi);
        EXPECT_EQ(parsed.options.writeReg, c.writeReg);
        EXPECT_EQ(parsed.options.compile, c.compile);
    }
    const ParsedCommandLine parsed =
        parse({"--dll", "C:\\a\\G.dll", "--publisher", "Gizmo Works", "--upgrade-code",
               "{0A1B2C3D-0000-4000-8000-000000000001}"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_FALSE(parsed.options.msi);
    EXPECT_EQ(parsed.options.project.publisher, "Gizmo Works");
    EXPECT_EQ(parsed.options.project.upgradeCode, "{0A1B2C3D-0000-4000-8000-000000000001}");
    EXPECT_EQ(parsed.options.givenKeys, (std::set<std::string>{"Publisher", "UpgradeCode"}));
}

TEST(ConsoleOptions, ARelativeDllDerivesItsNamesFromTheCurrentFolder) {
    const ParsedCommandLine parsed = parse({"--dll", "Gizmo.dll", "--reg-file", "out\\R.reg"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.project.dllPath, "C:\\work\\Gizmo.dll");
    EXPECT_EQ(parsed.options.project.dllFolder, "C:\\work\\");
    EXPECT_EQ(parsed.options.project.regFilePath, "C:\\work\\out\\R.reg");
    EXPECT_EQ(parsed.options.project.unregFilePath, "C:\\work\\UnReg-Gizmo.reg");
}

TEST(ConsoleOptions, HelpAndVersionWinOverEverythingElse) {
    const struct {
        Args args;
        ConsoleRequest request;
    } cases[] = {
        {{"--help"}, ConsoleRequest::Help},       {{"--bogus", "-h"}, ConsoleRequest::Help},
        {{"/?"}, ConsoleRequest::Help},           {{"--version", "--help"}, ConsoleRequest::Help},
        {{"--version"}, ConsoleRequest::Version}, {{"--dll", "--version"}, ConsoleRequest::Version},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = parse(c.args);
        EXPECT_TRUE(parsed.ok) << c.args.front();
        EXPECT_EQ(parsed.options.request, c.request) << c.args.front();
    }
}

TEST(ConsoleOptions, ABadCommandLineSaysWhatIsWrong) {
    const struct {
        Args args;
        const char* error;
    } cases[] = {
        {{}, "--dll is required"},
        {{"--menu", "Gizmo"}, "--dll is required"},
        {{"--dll"}, "--dll needs a value"},
        {{"--dll="}, "--dll needs a value"},
        {{"--dll", "--menu", "Gizmo"}, "--dll needs a value"},
        {{"--dll", "a.dll", "--menu"}, "--menu needs a value"},
        {{"--dll", "a.dll", "--bogus"}, "unknown option --bogus"},
        {{"--dll", "a.dll", "--Menu", "x"}, "unknown option --Menu"},
        {{"--dll", "a.dll", "b.dll"}, "unexpected argument \"b.dll\""},
        {{"-dll", "a.dll"}, "unexpected argument \"-dll\""},
        {{"--dll", "a.dll", "--merge=yes"}, "--merge takes no value"},
        {{"--dll", "a.dll", "--menu", "x", "--menu=y"}, "--menu is given twice"},
        {{"--dll", "a.dll", "--dll", "b.dll"}, "--dll is given twice"},
        {{"--dll", "a.dll", "--r6", "--no-r6"}, "--no-r6 contradicts --r6"},
        {{"--dll", "a.dll", "--licence", "a", "--license", "b"}, "--license contradicts --licence"},
        {{"--dll", "a.dll", "--timeout", "ten"}, "--timeout needs a whole number of seconds"},
        // Found by fuzzing: the error quoted a line break and ran over two lines.
        {{"--dll", "a.dll", "b\nc\r\x01"}, "unexpected argument \"b\\nc\\r\\x01\""},
        {{"--dll", "a.dll", "--x\ny"}, "unknown option --x\\ny"},
        {{"--dll", "a.dll", "--timeout=-1"}, "--timeout needs a whole number of seconds"},
        {{"--dll", "a.dll", "--timeout", "86401"}, "--timeout needs a whole number of seconds"},
        {{"--dll", "a.dll", "--timeout", "99999999999999999999"},
         "--timeout needs a whole number of seconds"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const ParsedCommandLine parsed = parse(c.args);
        EXPECT_FALSE(parsed.ok) << shown;
        EXPECT_EQ(parsed.error, c.error) << shown;
    }
}

TEST(ConsoleOptions, TheTimeoutHasADefaultAndZeroMeansNone) {
    EXPECT_EQ(parse({"--dll", "a.dll"}).options.timeoutSeconds, kDefaultTimeoutSeconds);
    EXPECT_EQ(parse({"--dll", "a.dll", "--timeout", "0"}).options.timeoutSeconds, 0u);
    EXPECT_EQ(parse({"--dll", "a.dll", "--timeout=86400"}).options.timeoutSeconds, 86400u);
}

TEST(ConsoleOptions, AnArgumentIsNamedByItsOption) {
    const Args args = {"--dll", "a.dll", "--menu=M", "--description", "D", "--merge", "stray"};
    const char* const names[] = {"--dll",         "--dll",   "--menu", "--description",
                                 "--description", "--merge", "stray"};
    for (std::size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(optionOfArgument(args, i), names[i]) << i;
    // After a flag, an argument is its own.
    EXPECT_EQ(optionOfArgument({"--merge", "x"}, 1), "x");
    EXPECT_EQ(optionOfArgument(args, 99), "");
}

TEST(ConsoleOptions, TheBuildCheckNamesTheMissingOptions) {
    const ParsedCommandLine parsed = parse({"--dll", "C:\\a\\Gizmo.dll", "--install-dir", "C:\\G"});
    AddinProject p = parsed.options.project;
    p.className = p.clsid = p.serverPath = "?";
    EXPECT_EQ(buildCheck(p, consoleFieldNames()),
              std::string(kMsgMissingInputs) + "\r\nMissing: --menu, --description, --product");
    p.menuName = "A\\B";
    p.description = "D";
    p.productName = "P";
    EXPECT_EQ(buildCheck(p, consoleFieldNames()), std::string("--menu: ") + kMsgBackslashInName);
}

// The help cannot name an option the parser refuses, nor leave out a value.
TEST(ConsoleOptions, EveryOptionInTheHelpIsAccepted) {
    std::istringstream help(helpText("vantrelc"));
    std::string line;
    int options = 0;
    while (std::getline(help, line)) {
        if (line.rfind("  --", 0) != 0) continue;
        std::istringstream words(line);
        std::string name, meta;
        words >> name >> meta;
        if (name == "--help" || name == "--version" || name == "--dll") continue;
        // A value's placeholder is in capitals; a flag's help starts in lower case.
        const bool takesValue =
            !meta.empty() &&
            meta.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ=") == std::string::npos;
        Args args = {"--dll", "C:\\a\\Gizmo.dll", name};
        if (takesValue)
            args.push_back(meta == "SECONDS" ? "5"
                           : meta == "YEARS=PATH" ? "2025-=x.dll"
                           : meta == "N" ? "1"
                                         : "x");
        const ParsedCommandLine parsed = parse(args);
        EXPECT_TRUE(parsed.ok) << line << ": " << parsed.error;
        ++options;
    }
    EXPECT_GE(options, 18);
    for (const char* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "})
        EXPECT_NE(helpText("vantrelc").find(code), std::string::npos) << code;
}

// --build is given once per further build; one that names --dll itself
// gives step 1's releases, and one without its releases is a usage error.
TEST(ConsoleOptions, FurtherBuildsAndTheReleasesOfTheDll) {
    const ParsedCommandLine parsed = parseCommandLine(
        {"--dll", "C:\\b\\net48\\A.dll", "--build", "2022-2024=C:\\b\\net48\\A.dll",
         "--build=2025-=net8\\A.dll"},
        [](const std::string& path) { return path.find(':') == 1 ? path : "C:\\work\\" + path; });
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const AddinProject& p = parsed.options.project;
    EXPECT_EQ(p.firstRelease, "2022");
    EXPECT_EQ(p.lastRelease, "2024");
    EXPECT_EQ(p.furtherBuilds, (std::vector<FurtherBuild>{{"2025-", "C:\\work\\net8\\A.dll"}}));
    EXPECT_TRUE(parsed.options.givenKeys.count("Build"));

    for (const char* wrong : {"net8\\A.dll", "=net8\\A.dll", "2025-="}) {
        const ParsedCommandLine refused =
            parseCommandLine({"--dll", "C:\\b\\A.dll", "--build", wrong});
        EXPECT_FALSE(refused.ok) << wrong;
        EXPECT_EQ(refused.error,
                  "--build needs the releases and the DLL of a further build, such as "
                  "2025-=net8\\Widget.dll")
            << wrong;
    }
    const ParsedCommandLine both = parseCommandLine(
        {"--dll", "C:\\b\\A.dll", "--releases", "2025-", "--inventor-version", "27"});
    EXPECT_EQ(both.error, "--inventor-version contradicts --releases");
}

// --releases and a --build for --dll itself give the same thing twice: the
// same releases are taken, others refused rather than one of them dropped.
TEST(ConsoleOptions, ReleasesGivenTwiceForTheDllMustAgree) {
    const auto parse = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"--dll", "C:\\b\\A.dll"});
        return parseCommandLine(args);
    };
    const ParsedCommandLine same =
        parse({"--releases", "2022-2024", "--build", "2022 - 2024=C:\\b\\A.dll"});
    ASSERT_TRUE(same.ok) << same.error;
    EXPECT_EQ(same.options.project.firstRelease, "2022");
    EXPECT_EQ(same.options.project.lastRelease, "2024");
    EXPECT_TRUE(same.options.project.furtherBuilds.empty());

    const ParsedCommandLine other =
        parse({"--releases", "2022-2024", "--build", "2025-=C:\\b\\a.DLL"});
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.error,
              "--releases 2022-2024 and --build 2025-=C:\\b\\a.DLL both give the releases of "
              "--dll, and they differ: give them once");
    const ParsedCommandLine older =
        parse({"--build", "2025-=C:\\b\\A.dll", "--inventor-version", "27"});
    EXPECT_EQ(older.error,
              "--inventor-version 27 and --build 2025-=C:\\b\\A.dll both give the releases of "
              "--dll, and they differ: give them once");

    // Alone, the build's releases are the DLL's, over a project file's.
    const ParsedCommandLine alone = parse({"--build", "2025-=C:\\b\\A.dll"});
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(alone.options.project.firstRelease, "2025");
    EXPECT_TRUE(alone.options.givenKeys.count("FirstRelease"));
    EXPECT_TRUE(alone.options.givenKeys.count("LastRelease"));
}

}  // namespace
}  // namespace vantrel
