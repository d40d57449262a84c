// Which registry view, registration tool, registry editor and installer
// machine an add-in gets: the DLL's bitness decides, not the program's.
#pragma once

#include <string>
#include <vector>

#include "seams/Platform.h"
#include "seams/Registry.h"

namespace vantrel {

// The machine of the installer makensis builds: its default (x86), or x64.
enum class InstallerTarget { Default, Amd64 };

struct ToolChoice {
    RegView view;         // where the add-in's class is looked up
    ToolFolder regsvr32;  // the folder of the regsvr32.exe that registers it
    ToolFolder regedit;   // the folder of the regedit.exe that merges its .reg file
    InstallerTarget installer;
    bool operator==(const ToolChoice& o) const {
        return view == o.view && regsvr32 == o.regsvr32 && regedit == o.regedit &&
               installer == o.installer;
    }
};

// A DLL of unknown bitness gets the program's own view and tools.
ToolChoice chooseTools(const Platform& platform, Bits dll);

// The RegAsm that registers a .NET add-in of this bitness for the programs
// that load it as such (RegAsm writes its own view).
ToolFolder regasmFolder(Bits dll);

// The view a read in `view` lands in: one of the two on 64-bit Windows,
// the only one (Own) on 32-bit Windows.
RegView concreteView(RegView view, const Platform& platform);

// The views a DLL's class can be looked up in, the program's own first.
std::vector<RegView> classViews(const Platform& platform);

// NSIS's own installer is 32-bit and writes its key into the 32-bit view.
RegView nsisView(const Platform& platform);

// makensis's command-line option for the target, with a trailing blank;
// empty for its default, which every NSIS version understands.
std::string makensisTargetOption(InstallerTarget target);

}  // namespace vantrel
