// Whether a downloaded setup program may run: a SHA-256 digest computed as
// the bytes arrive and compared with the one published beside the file, or
// an Authenticode signature by the same signer as this setup's own.
#pragma once

#include "base/Platform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using Sha256Digest = std::array<std::uint8_t, 32>;

class CSha256
{
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    // False when the platform's hashing is not available.
    bool Ready() const;
    void Add(const std::uint8_t* data, std::size_t size);
    // The digest of everything added; the object is spent afterwards.
    Sha256Digest Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Reads a published digest: 64 hexadecimal digits, alone or followed by
// blanks and a file name (the form sha256sum writes). False for anything
// else.
bool ParseSha256Text(const std::string& text, Sha256Digest& digest);
std::wstring Sha256Hex(const Sha256Digest& digest);

// An Authenticode signature as WinVerifyTrust judges it, with its signer.
struct SignerIdentity
{
    enum class State
    {
        Unsigned,  // no signature at all
        Trusted,   // a signature the system trusts
        Untrusted, // a signature that is broken, expired, revoked or from an unknown root
    };
    State state = State::Unsigned;
    std::wstring subject;         // the signer certificate's subject name
    std::wstring thumbprint;      // its SHA-1 hash in hexadecimal
    long error = 0;               // WinVerifyTrust's answer
};

SignerIdentity VerifySigner(const std::wstring& path);

// True when both carry trusted signatures by the same certificate (subject
// and thumbprint).
bool SameSigner(const SignerIdentity& a, const SignerIdentity& b);
