// The system's answers on signatures and Trusted Publishers: WinVerifyTrust
// for the signature, crypt32 for the signer's certificate and the stores.
#pragma once

#include <string>

#include "seams/Signatures.h"

namespace vantrel {

class SystemSignatures : public Signatures {
public:
    FileSignature signatureOf(const std::string& path) override;
    bool trustedPublisher(StoreScope scope, const std::string& thumbprint) override;
};

// The signing (leaf) certificate of a signed file, DER-encoded; empty when
// the file carries no signature that names one. Never the chain's root.
std::string signerCertificate(const std::string& path);

}  // namespace vantrel
