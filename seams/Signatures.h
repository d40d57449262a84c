// What the system says about a file's Authenticode signature and about the
// Trusted Publishers stores: whether Inventor asks before it first loads an
// add-in follows from these two.
#pragma once

#include <string>

namespace vantrel {

enum class SignatureState {
    Unsigned,       // no Authenticode signature at all
    Verifies,       // the signature matches the file's digest
    DoesNotVerify,  // a signature is there, but the file changed after signing or it is damaged
};

struct FileSignature {
    SignatureState state = SignatureState::Unsigned;
    std::string reason;      // the system's words when it does not verify
    std::string signer;      // the signing (leaf) certificate's subject, as a person reads it
    std::string thumbprint;  // the leaf's SHA-1 in upper-case hex; empty when none was read
};

// The two Trusted Publishers stores Inventor consults.
enum class StoreScope { ThisUser, ThisMachine };

class Signatures {
public:
    virtual ~Signatures() = default;
    virtual FileSignature signatureOf(const std::string& path) = 0;
    // Whether the certificate with this SHA-1 thumbprint is in the scope's
    // Trusted Publishers store.
    virtual bool trustedPublisher(StoreScope scope, const std::string& thumbprint) = 0;
};

}  // namespace vantrel
