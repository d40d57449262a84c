#include "project/ProjectFile.h"
#include "project/AddinBuilds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "project/DllVersion.h"
#include "project/FileSystem.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

const std::string kDllDir = "C:\\Dev\\Widget\\";
// The host's stand-in for the code page the values are used in.
const AnsiText kAnsi = windows1252Text();

AddinProject widget() {
    AddinProject p;
    p.dllPath = kDllDir + "Widget.dll";
    deriveNames(p);
    return p;
}

// Every value of the file in one record, read back through the file.
AddinProject roundTrip(const AddinProject& p, const std::string& dllDir = kDllDir) {
    const ProjectFileText text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi);
    EXPECT_TRUE(text.ok) << text.problem;
    const ProjectFileRead read = parseProjectFile(text.text, dllDir, kAnsi);
    EXPECT_EQ(read.state, ProjectFileState::Read) << read.problem << "\n" << text.text;
    const auto& keys = projectKeys();
    for (std::size_t k = 0; k < keys.size(); ++k)
        EXPECT_TRUE(read.file.present[k] || keys[k].omitEmpty || keys[k].builds) << keys[k].key;
    return read.file.values;
}

void expectSameValues(const AddinProject& a, const AddinProject& b) {
    for (const AddinField& key : projectKeys()) {
        if (key.flag)
            EXPECT_EQ(a.*key.flag, b.*key.flag) << key.key;
        else if (key.text)
            EXPECT_EQ(a.*key.text, b.*key.text) << key.key;
        else
            EXPECT_TRUE(sameValue(key, a, b)) << key.key;
    }
}

TEST(ProjectFile, HostileValuesSurviveTheRoundTrip) {
    const char* values[] = {
        "a=b=c",
        ";not a comment",
        "# nor this",
        "[Vantrel]",
        "[",
        "]",
        "\"quoted\"",
        "\"",
        "\"\"",
        "x \"y\" z",
        "  leading blanks",
        "trailing blanks  ",
        "\tTab\t",
        " ",
        "=",
        "\xE9t\xE9 \x80\xFF 8-bit",
        "$PROGRAMFILES\\Widget",
        "\\\\server\\share\\x",
        "",
        "Format=2",
        "\x01\x7F control",
    };
    for (const char* value : values) {
        SCOPED_TRACE(testing::PrintToString(std::string(value)));
        // Paths inside the DLL's folder (kept relative) and outside it.
        for (const std::string& folder : {kDllDir, std::string("D:\\Elsewhere\\")}) {
            AddinProject p = widget();
            for (const AddinField& key : projectKeys())
                if (key.text) p.*key.text = key.kind == FieldKind::Path ? folder + value : value;
            // An older project's number is read as the releases it meant: not here.
            p.minInventorVersion.clear();
            p.furtherBuilds = {{"2025-", folder + "net8\\" + value + ".dll"}};
            expectSameValues(roundTrip(p), p);
        }
    }
    for (bool r6 : {true, false}) {
        AddinProject p = widget();
        p.r6Category = r6;
        EXPECT_EQ(roundTrip(p).r6Category, r6);
        p.makeRegistryFree = r6;
        EXPECT_EQ(roundTrip(p).makeRegistryFree, r6);
    }
}

// A file of an older Vantrel stores the "greater than" number: it keeps its
// meaning, as the releases from the version after it, and is written back so.
TEST(ProjectFile, AnOlderFilesNumberMeansWhatItMeant) {
    const struct {
        const char* number;
        const char* firstRelease;
        const char* greaterThan;
        const char* writtenAs;
    } cases[] = {
        {"27", "2024", "27", "FirstRelease=2024\r\nLastRelease=\r\n"},
        {"5", "2002", "5", "FirstRelease=2002\r\nLastRelease=\r\n"},
        {"5.3.2", "", "5.3.2", "FirstRelease=\r\nLastRelease=\r\nInventorVersion=5.3.2\r\n"},
    };
    for (const auto& c : cases) {
        const ProjectFileRead read = parseProjectFile(
            std::string("[Vantrel]\r\nFormat=1\r\nInventorVersion=") + c.number + "\r\n", kDllDir,
            kAnsi);
        ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
        AddinProject p = widget();
        p.lastRelease = "2030";
        applyProjectFile(read.file, p);
        EXPECT_EQ(p.firstRelease, c.firstRelease) << c.number;
        EXPECT_EQ(p.lastRelease, "") << c.number;
        EXPECT_EQ(greaterThanVersion(p), c.greaterThan) << c.number;
        const std::string text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
        EXPECT_NE(text.find(c.writtenAs), std::string::npos) << text;
    }
}

