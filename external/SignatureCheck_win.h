// Whether a signed file's Authenticode signature matches its bytes, as
// WinVerifyTrust finds it.
#pragma once

#include <string>

namespace vantrel {

// A certificate that this machine does not trust (a test certificate)
// still counts: the digest is what a change to the file would break.
// Otherwise reason gets the system's words.
bool signatureMatches(const std::string& path, std::string& reason);

}  // namespace vantrel
