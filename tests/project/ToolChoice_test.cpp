// Which view, tools and installer machine each add-in gets, on every
// combination of program, Windows and DLL bitness.
#include "project/ToolChoice.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using F = ToolFolder;
using T = InstallerTarget;
using V = RegView;

const char* name(Bits b) { return b == Bits::X86 ? "x86" : b == Bits::X64 ? "x64" : "unknown"; }

TEST(ChooseTools, TheDllsBitnessDecidesOnEveryPlatform) {
    const Bits x86 = Bits::X86, x64 = Bits::X64, unknown = Bits::Unknown;
    const struct {
        Platform platform;
        Bits dll;
        ToolChoice expected;
    } table[] = {
        // 32-bit Windows: one view, one set of tools.
        {{x86, x86}, x86, {V::Bits32, F::System, F::Windows, T::Default}},
        {{x86, x86}, x64, {V::Bits64, F::System, F::Windows, T::Amd64}},
        {{x86, x86}, unknown, {V::Own, F::System, F::Windows, T::Default}},
        // A 32-bit program on 64-bit Windows: the 64-bit regsvr32 behind Sysnative.
        {{x86, x64}, x86, {V::Bits32, F::SysWow64, F::SysWow64, T::Default}},
        {{x86, x64}, x64, {V::Bits64, F::Sysnative, F::Windows, T::Amd64}},
        {{x86, x64}, unknown, {V::Own, F::System, F::Windows, T::Default}},
        // The 64-bit program: the 32-bit tools in the WOW64 folder.
        {{x64, x64}, x86, {V::Bits32, F::SysWow64, F::SysWow64, T::Default}},
        {{x64, x64}, x64, {V::Bits64, F::System, F::Windows, T::Amd64}},
        {{x64, x64}, unknown, {V::Own, F::System, F::Windows, T::Default}},
    };
    for (const auto& row : table) {
        const ToolChoice got = chooseTools(row.platform, row.dll);
        EXPECT_TRUE(got == row.expected) << "program " << name(row.platform.program) << ", Windows "
                                         << name(row.platform.windows) << ", DLL " << name(row.dll);
    }
}

TEST(ChooseTools, NsisIsReadWhereIts32BitInstallerWroteIt) {
    EXPECT_EQ(nsisView({Bits::X64, Bits::X64}), RegView::Bits32);
    EXPECT_EQ(nsisView({Bits::X86, Bits::X64}), RegView::Own);
    EXPECT_EQ(nsisView({Bits::X86, Bits::X86}), RegView::Own);
}

TEST(ChooseTools, OnlyA64BitInstallerNeedsATargetOnTheCommandLine) {
    EXPECT_EQ(makensisTargetOption(T::Amd64), "\"/XTarget amd64-unicode\" ");
    EXPECT_EQ(makensisTargetOption(T::Default), "");
}

}  // namespace
}  // namespace vantrel
