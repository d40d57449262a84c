// Windows Installer packages written by the system's own components:
// msi.dll makes the database (its tables by SQL, its summary information)
// and cabinet.dll packs the files (FCI), stored inside the package.
#pragma once

#include <string>

#include "external/MsiBuild.h"

namespace vantrel {

class SystemMsiWriter : public MsiWriter {
public:
    std::string newGuid() override;
    MsiWriteResult write(const MsiPackage& package, const std::string& path) override;
    std::string signatureProblem(const std::string& path) override;
    bool replace(const std::string& from, const std::string& to, std::string& reason) override;
    void remove(const std::string& path) override;
    int codePage() override;
};

}  // namespace vantrel