TEST(ProjectFile, EveryKeyIsWrittenOnceAndNeverTheClass) {
    AddinProject p = widget();
    p.className = "Widget.Addin";
    p.clsid = "{11111111-2222-3333-4444-555555555555}";
    p.serverPath = p.dllPath;
    p.menuName = "Widget";
    p.signCommand = "signtool sign /a \"%1\"";
    const std::string text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
    EXPECT_EQ(
        text,
        "; Vantrel project: read when the DLL beside it is picked, written after each build.\r\n"
        "[Vantrel]\r\nFormat=2\r\nMenuName=Widget\r\nDescription=\r\nFirstRelease=2002\r\n"
        "LastRelease=\r\nR6Category=1\r\nInstallDir=C:\\Program "
        "Files\\Autodesk\\Macros\\MyAddin\r\n"
        "ProductName=\r\nProductVersion=1.0.0\r\nReadme=\r\nLicence=\r\n"
        "RegFile=Reg-Widget.reg\r\nUnRegFile=UnReg-Widget.reg\r\nInstaller=InstWidget.exe\r\n"
        "Uninstaller=UninstWidget.exe\r\nSignCommand=signtool sign /a \"%1\"\r\n"
        "MakeRegistryFree=0\r\n");
    // A further build is a line of its own, its DLL relative where it can be.
    p.furtherBuilds = {{"2025-", kDllDir + "net8\\Widget.dll"},
                       {"2020-2021", "D:\\old\\Widget.dll"}};
    EXPECT_NE(formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi)
                  .text.find("MakeRegistryFree=0\r\nBuild=2025-=net8\\Widget.dll\r\n"
                             "Build=2020-2021=D:\\old\\Widget.dll\r\n"),
              std::string::npos);
    for (const char* never : {"Widget.Addin", "{11111111", "Widget.dll"})
        EXPECT_EQ(text.find(never), std::string::npos) << never;
}

// The package's keys are written once they hold a value, so that a project
// that never built one stays readable by versions without them.
TEST(ProjectFile, ThePackagesKeysAreWrittenOnlyWithAValue) {
    AddinProject p = widget();
    const std::string without = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
    EXPECT_EQ(without.find("Publisher"), std::string::npos);
    EXPECT_EQ(without.find("UpgradeCode"), std::string::npos);
    p.publisher = "Widget Works";
    p.upgradeCode = "{0A1B2C3D-0000-4000-8000-000000000001}";
    const std::string with = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
    EXPECT_EQ(with, without +
                        "Publisher=Widget Works\r\n"
                        "UpgradeCode={0A1B2C3D-0000-4000-8000-000000000001}\r\n");
    const AddinProject back = roundTrip(p);
    EXPECT_EQ(back.publisher, "Widget Works");
    EXPECT_EQ(back.upgradeCode, "{0A1B2C3D-0000-4000-8000-000000000001}");
}

struct PathCase {
    const char* name;
    std::string path;    // in the record
    std::string stored;  // in the file
    std::string moved;   // read back beside a DLL in another folder
};

TEST(ProjectFile, PathsInsideTheDllFolderAreKeptRelative) {
    const std::string movedDir = "D:\\Checkout\\Widget\\";
    const PathCase cases[] = {
        {"beside the DLL", kDllDir + "Readme.txt", "Readme.txt", movedDir + "Readme.txt"},
        {"below it", kDllDir + "docs\\Read Me.txt", "docs\\Read Me.txt",
         movedDir + "docs\\Read Me.txt"},
        {"other letter case", "c:\\dev\\widget\\Licence.txt", "Licence.txt",
         movedDir + "Licence.txt"},
        {"elsewhere", "C:\\Dev\\Shared\\Licence.txt", "C:\\Dev\\Shared\\Licence.txt",
         "C:\\Dev\\Shared\\Licence.txt"},
        {"a sibling folder that starts alike", "C:\\Dev\\Widget2\\a.txt", "C:\\Dev\\Widget2\\a.txt",
         "C:\\Dev\\Widget2\\a.txt"},
        {"a share", "\\\\server\\docs\\a.txt", "\\\\server\\docs\\a.txt",
         "\\\\server\\docs\\a.txt"},
        {"the folder itself", kDllDir, kDllDir, kDllDir},
        {"none", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddinProject p = widget();
        p.readmePath = p.licensePath = p.regFilePath = p.unregFilePath = c.path;
        const std::string text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
        for (const char* key : {"Readme=", "Licence=", "RegFile=", "UnRegFile="})
            EXPECT_NE(text.find(std::string("\r\n") + key + c.stored + "\r\n"), std::string::npos)
                << key << "\n"
                << text;
        const AddinProject moved = parseProjectFile(text, movedDir, kAnsi).file.values;
        EXPECT_EQ(moved.readmePath, c.moved);
        EXPECT_EQ(moved.licensePath, c.moved);
        EXPECT_EQ(moved.regFilePath, c.moved);
        EXPECT_EQ(moved.unregFilePath, c.moved);
    }
}

TEST(ProjectFile, ValuesThatNoLineCanHoldAreRefused) {
    for (const std::string& value :
         {std::string("two\r\nlines"), std::string("a\nb"), std::string("zero\0byte", 9)}) {
        AddinProject p = widget();
        p.description = value;
        const ProjectFileText text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi);
        EXPECT_FALSE(text.ok);
        EXPECT_EQ(text.problem, "Description holds a line break or a zero byte");
        EXPECT_EQ(text.text, "");
    }
}

