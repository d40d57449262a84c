#include "project/AddinFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// A member added to the record stops this binding from compiling; it then
// needs its row in addinFields(), or a place among the facts read from the
// DLL below.
TEST(AddinFields, EveryValueOfTheRecordHasExactlyOneRow) {
    AddinProject p;
    auto& [dllPath, className, clsid, serverPath, menuName, description, firstRelease, lastRelease,
           minInventorVersion, r6Category, installDir, productName, productVersion, readmePath,
           licensePath, installerName, uninstallerName, regFilePath, unregFilePath, signCommand,
           makeRegistryFree, publisher, upgradeCode, msiVersion, furtherBuilds, includeFiles,
           excludeFiles, targetHas, assemblyContext, dllFolder, dllBaseName, dllBits, dllIsDotNet,
           dllDamage, declaration, registryFree] = p;
    const std::vector<const void*> members = {
        &dllPath,          &className,       &clsid,          &serverPath,         &menuName,
        &description,      &firstRelease,    &lastRelease,    &minInventorVersion, &r6Category,
        &installDir,       &productName,     &productVersion, &readmePath,         &licensePath,
        &installerName,    &uninstallerName, &regFilePath,    &unregFilePath,      &signCommand,
        &makeRegistryFree, &publisher,       &upgradeCode,    &msiVersion,         &furtherBuilds,
        &includeFiles,     &excludeFiles,    &targetHas,      &assemblyContext,    &dllFolder,
        &dllBaseName,
        &dllBits,          &dllIsDotNet,     &dllDamage,      &declaration,        &registryFree};
    const std::set<const void*> factsOfTheDll = {&dllBits, &dllIsDotNet, &dllDamage, &declaration,
                                                 &registryFree};
    std::vector<const void*> rows;
    for (const AddinField& f : addinFields()) {
        const int given = (f.text != nullptr) + (f.flag != nullptr) + (f.builds != nullptr);
        EXPECT_EQ(given, 1) << (f.caption ? f.caption : "a row") << " names one member";
        if (f.text) rows.push_back(&(p.*f.text));
        if (f.flag) rows.push_back(&(p.*f.flag));
        if (f.builds) rows.push_back(&(p.*f.builds));
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto inRows = std::count(rows.begin(), rows.end(), members[i]);
        EXPECT_EQ(inRows + static_cast<long>(factsOfTheDll.count(members[i])), 1)
            << "member number " << i;
    }
}

// The rows' columns hold together: what a front end or the file reads from
// a row is there for every row that needs it.
TEST(AddinFields, EachRowCarriesWhatItsUsesNeed) {
    std::set<std::string> keys, options;
    for (const AddinField& f : addinFields()) {
        const std::string what = f.caption ? f.caption : "a derived value";
        // A value the user gives has a caption, and a checked one a console name.
        if (!f.derived || f.help) {
            EXPECT_NE(f.caption, nullptr) << what;
        }
        if (checked(f)) {
            EXPECT_NE(f.option, nullptr) << what;
        }
        if (f.key) {
            EXPECT_TRUE(keys.insert(f.key).second) << "key " << f.key << " twice";
        }
        if (f.help) {
            EXPECT_TRUE(options.insert(f.option).second) << f.option << " twice";
        }
        if (f.help) {
            EXPECT_NE(f.section, HelpSection::None) << f.option;
        }
        if (f.offOption) {
            EXPECT_TRUE(f.flag) << f.offOption << " clears a flag";
        }
        // Only a value the check visits can be required.
        if (f.need != FieldNeed::Optional) {
            EXPECT_TRUE(checked(f)) << what;
        }
    }
}

}  // namespace
}  // namespace vantrel
