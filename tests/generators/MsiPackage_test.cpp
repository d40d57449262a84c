// The Windows Installer package as data: what each table holds for an
// add-in, the codes that follow from its names, and the SQL that msi.dll
// is given. The package itself is written and installed under Wine.
#include "generators/MsiPackage.h"

#include <gtest/gtest.h>

#include <set>

#include "generators/NameGuid.h"

namespace vantrel {
namespace {

std::string hex(const Sha1Digest& digest) {
    const char* const digits = "0123456789abcdef";
    std::string out;
    for (auto b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(NameGuid, Sha1AndVersion5GuidsAsTheStandardsGiveThem) {
    EXPECT_EQ(hex(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1(std::string(1000, 'a'))), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
    // Python's uuid.uuid5 for the same namespaces and names.
    EXPECT_EQ(nameGuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"),
              "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
    EXPECT_EQ(nameGuid("{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}", "ProductCode 2.3.4"),
              "{61FC91FE-3577-52F3-A052-1BB91AF9EF46}");
    for (const char* notAGuid :
         {"", "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F}", "7C2D3E4F5061",
          "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9", "{7C2D3E4F+5061-4A72-8B93-A4B5C6D7E8F9}",
          "{XC2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}"})
        EXPECT_EQ(nameGuid(notAGuid, "x"), std::nullopt) << notAGuid;
}

TEST(MsiVersion, TakesWhatWindowsInstallerComparesAndRefusesTheRest) {
    for (const char* fit : {"1", "1.0", "2.3.4", "255.255.65535", "1.2.3.65535", "0.0.0"})
        EXPECT_EQ(msiVersionProblem(fit), std::nullopt) << fit;
    for (const char* unfit : {"", "1.0.0-beta", "v1.0", "256.0.0", "1.256.0", "1.0.65536",
                              "1.2.3.4.5", "1..2", "1.", ".1", " 1.0", "99999999999999999999"})
        EXPECT_NE(msiVersionProblem(unfit), std::nullopt) << unfit;
}

// Windows Installer compares three numbers: a package that differs from the
// last in the fourth alone would be refused as "a newer version".
TEST(MsiVersion, AVersionTheLastPackageCannotTellApartIsRefused) {
    const struct {
        const char* last;
        const char* version;
        bool refused;
    } cases[] = {
        {"1.1.0", "1.1.0.2", true},  {"1.1.0.2", "1.1.0.3", true}, {"1.1.0.2", "1.1.0", true},
        {"1.1", "1.1.0", true},      {"1.1.0", "1.1.1", false},    {"1.1.0", "1.1.0", false},
        {"", "1.1.0.2", false},      {"1.1.0", "1.2", false},      {"9.9.9", "1.0.0", false},
        {"not one", "1.1.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " to " + c.version);
        EXPECT_EQ(msiUpgradeProblem(c.last, c.version).has_value(), c.refused);
    }
    EXPECT_EQ(*msiUpgradeProblem("1.1.0", "1.1.0.2"),
              "the last package was version 1.1.0, and Windows Installer compares only the first "
              "three numbers of a version, so it would take this package for the one installed "
              "and refuse it as a newer version; raise the first three numbers (such as 1.1.1).");
}

TEST(MsiShortName, KeepsAShortNameAndMakesUniqueOnesForLongNames) {
    std::vector<std::string> taken;
    const struct {
        const char* longName;
        const char* shortName;
    } cases[] = {
        {"Widget.dll", "Widget.dll"},
        {"Autodesk.Widget.Inventor.addin", "AUTODE~1.ADD"},
        {"Autodesk.Widget2.Inventor.addin", "AUTODE~2.ADD"},
        {"Read me.txt", "README~1.TXT"},
        {"README.TXT", "README.TXT"},
        {"readme.txt", "README~2.TXT"},  // README.TXT is taken, in any letter case
        {"a+b=c;[d].text", "ABCD~1.TEX"},
        {"+++", "FILE~1"},
        {"LongFileName", "LONGFI~1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msiShortName(c.longName, taken), c.shortName) << c.longName;
    std::vector<std::string> many;
    std::set<std::string> seen;
    for (int i = 0; i < 120; ++i) seen.insert(msiShortName("Autodesk.Widget.Inventor.addin", many));
    EXPECT_EQ(seen.size(), 120u);
    for (const std::string& name : seen) EXPECT_LE(name.find('.'), 8u) << name;
}

MsiPackageInput widget() {
    MsiPackageInput in;
    in.productName = "Widget Tools";
    in.productVersion = "2.3.4";
    in.manufacturer = "Widget Works";
    in.description = "Widget tools for Inventor";
    in.upgradeCode = "{7c2d3e4f-5061-4a72-8b93-a4b5c6d7e8f9}";
    in.packageCode = "{11111111-2222-3333-4444-555555555555}";
    in.addinFolder = "Widget";
    in.files = {
        {"C:\\src\\Widget.dll", "", "Widget.dll", 4096},
        {"C:\\src\\Autodesk.Widget.Inventor.addin", "", "Autodesk.Widget.Inventor.addin", 512},
        {"C:\\docs\\Read me.txt", "", "Read me.txt", 10}};
    return in;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(MsiPackage, NamesTheProductAndItsCodes) {
    const auto package = msiPackage(widget());
    ASSERT_TRUE(package);
    EXPECT_EQ(package->property("ProductName"), "Widget Tools");
    EXPECT_EQ(package->property("ProductVersion"), "2.3.4");
    EXPECT_EQ(package->property("Manufacturer"), "Widget Works");
    EXPECT_EQ(package->property("ARPCOMMENTS"), "Widget tools for Inventor");
    EXPECT_EQ(package->property("UpgradeCode"), "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}");
    EXPECT_EQ(package->property("ALLUSERS"), "1");
    EXPECT_EQ(package->property("ProductCode"), package->productCode);
    EXPECT_EQ(package->productCode, msiProductCode(widget().upgradeCode, "2.3.4"));
    EXPECT_EQ(package->summary.packageCode, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(package->summary.subject, "Widget Tools");
    EXPECT_EQ(package->summary.author, "Widget Works");
    EXPECT_EQ(package->summary.platforms, "Intel;1033");

    // The same version gives the same ProductCode, another version another.
    MsiPackageInput next = widget();
    next.packageCode = "{99999999-2222-3333-4444-555555555555}";
    EXPECT_EQ(msiPackage(next)->productCode, package->productCode);
    next.productVersion = "2.3.5";
    EXPECT_NE(msiPackage(next)->productCode, package->productCode);
    EXPECT_EQ(msiPackage(next)->property("UpgradeCode"), package->property("UpgradeCode"));

    MsiPackageInput bad = widget();
    bad.upgradeCode = "Widget";
    EXPECT_EQ(msiPackage(bad), std::nullopt);
}

TEST(MsiPackage, InstallsEachFileIntoTheAddinFolderOfTheChosenScope) {
    const auto package = msiPackage(widget());
    ASSERT_TRUE(package);
    EXPECT_EQ(package->table("Directory")->rows,
              (Rows{{"TARGETDIR", "", "SourceDir"}, {"ADDINFOLDER", "TARGETDIR", "Widget"}}));
    EXPECT_EQ(
        package->table("File")->rows,
        (Rows{{"F1", "C1", "Widget.dll", "4096", "", "", "", "1"},
              {"F2", "C2", "AUTODE~1.ADD|Autodesk.Widget.Inventor.addin", "512", "", "", "", "2"},
              {"F3", "C3", "README~1.TXT|Read me.txt", "10", "", "", "", "3"}}));
    EXPECT_EQ(package->table("Media")->rows, (Rows{{"1", "3", "", "#addin.cab", "", ""}}));
    ASSERT_EQ(package->cabinet.size(), 3u);
    EXPECT_EQ(package->cabinet[2].key, "F3");
    EXPECT_EQ(package->cabinet[2].source, "C:\\docs\\Read me.txt");
    EXPECT_EQ(package->table("FeatureComponents")->rows,
              (Rows{{"Addin", "C1"}, {"Addin", "C2"}, {"Addin", "C3"}}));
    // The folders of the registry-free NSIS installer, per machine and per user.
    EXPECT_EQ(package->table("CustomAction")->rows,
              (Rows{{"StopBeforeNewerVersion", "19", "",
                     "A newer version of Widget Tools is already installed."},
                    {"SetAddinFolderForMachine", "51", "ADDINFOLDER",
                     "[CommonAppDataFolder]Autodesk\\Inventor Addins\\Widget\\"},
                    {"SetAddinFolderForUser", "51", "ADDINFOLDER",
                     "[AppDataFolder]Autodesk\\ApplicationPlugins\\Widget\\"},
                    {"SetInstallLocation", "51", "ARPINSTALLLOCATION", "[ADDINFOLDER]"}}));
    // The add-in's folder goes with the last file.
    EXPECT_EQ(package->table("RemoveFile")->rows,
              (Rows{{"RADDINFOLDER", "C1", "", "ADDINFOLDER", "2"}}));
}

// A name is text, not a property: Wid[get].dll installs into Wid[get].
TEST(MsiPackage, NamesStandForThemselvesInFormattedColumns) {
    EXPECT_EQ(msiFormattedLiteral("Wid[get]"), "Wid[\\[]get[\\]]");
    EXPECT_EQ(msiFormattedLiteral("{Pro} [%TEMP] [#F1] [~]"),
              "[\\{]Pro[\\}] [\\[]%TEMP[\\]] [\\[]#F1[\\]] [\\[]~[\\]]");
    EXPECT_EQ(msiFormattedLiteral("C:\\Widget 1.0"), "C:\\Widget 1.0");

    MsiPackageInput in = widget();
    in.addinFolder = "Wid[get]";
    in.productName = "Widget [Pro]";
    const auto package = msiPackage(in);
    ASSERT_TRUE(package);
    const Rows& actions = package->table("CustomAction")->rows;
    EXPECT_EQ(actions[0][3], "A newer version of Widget [\\[]Pro[\\]] is already installed.");
    EXPECT_EQ(actions[1][3], "[CommonAppDataFolder]Autodesk\\Inventor Addins\\Wid[\\[]get[\\]]\\");
    EXPECT_EQ(actions[2][3], "[AppDataFolder]Autodesk\\ApplicationPlugins\\Wid[\\[]get[\\]]\\");
    // Columns that are not formatted keep the name as it is.
    EXPECT_EQ(package->property("ProductName"), "Widget [Pro]");
    EXPECT_EQ(package->table("Directory")->rows[1][2], "WIDGET~1|Wid[get]");
}

TEST(MsiPackage, TheUpgradeCodeOfZerosIsNone) {
    MsiPackageInput in = widget();
    for (const char* zeros :
         {"{00000000-0000-0000-0000-000000000000}", "00000000-0000-0000-0000-000000000000"}) {
        in.upgradeCode = zeros;
        EXPECT_EQ(msiPackage(in), std::nullopt) << zeros;
        EXPECT_TRUE(isNullGuid(zeros));
    }
    EXPECT_FALSE(isNullGuid("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_FALSE(isNullGuid(""));
}

// Several builds of one add-in, each in a subfolder of its own.
TEST(MsiPackage, SubfoldersGetDirectoriesAndComponentCodesKeepTheirPlace) {
    MsiPackageInput in = widget();
    in.files = {{"a", "2024", "Widget.dll", 1},
                {"b", "2025\\net8", "Widget.dll", 2},
                {"c", "2025", "Autodesk.Widget.Inventor.addin", 3},
                {"d", "2024", "Autodesk.Widget.Inventor.addin", 4}};
    const auto package = msiPackage(in);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->table("Directory")->rows, (Rows{{"TARGETDIR", "", "SourceDir"},
                                                       {"ADDINFOLDER", "TARGETDIR", "Widget"},
                                                       {"D1", "ADDINFOLDER", "2024"},
                                                       {"D2", "ADDINFOLDER", "2025"},
                                                       {"D3", "D2", "net8"}}));
    const Rows& components = package->table("Component")->rows;
    ASSERT_EQ(components.size(), 4u);
    EXPECT_EQ(components[0][2], "D1");
    EXPECT_EQ(components[1][2], "D3");
    EXPECT_EQ(components[2][2], "D2");
    std::set<std::string> codes;
    for (const auto& row : components) codes.insert(row[1]);
    EXPECT_EQ(codes.size(), 4u);
    // The next version's component for the same place has the same code.
    in.productVersion = "3.0";
    EXPECT_EQ(msiPackage(in)->table("Component")->rows, components);
    // Subfolders go before the add-in's folder.
    Rows removed;
    for (const auto& row : package->table("RemoveFile")->rows) removed.push_back({row[3]});
    EXPECT_EQ(removed, (Rows{{"D3"}, {"D2"}, {"D1"}, {"ADDINFOLDER"}}));
}

TEST(MsiPackage, AnUpgradeRemovesTheOlderVersionAndANewerOneStopsTheInstall) {
    const auto package = msiPackage(widget());
    ASSERT_TRUE(package);
    const std::string upgrade = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
    EXPECT_EQ(package->table("Upgrade")->rows,
              (Rows{{upgrade, "", "2.3.4", "", "1", "", "OLDERFOUND"},
                    {upgrade, "2.3.4", "", "", "258", "", "NEWERFOUND"}}));
    EXPECT_EQ(package->property("SecureCustomProperties"), "OLDERFOUND;NEWERFOUND");
    EXPECT_EQ(package->table("CustomAction")->rows[0],
              (std::vector<std::string>{"StopBeforeNewerVersion", "19", "",
                                        "A newer version of Widget Tools is already installed."}));

    const auto sequenceOf = [&](const char* table, const std::string& action) {
        for (const auto& row : package->table(table)->rows)
            if (row[0] == action) return std::stoi(row[2]);
        return -1;
    };
    for (const char* table : {"InstallExecuteSequence", "InstallUISequence"}) {
        SCOPED_TRACE(table);
        EXPECT_LT(sequenceOf(table, "FindRelatedProducts"),
                  sequenceOf(table, "StopBeforeNewerVersion"));
        EXPECT_LT(sequenceOf(table, "StopBeforeNewerVersion"), sequenceOf(table, "CostInitialize"));
        EXPECT_LT(sequenceOf(table, "FindRelatedProducts"),
                  sequenceOf(table, "SetAddinFolderForMachine"));
        EXPECT_LT(sequenceOf(table, "SetAddinFolderForUser"), sequenceOf(table, "CostFinalize"));
    }
    const char* execute = "InstallExecuteSequence";
    EXPECT_LT(sequenceOf(execute, "InstallValidate"),
              sequenceOf(execute, "RemoveExistingProducts"));
    EXPECT_LT(sequenceOf(execute, "RemoveExistingProducts"),
              sequenceOf(execute, "InstallInitialize"));
    EXPECT_LT(sequenceOf(execute, "CostFinalize"), sequenceOf(execute, "SetInstallLocation"));
    EXPECT_LT(sequenceOf(execute, "SetInstallLocation"), sequenceOf(execute, "RegisterProduct"));
    EXPECT_EQ(sequenceOf("InstallUISequence", "InstallFiles"), -1);
}

// What msi.dll would refuse: a row of the wrong width, an empty required
// value, a number that is none, a key given twice.
TEST(MsiPackage, EveryRowFitsItsTable) {
    MsiPackageInput in = widget();
    in.files.push_back({"e", "2025", "Widget.dll", 7});
    const auto package = msiPackage(in);
    ASSERT_TRUE(package);
    for (const MsiTable& table : package->tables) {
        SCOPED_TRACE(table.name);
        std::set<std::vector<std::string>> keys;
        for (const auto& row : table.rows) {
            ASSERT_EQ(row.size(), table.columns.size());
            std::vector<std::string> key;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const MsiColumn& column = table.columns[i];
                if (!column.nullable) {
                    EXPECT_FALSE(row[i].empty()) << column.name;
                }
                if (column.type != MsiColumnType::Text && !row[i].empty()) {
                    EXPECT_EQ(row[i].find_first_not_of("-0123456789"), std::string::npos)
                        << column.name;
                }
                if (column.type == MsiColumnType::Text && column.width) {
                    EXPECT_LE(row[i].size(), std::size_t(column.width)) << column.name;
                }
                if (column.key) key.push_back(row[i]);
            }
            EXPECT_TRUE(keys.insert(key).second) << row[0];
        }
    }
}

TEST(MsiSql, CreatesTablesAsMsiDllReadsThemAndInsertsByParameter) {
    const auto package = msiPackage(widget());
    ASSERT_TRUE(package);
    EXPECT_EQ(msiCreateTableSql(*package->table("Property")),
              "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` LONGCHAR NOT NULL "
              "LOCALIZABLE PRIMARY KEY `Property`)");
    EXPECT_EQ(msiCreateTableSql(*package->table("FeatureComponents")),
              "CREATE TABLE `FeatureComponents` (`Feature_` CHAR(38) NOT NULL, `Component_` "
              "CHAR(72) NOT NULL PRIMARY KEY `Feature_`, `Component_`)");
    EXPECT_EQ(msiInsertSql(*package->table("Media")),
              "INSERT INTO `Media` (`DiskId`, `LastSequence`, `DiskPrompt`, `Cabinet`, "
              "`VolumeLabel`, `Source`) VALUES (?, ?, ?, ?, ?, ?)");
}

}  // namespace
}  // namespace vantrel