struct FileCase {
    const char* name;
    std::string text;
    std::vector<std::pair<const char*, std::string>> values;  // key, value; all others absent
};

TEST(ProjectFile, ReadsWhatHandsAndEditorsWrite) {
    const FileCase cases[] = {
        {"partial", "[Vantrel]\r\nFormat=1\r\nMenuName=Widget\r\n", {{"MenuName", "Widget"}}},
        {"LF line ends, blanks around '=', letter case of keys and section",
         "[ vantrel ]\nformat = 1\n  productname =  Widget Tools  \nR6CATEGORY=0\n",
         {{"ProductName", "Widget Tools"}, {"R6Category", "0"}}},
        {"lone CRs, comments and blank lines",
         "; made by hand\r# too\r\r[Vantrel]\rFormat=1\rInstaller=Setup.exe",
         {{"Installer", "Setup.exe"}}},
        {"an editor's UTF-8 mark",
         "\xEF\xBB\xBF[Vantrel]\r\nFormat=1\r\nUninstaller=U.exe\r\n",
         {{"Uninstaller", "U.exe"}}},
        {"other sections are someone else's",
         "[Other]\r\nMenuName=Not this\r\nAnything=goes\r\n[Vantrel]\r\nFormat=1\r\n"
         "Description=This\r\n[Later]\r\nDescription=Not this either\r\n",
         {{"Description", "This"}}},
        {"quoted by hand, with the folder's backslash last",
         "[Vantrel]\r\nFormat=1\r\nInstallDir=\"C:\\Program Files\\Widget\\\"\r\n"
         "ProductName=\"say \"\"hi\"\"\"  \r\n",
         {{"InstallDir", "C:\\Program Files\\Widget\\"}, {"ProductName", "say \"hi\""}}},
        {"empty values and flags in words",
         "[Vantrel]\r\nFormat=1\r\nReadme=\r\nR6Category=Yes\r\nSignCommand=\r\n",
         {{"Readme", ""}, {"R6Category", "1"}, {"SignCommand", ""}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectFileRead read = parseProjectFile(c.text, kDllDir, kAnsi);
        ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
        const auto& keys = projectKeys();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const AddinField& key = keys[k];
            const auto found = std::find_if(c.values.begin(), c.values.end(), [&](const auto& v) {
                return std::string(v.first) == key.key;
            });
            EXPECT_EQ(read.file.present[k], found != c.values.end()) << key.key;
            if (found == c.values.end()) continue;
            const std::string got =
                key.flag ? (read.file.values.*key.flag ? "1" : "0") : read.file.values.*key.text;
            EXPECT_EQ(got, found->second) << key.key;
        }
    }
}

TEST(ProjectFile, ADamagedFileSaysWhatIsWrong) {
    const std::string head = "[Vantrel]\r\nFormat=1\r\n";
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {head + "MenuName=Widget\r\nthis line has no equals sign\r\n",
         "line 4: this is neither a [section], a key=value line nor a comment"},
        {head + "=no key\r\n",
         "line 3: this is neither a [section], a key=value line nor a comment"},
        {head + "[Vantrel\r\n",
         "line 3: this is neither a [section], a key=value line nor a comment"},
        {"MenuName=Widget\r\n[Vantrel]\r\nFormat=1\r\n",
         "line 1: a key before the [Vantrel] section"},
        // A terminal's escapes from the file are shown, never sent.
        {"[Vantrel]\r\nFormat=1\x1B]0;owned\x07\r\n",
         "its format version is not known: 1\\x1B]0;owned\\x07"},
        {head + "MenuName=a\r\nmenuname=b\r\n", "line 4: MenuName is given twice"},
        {head + "Format=1\r\n", "line 3: Format is given twice"},
        {head + "Description=\"open\r\n", "line 3: the quoted value has no closing quote"},
        {head + "Description=\"a\" b\r\n", "line 3: text after the closing quote"},
        {head + "R6Category=maybe\r\n", "line 3: R6Category must be 1 or 0"},
        {head + "R6Category=\r\n", "line 3: R6Category must be 1 or 0"},
        {"[Vantrel]\r\nFormat=3\r\n", "its format version is not known: 3"},
        {head + "Build=net8\\Widget.dll\r\n",
         "line 3: Build must be the releases and the DLL of a further build, such as "
         "2025-=net8\\Widget.dll"},
        {"[Vantrel]\r\nMenuName=Widget\r\n", "it has no Format key"},
        {"[Other]\r\nFormat=1\r\n", "it has no [Vantrel] section"},
        {"", "it has no [Vantrel] section"},
        {head + std::string("MenuName=Wid\0get\r\n", 18),
         "it holds a zero byte, so it is no text file"},
        {std::string("MZ\x90\0\x03\0\0\0", 8), "it holds a zero byte, so it is no text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const ProjectFileRead read = parseProjectFile(c.text, kDllDir, kAnsi);
        EXPECT_EQ(read.state, ProjectFileState::Damaged);
        EXPECT_EQ(read.problem, c.problem);
    }
}

// UTF-16 bytes written out by hand, in the order asked for.
std::string utf16Bytes(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

const std::string kHead = "[Vantrel]\r\nFormat=1\r\n";

struct EncodingCase {
    const char* name;
    std::string bytes;
    ProjectFileEncoding encoding;
};

// "Größe €" in every encoding an editor saves; the values arrive in the code page.
std::vector<EncodingCase> encodingCases() {
    const std::u16string utf16 =
        u"; \U0001F527 tools\r\n[Vantrel]\r\nFormat=1\r\nMenuName=Gr\u00F6\u00DFe \u20AC\r\n";
    return {
        {"ANSI",
         kHead + "MenuName=Gr\xF6\xDF"
                 "e \x80\r\n",
         ProjectFileEncoding::Ansi},
        {"UTF-8 without its mark",
         kHead + "MenuName=Gr\xC3\xB6\xC3\x9F"
                 "e \xE2\x82\xAC\r\n",
         ProjectFileEncoding::Utf8},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF" + kHead +
             "MenuName=Gr\xC3\xB6\xC3\x9F"
             "e \xE2\x82\xAC\r\n",
         ProjectFileEncoding::Utf8Mark},
        {"UTF-16 LE", utf16Bytes(utf16, false), ProjectFileEncoding::Utf16Le},
        {"UTF-16 BE", utf16Bytes(utf16, true), ProjectFileEncoding::Utf16Be},
    };
}

// Keys this version does not know come from a later one (or a slip of the
// hand): the file is read, each is told with its line, and a file written
// back keeps them. A file of an earlier format is read as it was meant
// (AnOlderFilesNumberMeansWhatItMeant); one of a later format is refused.
TEST(ProjectFile, ALaterVersionsKeysAreToldAndKept) {
    const std::string later =
        "[Vantrel]\r\nFormat=2\r\nMenuName=Widget\r\nAuthor= Ann \"A\" \r\n"
        "Menu\x1B[2J=x\r\nMen\xC3\xBCName=y\r\n";
    const ProjectFileRead read = parseProjectFile(later, kDllDir, kAnsi);
    ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
    EXPECT_EQ(read.file.values.menuName, "Widget");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Author", "Ann \"A\""}, {"Menu\x1B[2J", "x"}, {"Men\xFCName", "y"}};
    ASSERT_EQ(read.file.otherKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.file.otherKeys[i].name, expected[i].first);
        EXPECT_EQ(read.file.otherKeys[i].value, expected[i].second);
        EXPECT_EQ(read.file.otherKeys[i].line, i + 4);
    }
    // Told on one line each, a terminal's escapes shown and never sent.
    EXPECT_EQ(otherKeyNotice(read.file.otherKeys[1]),
              "line 5: Menu\\x1B[2J is a value of a later version of Vantrel; it has no effect "
              "here and stays in the file.");

    AddinProject p = read.file.values;
    p.dllFolder = kDllDir;
    const ProjectFileText text = formatProjectFile(p, read.encoding, kAnsi, read.file.otherKeys);
    ASSERT_TRUE(text.ok) << text.problem;
    EXPECT_EQ(read.encoding, ProjectFileEncoding::Utf8);
    EXPECT_NE(text.text.find("\r\nAuthor=Ann \"A\"\r\nMenu\x1B[2J=x\r\nMen\xC3\xBCName=y\r\n"),
              std::string::npos);
    const ProjectFileRead again = parseProjectFile(text.text, kDllDir, kAnsi);
    ASSERT_EQ(again.file.otherKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(again.file.otherKeys[i].value, expected[i].second);

    EXPECT_EQ(parseProjectFile("[Vantrel]\r\nFormat=3\r\nMenuName=W\r\n", kDllDir, kAnsi).problem,
              "its format version is not known: 3");
}

