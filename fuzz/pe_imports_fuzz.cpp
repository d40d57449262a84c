// What a DLL needs: its import tables and AssemblyRef rows, and the file
// list worked out from a folder holding those bytes as the add-in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "addinfiles/AddinFiles.h"
#include "addinfiles/PeImports.h"
#include "fuzz/FuzzInput.h"
#include "dllreader/NetMetadata.h"
#include "tests/support/MemoryFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vantrel::PeImports imports = vantrel::readPeImports(bytes);
    for (const std::string& name : imports.imported) FUZZ_CHECK(!name.empty());
    vantrel::readAssemblyReferences(bytes);

    // The same bytes as the add-in and as the one file it could import.
    vantrel::test::MemoryFiles files;
    files.files["C:\\A\\Addin.dll"] = std::string(bytes);
    if (!imports.imported.empty()) files.files["C:\\A\\" + imports.imported[0]] = std::string(bytes);
    const vantrel::AddinFileList list = vantrel::addinFiles(files, "C:\\A\\Addin.dll", {});
    for (const vantrel::ShippedFile& f : list.shipped) FUZZ_CHECK(f.path.rfind("C:\\A\\", 0) == 0);
    return 0;
}
