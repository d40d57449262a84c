#include "project/ToolChoice.h"

namespace vantrel {

ToolChoice chooseTools(const Platform& platform, Bits dll) {
    ToolChoice choice{RegView::Own, ToolFolder::System, ToolFolder::Windows,
                      InstallerTarget::Default};
    if (dll == Bits::Unknown) return choice;

    // The view flags are ignored on 32-bit Windows, so they can always be set.
    choice.view = dll == Bits::X64 ? RegView::Bits64 : RegView::Bits32;
    // An installer registers its DLL in its own process: it must match it.
    choice.installer = dll == Bits::X64 ? InstallerTarget::Amd64 : InstallerTarget::Default;
    if (platform.windows != Bits::X64) return choice;

    if (dll == Bits::X86) {
        // The 32-bit tools of 64-bit Windows live in the WOW64 folder; the
        // regedit in the Windows folder is the 64-bit one.
        choice.regsvr32 = ToolFolder::SysWow64;
        choice.regedit = ToolFolder::SysWow64;
    } else if (platform.program == Bits::X86) {
        // A 32-bit program's system folder is redirected to the WOW64 one.
        choice.regsvr32 = ToolFolder::Sysnative;
    }
    return choice;
}

ToolFolder regasmFolder(Bits dll) {
    return dll == Bits::X64 ? ToolFolder::DotNet64 : ToolFolder::DotNet32;
}

RegView concreteView(RegView view, const Platform& platform) {
    if (platform.windows != Bits::X64) return RegView::Own;
    if (view != RegView::Own) return view;
    return platform.program == Bits::X64 ? RegView::Bits64 : RegView::Bits32;
}

std::vector<RegView> classViews(const Platform& platform) {
    if (platform.windows != Bits::X64) return {RegView::Own};
    const RegView own = concreteView(RegView::Own, platform);
    return {own, own == RegView::Bits64 ? RegView::Bits32 : RegView::Bits64};
}

RegView nsisView(const Platform& platform) {
    return platform.program == Bits::X64 ? RegView::Bits32 : RegView::Own;
}

std::string makensisTargetOption(InstallerTarget target) {
    return target == InstallerTarget::Amd64 ? "\"/XTarget amd64-unicode\" " : "";
}

}  // namespace vantrel
