// Whether a downloaded setup may replace the running one: the channel and
// this setup's own signature decide what proves the download, then the
// product and version decide whether it is an update at all.
#include "update/UpdateDecision.h"

#include <gtest/gtest.h>

namespace
{
const wchar_t kCode[] = L"{6F1E2C3A-0000-4000-8000-00000000A001}";
const wchar_t kOtherCode[] = L"{6F1E2C3A-0000-4000-8000-00000000B002}";

UpdateFacts NewerSetup(bool secure, OwnSignature own)
{
    UpdateFacts facts;
    facts.secureAddress = secure;
    facts.own = own;
    facts.sameSigner = true;
    facts.digest = DigestFact::Matches;
    facts.isSetup = true;
    facts.ownVersion = L"2.1.14";
    facts.downloadedVersion = L"3.0.0";
    facts.ownUpgradeCode = kCode;
    facts.downloadedUpgradeCode = kCode;
    return facts;
}
} // namespace

TEST(UpdateDecision, WhatMustProveTheDownloadBeforeAnythingIsAsked)
{
    const struct
    {
        bool secure;
        OwnSignature own;
        UpdateCheck expected;
    } cases[] = {
        {true, OwnSignature::Unsigned, UpdateCheck::Digest},
        {false, OwnSignature::Unsigned, UpdateCheck::RefusedInsecure},
        {true, OwnSignature::Trusted, UpdateCheck::Signer},
        {false, OwnSignature::Trusted, UpdateCheck::Signer},
        {true, OwnSignature::Untrusted, UpdateCheck::RefusedOwnBroken},
        {false, OwnSignature::Untrusted, UpdateCheck::RefusedOwnBroken},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseUpdateCheck(c.secure, c.own), c.expected)
            << c.secure << " " << static_cast<int>(c.own);
}

TEST(UpdateDecision, TheSignerOrAnHttpsDigestProvesTheDownload)
{
    // Scheme x own signature x the download's signer x its digest; the
    // download is otherwise a newer setup of the same product.
    const struct
    {
        bool secure;
        OwnSignature own;
        bool sameSigner;
        DigestFact digest;
        UpdateVerdict expected;
    } cases[] = {
        // An unsigned setup: the digest, and only over HTTPS.
        {true, OwnSignature::Unsigned, false, DigestFact::Matches, UpdateVerdict::Take},
        {true, OwnSignature::Unsigned, true, DigestFact::Matches, UpdateVerdict::Take},
        {true, OwnSignature::Unsigned, true, DigestFact::Differs, UpdateVerdict::RefusedDigest},
        {true, OwnSignature::Unsigned, true, DigestFact::Missing, UpdateVerdict::RefusedNoDigest},
        {true, OwnSignature::Unsigned, true, DigestFact::Malformed, UpdateVerdict::RefusedMalformedDigest},
        {true, OwnSignature::Unsigned, true, DigestFact::NotAsked, UpdateVerdict::RefusedNoDigest},
        {false, OwnSignature::Unsigned, false, DigestFact::Matches, UpdateVerdict::RefusedInsecure},
        {false, OwnSignature::Unsigned, true, DigestFact::Matches, UpdateVerdict::RefusedInsecure},
        // A signed setup: its own signer, over any scheme; a digest is no substitute.
        {true, OwnSignature::Trusted, true, DigestFact::NotAsked, UpdateVerdict::Take},
        {false, OwnSignature::Trusted, true, DigestFact::NotAsked, UpdateVerdict::Take},
        {true, OwnSignature::Trusted, false, DigestFact::Matches, UpdateVerdict::RefusedSigner},
        {false, OwnSignature::Trusted, false, DigestFact::Matches, UpdateVerdict::RefusedSigner},
        // A setup whose own signature is broken trusts nothing.
        {true, OwnSignature::Untrusted, true, DigestFact::Matches, UpdateVerdict::RefusedOwnBroken},
        {false, OwnSignature::Untrusted, true, DigestFact::Matches, UpdateVerdict::RefusedOwnBroken},
    };
    for (const auto& c : cases)
    {
        UpdateFacts facts = NewerSetup(c.secure, c.own);
        facts.sameSigner = c.sameSigner;
        facts.digest = c.digest;
        EXPECT_EQ(JudgeUpdate(facts), c.expected) << c.secure << " " << static_cast<int>(c.own) << " "
                                                  << c.sameSigner << " " << static_cast<int>(c.digest);
    }
}

TEST(UpdateDecision, OnlyANewerVersionOfTheSameProductIsTaken)
{
    const struct
    {
        bool isSetup;
        const wchar_t* version;
        const wchar_t* ownCode;
        const wchar_t* code;
        UpdateVerdict expected;
    } cases[] = {
        {true, L"3.0.0", kCode, kCode, UpdateVerdict::Take},
        {true, L"2.1.15", kCode, L"{6f1e2c3a-0000-4000-8000-00000000a001}", UpdateVerdict::Take},
        {true, L"2.1.14", kCode, kCode, UpdateVerdict::NotNewer},
        {true, L"2.1.9", kCode, kCode, UpdateVerdict::NotNewer},
        {true, L"3.0.0", kCode, kOtherCode, UpdateVerdict::OtherProduct},
        // Without an upgrade code on either side the products cannot be
        // told apart: no update rather than no check.
        {true, L"3.0.0", kCode, L"", UpdateVerdict::NoUpgradeCode},
        {true, L"3.0.0", L"", kCode, UpdateVerdict::NoUpgradeCode},
        {true, L"3.0.0", L"", L"", UpdateVerdict::NoUpgradeCode},
        {false, L"", kCode, kCode, UpdateVerdict::NotASetup},
        {true, L"", kCode, kCode, UpdateVerdict::NotASetup},
    };
    for (const bool secure : {true, false})
        for (const auto own : {OwnSignature::Trusted, OwnSignature::Unsigned})
        {
            if (!secure && own == OwnSignature::Unsigned)
                continue; // refused before the download is looked at
            for (const auto& c : cases)
            {
                UpdateFacts facts = NewerSetup(secure, own);
                facts.isSetup = c.isSetup;
                facts.downloadedVersion = c.version;
                facts.ownUpgradeCode = c.ownCode;
                facts.downloadedUpgradeCode = c.code;
                EXPECT_EQ(JudgeUpdate(facts), c.expected) << c.version << " " << c.ownCode << " " << c.code;
            }
        }
}

TEST(UpdateDecision, WaitsAreClampedAndTheWholeCheckHasADeadline)
{
    const struct
    {
        int configured;
        unsigned wait;
    } cases[] = {
        {-1, 30}, {0, 30}, {-5, 30}, {1, 1}, {5, 5}, {3600, 3600}, {3601, 3600}, {2147483647, 3600},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(UpdateWaitSeconds(c.configured), c.wait) << c.configured;
        // In milliseconds every wait still fits the platform's signed time-outs.
        EXPECT_LT(static_cast<unsigned long long>(UpdateWaitSeconds(c.configured)) * 1000, 0x7fffffffull);
    }
    // Many waits, but not without end.
    EXPECT_EQ(UpdateDeadlineSeconds(5), 60u);
}
