#include "trust/Signatures_win.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

#include "project/FileSystem.h"

namespace vantrel {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size : 1, L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], size);
    return out;
}

// WinVerifyTrust's answer. Revocation is not asked: it would go to the
// network, and Inventor's question does not hang on it.
LONG verifyTrust(const std::string& path) {
    std::wstring file = wide(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

// The signer's certificate in the file's embedded PKCS #7 message; the
// caller frees it. Null when there is none.
PCCERT_CONTEXT signerOf(const std::string& path) {
    const std::wstring file = wide(path);
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    DWORD encoding = 0, content = 0, format = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(),
                          CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                          0, &encoding, &content, &format, &store, &message, nullptr))
        return nullptr;
    PCCERT_CONTEXT signer = nullptr;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            CERT_INFO wanted{};
            wanted.Issuer = info->Issuer;
            wanted.SerialNumber = info->SerialNumber;
            signer = CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT,
                                                &wanted, nullptr);
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return signer;
}

std::string hex(const BYTE* bytes, DWORD size) {
    const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

FileSignature SystemSignatures::signatureOf(const std::string& path) {
    FileSignature signature;
    const LONG result = verifyTrust(path);
    switch (static_cast<HRESULT>(result)) {
    // The digest matches; whether the chain ends in a trusted root is not
    // what Inventor's question is about.
    case S_OK:
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING:
    case CERT_E_EXPIRED:
    case CERT_E_UNTRUSTEDCA:
    case TRUST_E_EXPLICIT_DISTRUST: signature.state = SignatureState::Verifies; break;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN: signature.state = SignatureState::Unsigned; break;
    default:
        signature.state = SignatureState::DoesNotVerify;
        signature.reason = systemErrorText(static_cast<unsigned long>(result));
        break;
    }
    if (signature.state == SignatureState::Unsigned) return signature;
    if (PCCERT_CONTEXT signer = signerOf(path)) {
        char name[512] = {};
        CertGetNameStringA(signer, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, sizeof name);
        signature.signer = name;
        BYTE hash[20];
        DWORD size = sizeof hash;
        if (CertGetCertificateContextProperty(signer, CERT_SHA1_HASH_PROP_ID, hash, &size))
            signature.thumbprint = hex(hash, size);
        CertFreeCertificateContext(signer);
    }
    return signature;
}

bool SystemSignatures::trustedPublisher(StoreScope scope, const std::string& thumbprint) {
    std::vector<BYTE> hash;
    for (std::size_t i = 0; i + 1 < thumbprint.size(); i += 2) {
        const int high = nibble(thumbprint[i]), low = nibble(thumbprint[i + 1]);
        if (high < 0 || low < 0) return false;
        hash.push_back(static_cast<BYTE>(high * 16 + low));
    }
    if (hash.size() != 20) return false;
    const DWORD location = scope == StoreScope::ThisUser ? CERT_SYSTEM_STORE_CURRENT_USER
                                                         : CERT_SYSTEM_STORE_LOCAL_MACHINE;
    // The scope's own store: the user's system store would show the
    // machine's certificates too.
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0,
                      location | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG,
                      "TrustedPublisher");
    if (!store) return false;
    CRYPT_HASH_BLOB blob{static_cast<DWORD>(hash.size()), hash.data()};
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
    if (found) CertFreeCertificateContext(found);
    CertCloseStore(store, 0);
    return found != nullptr;
}

std::string signerCertificate(const std::string& path) {
    PCCERT_CONTEXT signer = signerOf(path);
    if (!signer) return std::string();
    std::string der(reinterpret_cast<const char*>(signer->pbCertEncoded), signer->cbCertEncoded);
    CertFreeCertificateContext(signer);
    return der;
}

}  // namespace vantrel
