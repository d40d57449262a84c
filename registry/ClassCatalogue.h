// The registered COM classes, and finding the one that the add-in DLL serves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "external/Launcher.h"
#include "project/AddinProject.h"
#include "project/Prompt.h"
#include "registry/RegistryAPI.h"

namespace vantrel {

class ClassCatalogue {
public:
    ClassCatalogue(Registry& registry, Launcher& launcher, Prompt& prompt);

    // Lists HKEY_CLASSES_ROOT's sub-keys, without extensions and the fixed
    // non-class keys, into asClassNames.
    void loadClassNames();
    // The argument is a class name (ProgID). Sets sClsId and sServerPath.
    std::string findDescrForInProcServer(const std::string& sInProcServer);
    // enableButtons makes Build Script, readme and licence usable.
    // pendingEvents lets the window handle its waiting events; it returns
    // false when the window has been closed meanwhile, and the match stops.
    void matchAddinDll(AddinProject& project, const std::function<void()>& enableButtons,
                       const std::function<bool()>& pendingEvents);

    std::vector<std::string> asClassNames;
    std::string sClsId;
    std::string sServerPath;

private:
    Registry& registry_;
    Launcher& launcher_;
    Prompt& prompt_;
};

}  // namespace vantrel