TEST(ProjectFile, ReadsEveryEncodingAWindowsEditorWritesAndWritesItBack) {
    const std::string menu =
        "Gr\xF6\xDF"
        "e \x80";
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        const ProjectFileRead read = parseProjectFile(c.bytes, kDllDir, kAnsi);
        ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
        EXPECT_EQ(read.encoding, c.encoding);
        EXPECT_EQ(read.file.values.menuName, menu);

        // Written back in the same encoding and read alike.
        AddinProject p = widget();
        applyProjectFile(read.file, p);
        const ProjectFileText text = formatProjectFile(p, read.encoding, kAnsi);
        ASSERT_TRUE(text.ok);
        EXPECT_EQ(text.encoding, c.encoding);
        const ProjectFileRead again = parseProjectFile(text.text, kDllDir, kAnsi);
        EXPECT_EQ(again.encoding, c.encoding);
        AddinProject replayed = widget();
        applyProjectFile(again.file, replayed);
        expectSameValues(replayed, p);
    }
    // An ANSI value whose bytes happen to be UTF-8 gets the mark, so it reads
    // back as written rather than as other characters.
    AddinProject p = widget();
    p.menuName = "\xC3\xA9";  // "Ã©" in the code page
    const ProjectFileText text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi);
    EXPECT_EQ(text.encoding, ProjectFileEncoding::Utf8Mark);
    EXPECT_EQ(text.text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(parseProjectFile(text.text, kDllDir, kAnsi).file.values.menuName, p.menuName);
    // Plain ASCII and ANSI stay without a mark.
    EXPECT_EQ(formatProjectFile(widget(), ProjectFileEncoding::Ansi, kAnsi).text.substr(0, 1), ";");
}

