/*
 * Computes SHA-256 digests through Windows CNG, writes and parses digests as hexadecimal text, and
 * judges a file's Authenticode signature with WinVerifyTrust. CSha256 keeps its CNG handles in
 * Impl; callers test Ready, feed bytes with Add and take the result once with Finish. VerifySigner
 * fills a SignerIdentity and reads the signer certificate through ReadSigner only when the
 * signature verifies; SameSigner then compares two such results.
 */
#include "update/SetupTrust.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

// Either handle stays null when CNG refuses it, and every method tests hash first, so a failed
// set-up makes Add do nothing and Finish return a value-initialised digest.
struct CSha256::Impl
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

CSha256::CSha256() : m_impl(std::make_unique<Impl>())
{
    // A nonzero status is a failure; the hash is then never created and Ready reports false.
    if (BCryptOpenAlgorithmProvider(&m_impl->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
    {
        m_impl->algorithm = nullptr;
        return;
    }
    if (BCryptCreateHash(m_impl->algorithm, &m_impl->hash, nullptr, 0, nullptr, 0, 0) != 0)
        m_impl->hash = nullptr;
}

CSha256::~CSha256()
{
    if (m_impl->hash)
        BCryptDestroyHash(m_impl->hash);
    if (m_impl->algorithm)
        BCryptCloseAlgorithmProvider(m_impl->algorithm, 0);
}

bool CSha256::Ready() const { return m_impl->hash != nullptr; }

void CSha256::Add(const std::uint8_t* data, std::size_t size)
{
    // BCryptHashData takes a ULONG length, so a buffer is fed in pieces of at most 2^30 bytes: 3
    // GiB goes in as three 1 GiB calls.
    constexpr std::size_t kPiece = 1u << 30;
    while (m_impl->hash && size > 0)
    {
        const ULONG piece = static_cast<ULONG>(size < kPiece ? size : kPiece);
        BCryptHashData(m_impl->hash, const_cast<PUCHAR>(data), piece, 0);
        data += piece;
        size -= piece;
    }
}

Sha256Digest CSha256::Finish()
{
    Sha256Digest digest{};
    if (m_impl->hash)
        BCryptFinishHash(m_impl->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return digest;
}

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lower-case digits, high nibble first: the byte 0x3A becomes "3a".
std::wstring Hex(const std::uint8_t* bytes, std::size_t size)
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The signer's certificate from a verified signature's provider data.
void ReadSigner(HANDLE stateData, SignerIdentity& identity)
{
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert)
        return;
    wchar_t subject[512] = {};
    CertGetNameStringW(certificate->pCert, CERT_NAME_RDN_TYPE, 0, nullptr, subject, 512);
    identity.subject = subject;
    std::uint8_t hash[20] = {};
    // size goes in as the buffer's size and comes back as the bytes written, so only those are
    // turned into hex; a SHA-1 hash of 20 bytes gives 40 digits.
    DWORD size = sizeof hash;
    if (CertGetCertificateContextProperty(certificate->pCert, CERT_SHA1_HASH_PROP_ID, hash, &size))
        identity.thumbprint = Hex(hash, size);
}
} // namespace

bool ParseSha256Text(const std::string& text, Sha256Digest& digest)
{
    // Leading blanks are skipped, then exactly 64 digits must follow and either end the text or be
    // followed by a blank: "<64 digits>  Setup.exe" passes, while 63 digits or 65 digits in a row
    // fail.
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    if (text.size() - at < 64)
        return false;
    for (std::size_t i = 0; i < 32; ++i)
    {
        const int high = HexValue(text[at + 2 * i]);
        const int low = HexValue(text[at + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    at += 64;
    return at == text.size() || IsBlank(text[at]);
}

std::wstring Sha256Hex(const Sha256Digest& digest) { return Hex(digest.data(), digest.size()); }

SignerIdentity VerifySigner(const std::wstring& path)
{
    SignerIdentity identity;
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    identity.error = result;
    // Only a verified signature has its signer read; the three codes below mean the file has no
    // signature WinVerifyTrust can recognise, and every other failure counts as Untrusted.
    if (result == ERROR_SUCCESS)
    {
        identity.state = SignerIdentity::State::Trusted;
        ReadSigner(data.hWVTStateData, identity);
    }
    else if (result == TRUST_E_NOSIGNATURE || result == TRUST_E_SUBJECT_FORM_UNKNOWN ||
             result == TRUST_E_PROVIDER_UNKNOWN)
        identity.state = SignerIdentity::State::Unsigned;
    else
        identity.state = SignerIdentity::State::Untrusted;
    // The verify action left state data in hWVTStateData; this call releases it, after ReadSigner
    // has used it.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return identity;
}

bool SameSigner(const SignerIdentity& a, const SignerIdentity& b)
{
    // An empty thumbprint never matches, so two trusted signatures whose certificate could not be
    // read are not taken as one signer.
    return a.state == SignerIdentity::State::Trusted && b.state == SignerIdentity::State::Trusted &&
           !a.thumbprint.empty() && a.thumbprint == b.thumbprint && a.subject == b.subject;
}
