// A registry-free installer run silently for each scope it offers, and the
// uninstaller its entry in Programs and Features names run after it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/WinTestKit.h"

namespace vantrel::test {

// Installs `name` per user and for all users; `installed` looks at the folder
// Inventor scans that each put it into. The uninstaller leaves neither that
// folder nor the entry behind.
inline void installEachScopeAndUninstall(
    const std::string& installer, const std::string& name,
    const std::function<void(const std::string& folder)>& installed) {
    const struct {
        const char* option;
        HKEY root;
        std::string folder;
    } scopes[] = {
        {"/CurrentUser", HKEY_CURRENT_USER,
         environment("APPDATA") + "\\Autodesk\\ApplicationPlugins\\" + name},
        {"/AllUsers", HKEY_LOCAL_MACHINE,
         environment("ALLUSERSPROFILE") + "\\Autodesk\\Inventor Addins\\" + name},
    };
    const std::string uninstallKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    for (const auto& scope : scopes) {
        SCOPED_TRACE(scope.option);
        ASSERT_EQ(runToTheEnd("\"" + installer + "\" /S " + scope.option), 0u);
        installed(scope.folder);
        const std::string entry = registryText(scope.root, uninstallKey, "UninstallString");
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(runToTheEnd(entry + " /S"), 0u);
        EXPECT_TRUE(uninstalled(scope.folder, scope.root, uninstallKey)) << scope.folder;
    }
}

}  // namespace vantrel::test