TEST(ProjectFile, UnicodeItCannotUseIsRefusedWithTheKeyAndLine) {
    const std::string marked = "\xEF\xBB\xBF" + kHead;
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"a character outside the code page",
         kHead + "Description=ok\r\nMenuName=\xE6\x97\xA5\xE6\x9C\xAC\r\n",
         "line 4: MenuName holds characters that the Windows code page cannot hold"},
        {"the same in UTF-16", utf16Bytes(u"[Vantrel]\r\nFormat=1\r\nReadme=\u0100.txt\r\n", false),
         "line 3: Readme holds characters that the Windows code page cannot hold"},
        {"marked UTF-8 with a byte that is not",
         marked + "; fine\r\nMenuName=Gr\xF6\xDF"
                  "e\r\n",
         "line 4: this is not UTF-8, though the file is marked as UTF-8"},
        {"UTF-16 of odd length", utf16Bytes(u"[Vantrel]\r\n", false) + "x",
         "it is marked as UTF-16 but is not UTF-16"},
        {"a lone surrogate", utf16Bytes(u"[Vantrel]\r\nMenuName=\xD800x\r\n", true),
         "it is marked as UTF-16 but is not UTF-16"},
        {"a zero character in UTF-16",
         utf16Bytes(std::u16string(u"[Vantrel]\r\nFormat=1\r\nMenuName=a") + u'\0', false),
         "it holds a zero byte, so it is no text file"},
        {"UTF-16 without its mark", std::string("[\0V\0", 4),
         "it holds a zero byte, so it is no text file"},
        {"a later version's key the code page cannot hold", kHead + "\xE6\x97\xA5=x\r\n",
         "line 3: ??? holds characters that the Windows code page cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectFileRead read = parseProjectFile(c.bytes, kDllDir, kAnsi);
        EXPECT_EQ(read.state, ProjectFileState::Damaged);
        EXPECT_EQ(read.problem, c.problem);
    }
    // Comments and other sections may hold any character.
    const std::string comments =
        "; \xE6\x97\xA5\r\n[Other]\r\nKey=\xE6\x97\xA5\r\n" + kHead + "MenuName=W\r\n";
    EXPECT_EQ(parseProjectFile(comments, kDllDir, kAnsi).state, ProjectFileState::Read);
}

