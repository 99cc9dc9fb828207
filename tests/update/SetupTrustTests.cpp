/*
 * Checks the SHA-256 helpers: hashing gives the standard digest however the input is split, a
 * published digest is accepted only as 64 hex digits with optional whitespace around it, and
 * signer checks treat an unsigned program as having no signer. DigestOf feeds text in pieces, and
 * RunningProgram gives the test binary's own path.
 */
#include "update/SetupTrust.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// `piece` must be nonzero, or the loop never advances; the last piece is shorter, and empty text
// adds nothing before Finish.
Sha256Digest DigestOf(const std::string& text, std::size_t piece)
{
    CSha256 hash;
    EXPECT_TRUE(hash.Ready());
    for (std::size_t at = 0; at < text.size(); at += piece)
        hash.Add(reinterpret_cast<const std::uint8_t*>(text.data()) + at, std::min(piece, text.size() - at));
    return hash.Finish();
}

std::wstring RunningProgram()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}
} // namespace

TEST(SetupTrustTest, HashesLikeSha256WhateverThePieces)
{
    // The known digest of "abc"; the last check is the known digest of empty input.
    EXPECT_EQ(Sha256Hex(DigestOf("abc", 3)), L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string text(100000, 'x');
    // The whole input in 1-byte pieces and in one 65536-byte piece must give the same digest.
    EXPECT_EQ(DigestOf(text, 1), DigestOf(text, 65536));
    EXPECT_EQ(Sha256Hex(DigestOf("", 1)), L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(SetupTrustTest, ReadsAPublishedDigestOnlyInItsOwnForm)
{
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = hex;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Case does not matter and whitespace may surround the digest or come before a file name, but
    // anything other than exactly 64 hex digits, or a "sha256:" prefix, is rejected.
    const struct
    {
        std::string text;
        bool read;
    } cases[] = {
        {hex, true},
        {hex + "  Setup.exe\n", true},
        {"\r\n " + upper + "\r\n", true},
        {hex.substr(1), false},
        {hex + "0", false},
        {"g" + hex.substr(1), false},
        {"", false},
        {"sha256:" + hex, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Sha256Digest digest{};
        EXPECT_EQ(ParseSha256Text(c.text, digest), c.read);
        if (c.read)
        {
            EXPECT_EQ(Sha256Hex(digest), std::wstring(hex.begin(), hex.end()));
        }
    }
}

// The test binary is unsigned, and SameSigner is false even for its own identity, so an unsigned
// program never matches anything.
TEST(SetupTrustTest, AnUnsignedProgramHasNoSignerToShare)
{
    const SignerIdentity own = VerifySigner(RunningProgram());
    EXPECT_EQ(own.state, SignerIdentity::State::Unsigned) << own.error;
    EXPECT_FALSE(SameSigner(own, own));
    const SignerIdentity missing = VerifySigner(L"C:\\no such folder\\Setup.exe");
    EXPECT_NE(missing.state, SignerIdentity::State::Trusted);
}
