#include "generators/MsiPackage.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "common/Guid.h"
#include "common/Text.h"
#include "generators/NameGuid.h"

namespace vantrel {

namespace {

using T = MsiColumnType;

// The columns of the standard tables, as Windows Installer's schema has them.
const std::map<std::string, std::vector<MsiColumn>>& schema() {
    static const std::map<std::string, std::vector<MsiColumn>> tables = {
        {"Property",
         {{"Property", T::Text, 72, false, true, false},
          {"Value", T::Text, 0, false, false, true}}},
        {"Directory",
         {{"Directory", T::Text, 72, false, true, false},
          {"Directory_Parent", T::Text, 72, true, false, false},
          {"DefaultDir", T::Text, 255, false, false, true}}},
        {"Component",
         {{"Component", T::Text, 72, false, true, false},
          {"ComponentId", T::Text, 38, true, false, false},
          {"Directory_", T::Text, 72, false, false, false},
          {"Attributes", T::Short, 0, false, false, false},
          {"Condition", T::Text, 255, true, false, false},
          {"KeyPath", T::Text, 72, true, false, false}}},
        {"File",
         {{"File", T::Text, 72, false, true, false},
          {"Component_", T::Text, 72, false, false, false},
          {"FileName", T::Text, 255, false, false, true},
          {"FileSize", T::Long, 0, false, false, false},
          {"Version", T::Text, 72, true, false, false},
          {"Language", T::Text, 20, true, false, false},
          {"Attributes", T::Short, 0, true, false, false},
          {"Sequence", T::Short, 0, false, false, false}}},
        {"Feature",
         {{"Feature", T::Text, 38, false, true, false},
          {"Feature_Parent", T::Text, 38, true, false, false},
          {"Title", T::Text, 64, true, false, true},
          {"Description", T::Text, 255, true, false, true},
          {"Display", T::Short, 0, true, false, false},
          {"Level", T::Short, 0, false, false, false},
          {"Directory_", T::Text, 72, true, false, false},
          {"Attributes", T::Short, 0, false, false, false}}},
        {"FeatureComponents",
         {{"Feature_", T::Text, 38, false, true, false},
          {"Component_", T::Text, 72, false, true, false}}},
        {"Media",
         {{"DiskId", T::Short, 0, false, true, false},
          {"LastSequence", T::Short, 0, false, false, false},
          {"DiskPrompt", T::Text, 64, true, false, true},
          {"Cabinet", T::Text, 255, true, false, false},
          {"VolumeLabel", T::Text, 32, true, false, false},
          {"Source", T::Text, 72, true, false, false}}},
        {"RemoveFile",
         {{"FileKey", T::Text, 72, false, true, false},
          {"Component_", T::Text, 72, false, false, false},
          {"FileName", T::Text, 255, true, false, true},
          {"DirProperty", T::Text, 72, false, false, false},
          {"InstallMode", T::Short, 0, false, false, false}}},
        {"Upgrade",
         {{"UpgradeCode", T::Text, 38, false, true, false},
          {"VersionMin", T::Text, 20, true, true, false},
          {"VersionMax", T::Text, 20, true, true, false},
          {"Language", T::Text, 255, true, true, false},
          {"Attributes", T::Long, 0, false, true, false},
          {"Remove", T::Text, 255, true, false, false},
          {"ActionProperty", T::Text, 72, false, false, false}}},
        {"CustomAction",
         {{"Action", T::Text, 72, false, true, false},
          {"Type", T::Short, 0, false, false, false},
          {"Source", T::Text, 72, true, false, false},
          {"Target", T::Text, 255, true, false, false}}},
        {"InstallExecuteSequence",
         {{"Action", T::Text, 72, false, true, false},
          {"Condition", T::Text, 255, true, false, false},
          {"Sequence", T::Short, 0, true, false, false}}},
        {"InstallUISequence",
         {{"Action", T::Text, 72, false, true, false},
          {"Condition", T::Text, 255, true, false, false},
          {"Sequence", T::Short, 0, true, false, false}}},
    };
    return tables;
}

MsiTable emptyTable(const std::string& name) { return {name, schema().at(name), {}}; }

// Upgrade attributes: older versions are found and removed with their
// feature states; a newer one is only found, and stops the install.
constexpr int kUpgradeMigrateFeatures = 1;
constexpr int kUpgradeOnlyDetect = 2;
constexpr int kUpgradeVersionMinInclusive = 256;
// Custom actions: a property set from formatted text (51); an error shown
// and the installation ended (19).
constexpr int kSetProperty = 51;
constexpr int kStopWithError = 19;
// RemoveFile: on removal.
constexpr int kRemoveOnUninstall = 2;
constexpr const char* kOlderFound = "OLDERFOUND";
constexpr const char* kNewerFound = "NEWERFOUND";
constexpr const char* kFeature = "Addin";

bool shortNameCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u >= 0x7F) return false;
    return std::string("\\?|><:/*\"+,;=[]. ").find(c) == std::string::npos;
}