TEST(AnsiText, TheStandInCodePageRoundTripsAndRefusesWhatItLacks) {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(every)), every);
    for (const char* lacking : {"\xC4\x80", "\xE6\x97\xA5", "\xF0\x9F\x94\xA7", "\xC3", "\xC0\x80",
                                "\xED\xA0\x80", "\xFF"})
        EXPECT_EQ(utf8ToWindows1252(lacking), std::nullopt)
            << testing::PrintToString(std::string(lacking));
    // Unicode's forms into each other, beyond the basic plane too.
    const std::string utf8 = "a\xC3\xB6\xE2\x82\xAC\xF0\x9F\x94\xA7";
    for (bool big : {false, true}) EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(utf8, big), big), utf8);
}

TEST(ProjectFile, TheFileOverridesAllItHoldsExceptWhatIsKept) {
    AddinProject p = widget();
    p.menuName = "typed";
    p.productName = "from the command line";
    const ProjectFileRead read = parseProjectFile(
        "[Vantrel]\r\nFormat=1\r\nMenuName=Widget\r\nProductName=Widget Tools\r\nR6Category=0\r\n",
        kDllDir, kAnsi);
    const auto set = applyProjectFile(
        read.file, p, [](const AddinField& key) { return std::string(key.key) == "ProductName"; });
    EXPECT_EQ(p.menuName, "Widget");
    EXPECT_EQ(p.productName, "from the command line");
    EXPECT_FALSE(p.r6Category);
    // Values the file lacks keep the derived and starting ones.
    EXPECT_EQ(p.regFilePath, kDllDir + "Reg-Widget.reg");
    EXPECT_EQ(p.productVersion, "1.0.0");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_STREQ(set[0]->key, "MenuName");
    EXPECT_STREQ(set[1]->key, "R6Category");
}

TEST(ProjectFile, RandomValuesRoundTripAndRandomBytesNeverCrash) {
    std::mt19937 random(20);
    static const char kAlphabet[] = " \t=;#[]\"\\/:$%aZ09\x80\xE9\xFF\x01";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    for (int round = 0; round < 300; ++round) {
        AddinProject p = widget();
        for (const AddinField& key : projectKeys()) {
            if (key.flag) {
                p.*key.flag = random() % 2 == 0;
                continue;
            }
            if (!key.text || key.text == &AddinProject::minInventorVersion) continue;
            std::string value(random() % 12, ' ');
            for (char& c : value) c = alphabet[random() % alphabet.size()];
            p.*key.text = key.kind == FieldKind::Path ? kDllDir + value : value;
        }
        expectSameValues(roundTrip(p), p);
        if (HasFailure()) return;

        // The same file cut and spliced anywhere: read or refused, never more.
        std::string bytes = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
        for (int cut = 0; cut < 4; ++cut) {
            const std::size_t at = random() % (bytes.size() + 1);
            bytes.insert(at, 1, "\r\n\"=[]\0x"[random() % 8]);
            bytes.erase(random() % bytes.size(), 1);
        }
        const ProjectFileRead read = parseProjectFile(bytes, kDllDir, kAnsi);
        EXPECT_NE(read.state, ProjectFileState::Missing);
        if (read.state == ProjectFileState::Damaged) {
            EXPECT_FALSE(read.problem.empty());
        }
    }
}

TEST(ProjectFile, IsReadFromDiskBesideTheDll) {
    const std::string folder = test::scratchFolder("project-file");
    StdFileSystem files;
    AddinProject p;
    p.dllPath = test::joinPath(folder, "Widget.dll");
    deriveNames(p);
    const std::string path = test::joinPath(folder, "Widget.vantrel");
    EXPECT_EQ(projectFilePath(p), path);
    EXPECT_EQ(readProjectFile(files, path, "", kAnsi).state, ProjectFileState::Missing);

    test::writeFile(path, "[Vantrel]\r\nFormat=1\r\nMenuName=Widget\r\n");
    const ProjectFileRead read = readProjectFile(files, path, "", kAnsi);
    EXPECT_EQ(read.state, ProjectFileState::Read);
    EXPECT_EQ(read.file.values.menuName, "Widget");

    test::writeFile(path, "[Vantrel]\r\nFormat=1\r\n;" + std::string(kProjectFileMaxBytes, 'x'));
    const ProjectFileRead large = readProjectFile(files, path, "", kAnsi);
    EXPECT_EQ(large.state, ProjectFileState::Damaged);
    EXPECT_EQ(large.problem, "it is larger than 1 MB");

    // What stands where the file should be says what it is.
    const std::string asFolder = test::scratchFolder("project-file/Folder.vantrel");
    for (const auto& [where, problem] :
         {std::pair{asFolder, "it is a folder"},
          std::pair{std::string("NUL"), "it is a device, not a file"},
          std::pair{test::joinPath(folder, "con.vantrel"), "it is a device, not a file"}}) {
        const ProjectFileRead read = readProjectFile(files, where, "", kAnsi);
        EXPECT_EQ(read.state, ProjectFileState::Damaged) << where;
        EXPECT_EQ(read.problem, problem) << where;
    }
}

