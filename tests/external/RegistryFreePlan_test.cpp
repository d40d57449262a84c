// What making a DLL registry-free decides before anything is written: the
// manifest for a real DLL's bytes, the refusals, the signature cut away for
// the sign command, who gets the choice, and the words the user is told.
#include "external/RegistryFree.h"

#include <gtest/gtest.h>

#include "dllreader/AddinDeclaration.h"
#include "dllreader/PeImage.h"
#include "dllreader/PeResources.h"
#include "tests/support/TestPaths.h"

namespace vantrel {
namespace {

const char* const kClsid = "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F60A}";

RegistryFreeRequest request(const std::string& dllFileName) {
    AddinProject project;
    project.dllPath = "C:\\Addins\\" + dllFileName;
    deriveNames(project);
    project.className = "Gadget.Addin";
    project.clsid = "{6b1e2c3d-4f50-4a61-9b72-8c93d4e5f60a}";
    project.description = "Gadget tools";
    return registryFreeRequest(project, "");
}

std::string peManifestDll() {
    return test::readFile(test::binaryPath("tests/pemanifest/PeManifest.dll"));
}

// The DLL's offset of data directory 4 (the fixture is a PE32+ image).
std::size_t securityEntry(const std::string& image) {
    std::uint32_t pe = 0;
    readU32(image, 0x3C, pe);
    return pe + 24 + 112 + 8 * 4;
}

std::string signedCopy(std::string image) {
    const std::size_t entry = securityEntry(image);
    const std::uint32_t offset = static_cast<std::uint32_t>(image.size());
    for (int i = 0; i < 4; ++i) image[entry + i] = static_cast<char>(offset >> (8 * i));
    image[entry + 4] = 16;
    return image + std::string(16, '\x5A');
}

TEST(RegistryFreePlan, TheRequestCarriesTheRegistrysClass) {
    const RegistryFreeRequest r = request("My Gadget.dll");
    EXPECT_EQ(r.facts.dllFileName, "My Gadget.dll");
    EXPECT_EQ(r.facts.assemblyName, "My_Gadget");
    EXPECT_EQ(r.facts.clsid, kClsid);
    EXPECT_EQ(r.facts.progid, "Gadget.Addin");
    EXPECT_EQ(r.facts.description, "Gadget tools");
    EXPECT_TRUE(r.facts.version.empty());  // the DLL's own, read when it is embedded
}

TEST(RegistryFreePlan, ADllWithoutAManifestGetsOneAndOneWithItKeepsIt) {
    // A manifest at id 2 in two languages, for another DLL: the class is
    // added to the first, which replaces both.
    const RegistryFreePlan merged =
        planRegistryFree(peManifestDll(), request("Gadget.dll"), nullptr);
    ASSERT_EQ(merged.end, RegistryFreeEnd::Made);
    EXPECT_FALSE(merged.signedImage);
    EXPECT_NE(merged.manifest.find("VantrelTest.PeManifest"), std::string::npos);
    const auto declared = manifestClass(merged.manifest, "Gadget.dll");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->clsid, kClsid);

    const RegistryFreePlan fresh =
        planRegistryFree(test::readFile(test::binaryPath("tests/netaddins/AddinProgId.dll")),
                         request("Gadget.dll"), nullptr);
    ASSERT_EQ(fresh.end, RegistryFreeEnd::Made);
    EXPECT_EQ(fresh.manifest, comClassManifest(request("Gadget.dll").facts, nullptr));

    // The DLL's own manifest names another class for it.
    const RegistryFreePlan other =
        planRegistryFree(peManifestDll(), request("PeManifest.dll"), nullptr);
    EXPECT_EQ(other.end, RegistryFreeEnd::OtherClass);
    EXPECT_EQ(other.otherClsid, "{2E4F6A8C-0B1D-4F3E-9A5C-7E9B1D3F5A7C}");
    EXPECT_EQ(planRegistryFree("MZ", request("Gadget.dll"), nullptr).end,
              RegistryFreeEnd::NotAnImage);
}

TEST(RegistryFreePlan, ASignedDllNeedsASignCommandAndLosesItsOldSignature) {
    const std::string unsignedImage = peManifestDll();
    const std::string signedImage = signedCopy(unsignedImage);
    ASSERT_TRUE(hasSecurityDirectory(signedImage));
    RegistryFreeRequest r = request("Gadget.dll");
    for (const char* none : {"", "  "}) {
        r.signCommand = none;
        EXPECT_EQ(planRegistryFree(signedImage, r, nullptr).end, RegistryFreeEnd::Signed);
    }
    r.signCommand = "sign \"%1\"";
    const RegistryFreePlan plan = planRegistryFree(signedImage, r, nullptr);
    EXPECT_EQ(plan.end, RegistryFreeEnd::Made);
    EXPECT_TRUE(plan.signedImage);
    // The table that ends the file goes, and so does its directory entry.
    EXPECT_EQ(withoutSignature(signedImage), unsignedImage);
    EXPECT_EQ(withoutSignature(unsignedImage), unsignedImage);
    EXPECT_EQ(withoutSignature("MZ"), "MZ");
}

TEST(RegistryFreePlan, OnlyARegisteredNativeDllThatDeclaresNothingGetsTheChoice) {
    AddinProject registered;
    registered.clsid = kClsid;
    EXPECT_TRUE(canMakeRegistryFree(registered));
    AddinProject p = registered;
    p.dllIsDotNet = true;
    EXPECT_FALSE(canMakeRegistryFree(p));
    p = registered;
    p.registryFree = true;
    EXPECT_FALSE(canMakeRegistryFree(p));
    p = registered;
    p.declaration.source = DeclarationSource::EmbeddedManifest;
    EXPECT_FALSE(canMakeRegistryFree(p));
    p = registered;
    p.clsid.clear();
    EXPECT_FALSE(canMakeRegistryFree(p));
}

TEST(RegistryFreePlan, EveryOutcomeIsOneSentenceNamingTheDll) {
    RegistryFreeOutcome outcome;
    const std::string dll = "C:\\Addins\\Gadget.dll";
    EXPECT_EQ(registryFreeMessage(dll, kClsid, outcome),
              dll + " now declares the class " + kClsid +
                  " in its embedded manifest: Inventor loads it through its .addin file, with "
                  "nothing registered.");
    outcome.end = RegistryFreeEnd::CannotRead;
    outcome.reason = "Access denied.";
    EXPECT_EQ(registryFreeMessage(dll, kClsid, outcome),
              dll + " was not changed: it cannot be opened for writing: Access denied.");
    outcome.end = RegistryFreeEnd::Signed;
    EXPECT_EQ(registryFreeMessage(dll, kClsid, outcome),
              dll +
                  " was not changed: it carries an Authenticode signature, which embedding the "
                  "manifest would void. Give a sign command to sign it again afterwards.");
    for (RegistryFreeEnd end : {RegistryFreeEnd::AlreadyDeclared, RegistryFreeEnd::OtherClass,
                                RegistryFreeEnd::ManifestNotReadable,
                                RegistryFreeEnd::ManifestTooLarge, RegistryFreeEnd::NotAnImage,
                                RegistryFreeEnd::CannotWrite, RegistryFreeEnd::ReadBackFailed,
                                RegistryFreeEnd::SignFailed, RegistryFreeEnd::SignatureNotValid,
                                RegistryFreeEnd::CannotReplace}) {
        outcome.end = end;
        const std::string text = registryFreeMessage(dll, kClsid, outcome);
        EXPECT_EQ(text.rfind(dll + " was not changed: ", 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vantrel