bool isShortName(const std::string& name) {
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    return std::all_of(base.begin(), base.end(), shortNameCharacter) &&
           std::all_of(ext.begin(), ext.end(), shortNameCharacter);
}

// "SHORT|Long name", or the name alone when it is a short one.
std::string withShortName(const std::string& name, std::vector<std::string>& taken) {
    const std::string shortName = msiShortName(name, taken);
    return shortName == name ? name : shortName + "|" + name;
}

}  // namespace

const MsiTable* MsiPackage::table(const std::string& name) const {
    for (const MsiTable& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

std::string MsiPackage::property(const std::string& name) const {
    if (const MsiTable* properties = table("Property"))
        for (const auto& row : properties->rows)
            if (row[0] == name) return row[1];
    return std::string();
}

std::string msiShortName(const std::string& longName, std::vector<std::string>& taken) {
    const auto isTaken = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), upperAscii(name)) != taken.end();
    };
    if (isShortName(longName) && !isTaken(longName)) {
        taken.push_back(upperAscii(longName));
        return longName;
    }
    const std::size_t dot = longName.rfind('.');
    std::string base, ext;
    for (std::size_t i = 0; i < longName.size() && i != dot; ++i)
        if (shortNameCharacter(longName[i])) base += longName[i];
    if (dot != std::string::npos)
        for (std::size_t i = dot + 1; i < longName.size() && ext.size() < 3; ++i)
            if (shortNameCharacter(longName[i])) ext += longName[i];
    base = upperAscii(base.substr(0, 6));
    if (base.empty()) base = "FILE";
    ext = upperAscii(ext);
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        // Room for "~N" within eight characters.
        const std::string name = base.substr(0, std::min(base.size(), 7 - number.size())) + "~" +
                                 number + (ext.empty() ? "" : "." + ext);
        if (!isTaken(name)) {
            taken.push_back(upperAscii(name));
            return name;
        }
    }
}

std::optional<std::string> msiVersionProblem(const std::string& version) {
    static const char* const kWords =
        "Windows Installer takes a version of one to four numbers joined by dots, such as "
        "2.3.4, the first two at most 255 and the third at most 65535";
    const long limits[] = {255, 255, 65535, 65535};
    std::size_t part = 0, start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        const std::string number = version.substr(start, dot - start);
        if (part == 4 || number.empty() || number.size() > 5 ||
            number.find_first_not_of("0123456789") != std::string::npos ||
            std::stol(number) > limits[part])
            return std::string(kWords) + ".";
        ++part;
        if (dot == std::string::npos) return std::nullopt;
        start = dot + 1;
    }
}