TEST(ProjectFile, EachValueKnowsItsLine) {
    const ProjectFileRead read = parseProjectFile(
        "; comment\r\n[Vantrel]\r\nFormat=1\r\n\r\nRegFile=..\\x.reg\r\nMenuName=W\r\n", kDllDir,
        kAnsi);
    ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
    const auto key = [](const char* name) {
        return *std::find_if(projectKeys().begin(), projectKeys().end(),
                             [&](const AddinField& k) { return std::string(k.key) == name; });
    };
    EXPECT_EQ(projectValueSource(read.file, key("RegFile"), "C:\\W.vantrel"),
              "RegFile on line 5 of C:\\W.vantrel");
    EXPECT_EQ(projectValueSource(read.file, key("MenuName"), "C:\\W.vantrel"),
              "MenuName on line 6 of C:\\W.vantrel");
}

// This version's own lines as a new file lists them, with the given line end.
std::string ownBlock(const AddinProject& p, const std::string& lineEnd) {
    std::string text = formatProjectFile(p, ProjectFileEncoding::Ansi, kAnsi).text;
    text = text.substr(text.find("Format="));
    std::string block;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        block += text.substr(at, end - at) + lineEnd;
        at = end + 2;
    }
    return block;
}

// A project file shared with a build script: its sections, comments, blank
// lines, line ends and a later version's key survive a save byte for byte.
TEST(ProjectFile, SavingOverAFileRewritesOnlyItsOwnKeys) {
    const std::string before =
        "; Widget: shared by the build script and Vantrel\n"
        "[Build]\n"
        "Configuration = Release   ; not a comment in INI terms\n"
        "MenuName=the build script's own\n"
        "\n"
        "[vantrel]\n"
        "; values for Vantrel\n"
        "Format=1\n"
        "MenuName=Old menu\n"
        "Author=Ann\n"
        "  Description = Old tools\n"
        "\n"
        "[Sign]\n"
        "Tool=signtool";
    const ProjectFileRead read = parseProjectFile(before, kDllDir, kAnsi);
    ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
    AddinProject p = widget();
    applyProjectFile(read.file, p);
    p.menuName = "New menu";

    const ProjectFileText text = updateProjectFile(before, p, kAnsi);
    ASSERT_TRUE(text.ok) << text.problem;
    EXPECT_EQ(text.text,
              "; Widget: shared by the build script and Vantrel\n"
              "[Build]\n"
              "Configuration = Release   ; not a comment in INI terms\n"
              "MenuName=the build script's own\n"
              "\n"
              "[vantrel]\n"
              "; values for Vantrel\n" +
                  ownBlock(p, "\n") +
                  "Author=Ann\n"
                  "\n"
                  "[Sign]\n"
                  "Tool=signtool");
    const ProjectFileRead again = parseProjectFile(text.text, kDllDir, kAnsi);
    ASSERT_EQ(again.state, ProjectFileState::Read) << again.problem;
    EXPECT_EQ(again.file.values.menuName, "New menu");
    EXPECT_EQ(again.file.values.description, "Old tools");
    ASSERT_EQ(again.file.otherKeys.size(), 1u);
    // Saving again changes nothing.
    EXPECT_EQ(updateProjectFile(text.text, p, kAnsi).text, text.text);

    // A section with no key of its own yet gets them after its heading.
    const std::string bare = "[Other]\r\nA=1\r\n[Vantrel]\r\n[Last]\r\nB=2\r\n";
    EXPECT_EQ(updateProjectFile(bare, p, kAnsi).text,
              "[Other]\r\nA=1\r\n[Vantrel]\r\n" + ownBlock(p, "\r\n") + "[Last]\r\nB=2\r\n");
}

