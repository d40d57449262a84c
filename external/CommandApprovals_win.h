// The user's accepted commands in the registry, under
// HKEY_CURRENT_USER\Software\Vantrel\Accepted Sign Commands: one value per
// file, named by its full path, holding the command accepted for it.
#pragma once

#include <string>
#include <utility>

#include "seams/CommandApprovals.h"

namespace vantrel {

inline constexpr const char* kAcceptedSignCommandsKey = "Software\\Vantrel\\Accepted Sign Commands";

class RegistryCommandApprovals : public CommandApprovals {
public:
    explicit RegistryCommandApprovals(std::string key = kAcceptedSignCommandsKey)
        : key_(std::move(key)) {}
    bool accepted(const std::string& file, const std::string& command) override;
    void accept(const std::string& file, const std::string& command) override;

private:
    std::string key_;
};

}  // namespace vantrel