namespace {

// The first three numbers of a version Windows Installer takes; a missing one is 0.
std::vector<long> comparedParts(const std::string& version) {
    std::vector<long> parts;
    for (std::size_t start = 0; parts.size() < 3;) {
        const std::size_t dot = version.find('.', start);
        parts.push_back(std::stol(version.substr(start, dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    parts.resize(3, 0);
    return parts;
}

}  // namespace

std::optional<std::string> msiUpgradeProblem(const std::string& last, const std::string& version) {
    if (last.empty() || last == version || msiVersionProblem(last) || msiVersionProblem(version))
        return std::nullopt;
    if (comparedParts(last) != comparedParts(version)) return std::nullopt;
    return "the last package was version " + last +
           ", and Windows Installer compares only the first three numbers of a version, so it "
           "would take this package for the one installed and refuse it as a newer version; "
           "raise the first three numbers (such as " +
           [&] {
               const std::vector<long> parts = comparedParts(last);
               return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                      std::to_string(parts[2] + 1);
           }() +
           ").";
}

std::string msiFormattedLiteral(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '{' || c == '}')
            out += std::string("[\\") + c + "]";
        else
            out += c;
    }
    return out;
}

bool isNullGuid(const std::string& guid) {
    if (guid.empty()) return false;
    const auto code = registryGuid(guid.front() == '{' ? guid : "{" + guid + "}");
    return code && code->find_first_not_of("{}-0") == std::string::npos;
}

std::optional<std::string> msiProductCode(const std::string& upgradeCode,
                                          const std::string& productVersion) {
    return nameGuid(upgradeCode, "ProductCode " + productVersion);
}

std::string msiCreateTableSql(const MsiTable& table) {
    std::string sql = "CREATE TABLE `" + table.name + "` (";
    std::string keys;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const MsiColumn& c = table.columns[i];
        if (i) sql += ", ";
        sql += "`" + std::string(c.name) + "` ";
        switch (c.type) {
        case T::Text: sql += c.width ? "CHAR(" + std::to_string(c.width) + ")" : "LONGCHAR"; break;
        case T::Short: sql += "SHORT"; break;
        case T::Long: sql += "LONG"; break;
        }
        if (!c.nullable) sql += " NOT NULL";
        if (c.localizable) sql += " LOCALIZABLE";
        if (c.key) keys += (keys.empty() ? "`" : ", `") + std::string(c.name) + "`";
    }
    return sql + " PRIMARY KEY " + keys + ")";
}

std::string msiInsertSql(const MsiTable& table) {
    std::string names, marks;
    for (const MsiColumn& c : table.columns) {
        names += (names.empty() ? "`" : ", `") + std::string(c.name) + "`";
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO `" + table.name + "` (" + names + ") VALUES (" + marks + ")";
}

std::optional<MsiPackage> msiPackage(const MsiPackageInput& in) {
    const auto productCode = msiProductCode(in.upgradeCode, in.productVersion);
    if (!productCode || isNullGuid(in.upgradeCode)) return std::nullopt;
    // Upper case, as Windows Installer compares them.
    const std::string upgrade =
        upperAscii(in.upgradeCode.front() == '{' ? in.upgradeCode : "{" + in.upgradeCode + "}");

    MsiPackage p;
    p.productCode = *productCode;
    p.cabinetName = "addin.cab";

    MsiTable properties = emptyTable("Property");
    const auto property = [&](const char* name, const std::string& value) {
        if (!value.empty()) properties.rows.push_back({name, value});
    };
    property("ProductCode", p.productCode);
    property("ProductName", in.productName);
    property("ProductVersion", in.productVersion);
    property("ProductLanguage", "1033");
    property("Manufacturer", in.manufacturer);
    property("UpgradeCode", upgrade);
    // For all users unless ALLUSERS="" is given.
    property("ALLUSERS", "1");
    // One feature: nothing to change in Programs and Features.
    property("ARPNOMODIFY", "1");
    property("ARPCOMMENTS", in.description);
    // Found in the client, used by the service that installs.
    property("SecureCustomProperties", std::string(kOlderFound) + ";" + kNewerFound);

    // The add-in's folder gets its place from the scope (below); its
    // subfolders follow from it.
    MsiTable directories = emptyTable("Directory");
    std::map<std::string, std::vector<std::string>> takenIn;  // short names per directory
    directories.rows.push_back({"TARGETDIR", "", "SourceDir"});
    directories.rows.push_back(
        {kMsiAddinFolder, "TARGETDIR", withShortName(in.addinFolder, takenIn["TARGETDIR"])});
    std::map<std::string, std::string> directoryOf{{"", kMsiAddinFolder}};
    const auto directory = [&](const std::string& subfolder) {
        std::string path, parent = kMsiAddinFolder;
        std::size_t start = 0;
        while (start <= subfolder.size()) {
            const std::size_t cut = std::min(subfolder.find('\\', start), subfolder.size());
            const std::string part = subfolder.substr(start, cut - start);
            start = cut + 1;
            if (part.empty()) continue;
            path += (path.empty() ? "" : "\\") + upperAscii(part);
            auto found = directoryOf.find(path);
            if (found == directoryOf.end()) {
                const std::string key = "D" + std::to_string(directoryOf.size());
                directories.rows.push_back({key, parent, withShortName(part, takenIn[parent])});
                found = directoryOf.emplace(path, key).first;
            }
            parent = found->second;
        }
        return parent;
    };

    MsiTable components = emptyTable("Component");
    MsiTable files = emptyTable("File");
    MsiTable featureComponents = emptyTable("FeatureComponents");
    int sequence = 0;
    for (const MsiFile& file : in.files) {
        ++sequence;
        const std::string number = std::to_string(sequence);
        const std::string fileKey = "F" + number, componentKey = "C" + number;
        const std::string dir = directory(file.subfolder);
        // A component keeps its code for as long as its file keeps its place.
        const std::string place =
            upperAscii(file.subfolder.empty() ? file.name : file.subfolder + "\\" + file.name);
        components.rows.push_back(
            {componentKey, *nameGuid(upgrade, "Component " + place), dir, "0", "", fileKey});
        files.rows.push_back({fileKey, componentKey, withShortName(file.name, takenIn[dir]),
                              std::to_string(file.size), "", "", "", number});
        featureComponents.rows.push_back({kFeature, componentKey});
        p.cabinet.push_back({fileKey, file.source});
    }

    // Folders the installation made go with it, the deepest first.
    MsiTable removeFiles = emptyTable("RemoveFile");
    if (!components.rows.empty())
        for (std::size_t i = directories.rows.size(); i-- > 1;)
            removeFiles.rows.push_back({"R" + directories.rows[i][0], components.rows[0][0], "",
                                        directories.rows[i][0],
                                        std::to_string(kRemoveOnUninstall)});

    MsiTable features = emptyTable("Feature");
    features.rows.push_back(
        {kFeature, "", in.productName.substr(0, 64), "", "1", "1", kMsiAddinFolder, "0"});

    MsiTable media = emptyTable("Media");
    media.rows.push_back({"1", std::to_string(sequence), "", "#" + p.cabinetName, "", ""});

    MsiTable upgrades = emptyTable("Upgrade");
    upgrades.rows.push_back({upgrade, "", in.productVersion, "",
                             std::to_string(kUpgradeMigrateFeatures), "", kOlderFound});
    upgrades.rows.push_back({upgrade, in.productVersion, "", "",
                             std::to_string(kUpgradeOnlyDetect | kUpgradeVersionMinInclusive), "",
                             kNewerFound});

    // Targets and the error's text are formatted: a name stands for itself.
    const std::string folder = msiFormattedLiteral(in.addinFolder);
    const std::string machine = std::string(kMsiMachineAddins) + folder + "\\";
    const std::string user = std::string(kMsiUserAddins) + folder + "\\";
    MsiTable customActions = emptyTable("CustomAction");
    // Found only once FindRelatedProducts has run, so not a launch condition.
    customActions.rows.push_back(
        {"StopBeforeNewerVersion", std::to_string(kStopWithError), "",
         "A newer version of " + msiFormattedLiteral(in.productName) + " is already installed."});
    customActions.rows.push_back(
        {"SetAddinFolderForMachine", std::to_string(kSetProperty), kMsiAddinFolder, machine});
    customActions.rows.push_back(
        {"SetAddinFolderForUser", std::to_string(kSetProperty), kMsiAddinFolder, user});
    customActions.rows.push_back({"SetInstallLocation", std::to_string(kSetProperty),
                                  "ARPINSTALLLOCATION", std::string("[") + kMsiAddinFolder + "]"});

    // The standard actions in their standard order; the folder is set before
    // the directories are resolved.
    struct Step {
        const char* action;
        const char* condition;
        int sequence;
        bool ui;
    };
    const Step steps[] = {
        {"LaunchConditions", "", 100, true},
        {"FindRelatedProducts", "", 200, true},
        {"StopBeforeNewerVersion", "NEWERFOUND AND NOT Installed", 210, true},
        {"SetAddinFolderForMachine", "ALLUSERS", 300, true},
        {"SetAddinFolderForUser", "NOT ALLUSERS", 301, true},
        {"CostInitialize", "", 800, true},
        {"FileCost", "", 900, true},
        {"CostFinalize", "", 1000, true},
        {"SetInstallLocation", "", 1001, false},
        {"MigrateFeatureStates", "", 1200, true},
        {"ExecuteAction", "", 1300, true},
        {"InstallValidate", "", 1400, false},
        // The older version goes whole before this one is installed.
        {"RemoveExistingProducts", "", 1401, false},
        {"InstallInitialize", "", 1500, false},
        {"ProcessComponents", "", 1600, false},
        {"UnpublishFeatures", "", 1800, false},
        {"RemoveFiles", "", 3500, false},
        {"RemoveFolders", "", 3600, false},
        {"CreateFolders", "", 3700, false},
        {"InstallFiles", "", 4000, false},
        {"RegisterProduct", "", 6100, false},
        {"PublishFeatures", "", 6300, false},
        {"PublishProduct", "", 6400, false},
        {"InstallFinalize", "", 6600, false},
    };
    MsiTable execute = emptyTable("InstallExecuteSequence");
    MsiTable ui = emptyTable("InstallUISequence");
    for (const Step& step : steps) {
        const std::vector<std::string> row{step.action, step.condition,
                                           std::to_string(step.sequence)};
        if (std::string(step.action) != "ExecuteAction") execute.rows.push_back(row);
        if (step.ui) ui.rows.push_back(row);
    }

    p.tables = {properties, directories, components, files,         features, featureComponents,
                media,      removeFiles, upgrades,   customActions, execute,  ui};

    MsiSummary& s = p.summary;
    s.codePage = in.codePage;
    s.title = "Installation Database";
    s.subject = in.productName;
    s.author = in.manufacturer;
    s.keywords = "Installer, Inventor, add-in";
    s.comments = "This installer database contains the logic and data required to install " +
                 in.productName + ".";
    s.platforms = "Intel;1033";
    s.packageCode = upperAscii(in.packageCode);
    s.creatingApplication = "Vantrel";
    return p;
}

}  // namespace vantrel