TEST(ProjectFile, SavingOverAFileKeepsItsEncodingAndItsOtherBytes) {
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        const ProjectFileRead read = parseProjectFile(c.bytes, kDllDir, kAnsi);
        ASSERT_EQ(read.state, ProjectFileState::Read) << read.problem;
        AddinProject p = widget();
        applyProjectFile(read.file, p);
        p.description = "D\xE9j\xE0";
        const ProjectFileText text = updateProjectFile(c.bytes, p, kAnsi);
        ASSERT_TRUE(text.ok) << text.problem;
        EXPECT_EQ(text.encoding, c.encoding);
        // What stood before the section, such as a comment beyond the code page, is kept.
        const std::size_t head = c.bytes.find(
            c.encoding == ProjectFileEncoding::Utf16Be ? std::string("\0[", 2) : std::string("["));
        EXPECT_EQ(text.text.substr(0, head), c.bytes.substr(0, head));
        const ProjectFileRead again = parseProjectFile(text.text, kDllDir, kAnsi);
        ASSERT_EQ(again.state, ProjectFileState::Read) << again.problem;
        EXPECT_EQ(again.encoding, c.encoding);
        AddinProject replayed = widget();
        applyProjectFile(again.file, replayed);
        expectSameValues(replayed, p);
    }
}

// The save reads the file as it is then: what another tool wrote to it
// since the DLL was picked stays.
TEST(ProjectFile, TheSaveStartsFromTheFileAsItIsNow) {
    test::MemoryFiles files;
    AddinProject p = widget();
    p.dllFolder = kDllDir;
    const std::string path = kDllDir + "Widget.vantrel";
    const ProjectFileText fresh = projectFileToWrite(files, path, p, kAnsi, {{"Author", "Ann", 3}});
    ASSERT_TRUE(fresh.ok);
    EXPECT_NE(fresh.text.find("\r\nAuthor=Ann\r\n"), std::string::npos) << fresh.text;

    files.files[path] = fresh.text + "[Installer]\r\nChannel=beta\r\n";
    p.menuName = "Renamed";
    const ProjectFileText text = projectFileToWrite(files, path, p, kAnsi, {});
    EXPECT_NE(text.text.find("\r\n[Installer]\r\nChannel=beta\r\n"), std::string::npos)
        << text.text;
    EXPECT_NE(text.text.find("\r\nMenuName=Renamed\r\n"), std::string::npos) << text.text;
    EXPECT_NE(text.text.find("\r\nAuthor=Ann\r\n"), std::string::npos) << text.text;
}

TEST(DllVersion, ProductVersionsAsThreeNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"2.1.0.0", "2.1.0"},
        {"2, 1, 3, 4", "2.1.3"},
        {"2.1", "2.1.0"},
        {"7", "7.0.0"},
        {"2.1.0-beta+5", "2.1.0"},
        {"3.02.010", "3.2.10"},
        {" 1 . 4 ", "1.4.0"},
        {"0.0.1", "0.0.1"},
        {"v2.1", ""},
        {"", ""},
        {"2.", "2.0.0"},
        {"99999999999999999999.1", "99999999999999999999.1.0"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(threePartVersion(text), expected) << text;
}

TEST(DllVersion, FillsOnlyFieldsAtTheirStartingValues) {
    const DllVersionFacts facts{"2.3.4.5", "Widget Tools", "Widget tools for Inventor"};
    AddinProject fresh = widget();
    const auto set = applyVersionFacts(facts, fresh);
    EXPECT_EQ(fresh.productVersion, "2.3.4");
    EXPECT_EQ(fresh.productName, "Widget Tools");
    EXPECT_EQ(fresh.description, "Widget tools for Inventor");
    EXPECT_EQ(fresh.menuName, "");
    EXPECT_EQ(set.size(), 3u);

    AddinProject typed = widget();
    typed.productVersion = "1.0.1";
    typed.productName = "Mine";
    const auto some = applyVersionFacts(facts, typed, [](const AddinField& key) {
        return std::string(key.key) == "Description";  // given on a command line
    });
    EXPECT_EQ(typed.productVersion, "1.0.1");
    EXPECT_EQ(typed.productName, "Mine");
    EXPECT_EQ(typed.description, "");
    EXPECT_TRUE(some.empty());

    // Empty or unreadable facts leave the starting values.
    AddinProject bare = widget();
    EXPECT_TRUE(applyVersionFacts({"beta", "", ""}, bare).empty());
    EXPECT_TRUE(applyVersionFacts({"0.0.0.0", "", ""}, bare).empty());
    EXPECT_EQ(bare.productVersion, "1.0.0");
}

}  // namespace
}  // namespace vantrel
