/*
 * Decision rules for the web update: which proof of origin to demand, whether the gathered facts
 * allow the download, and how long waits may last. JudgeUpdate calls ChooseUpdateCheck again, so
 * the refusal made before the server is contacted and the final verdict follow one rule.
 */
#include "update/UpdateDecision.h"

#include "config/VersionNumber.h"

#include "base/Platform.h"

namespace
{
constexpr unsigned kDefaultWaitSeconds = 30;
constexpr unsigned kLongestWaitSeconds = 3600;
// A setup file of a few hundred megabytes needs many waits; a server that
// sends a byte inside each one must still not hold a silent run for ever.
constexpr unsigned kWaitsPerCheck = 12;

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}
} // namespace

UpdateCheck ChooseUpdateCheck(bool secureAddress, OwnSignature own)
{
    // A signature of this setup's own settles the check whatever the scheme; only an unsigned
    // setup looks at the address, and it needs HTTPS for the digest route.
    switch (own)
    {
    case OwnSignature::Trusted: return UpdateCheck::Signer;
    case OwnSignature::Untrusted: return UpdateCheck::RefusedOwnBroken;
    case OwnSignature::Unsigned: break;
    }
    return secureAddress ? UpdateCheck::Digest : UpdateCheck::RefusedInsecure;
}

UpdateVerdict JudgeUpdate(const UpdateFacts& facts)
{
    switch (ChooseUpdateCheck(facts.secureAddress, facts.own))
    {
    case UpdateCheck::RefusedInsecure: return UpdateVerdict::RefusedInsecure;
    case UpdateCheck::RefusedOwnBroken: return UpdateVerdict::RefusedOwnBroken;
    case UpdateCheck::Signer:
        if (!facts.sameSigner)
            return UpdateVerdict::RefusedSigner;
        break;
    case UpdateCheck::Digest:
        switch (facts.digest)
        {
        case DigestFact::NotAsked:
        case DigestFact::Missing: return UpdateVerdict::RefusedNoDigest;
        case DigestFact::Malformed: return UpdateVerdict::RefusedMalformedDigest;
        case DigestFact::Differs: return UpdateVerdict::RefusedDigest;
        case DigestFact::Matches: break;
        }
        break;
    }
    // Trust is settled first; only then are the download's version and upgrade code looked at, and
    // only a positive result of CompareVersionNumbers(ownVersion, downloadedVersion) reaches Take.
    if (!facts.isSetup || facts.downloadedVersion.empty())
        return UpdateVerdict::NotASetup;
    if (facts.ownUpgradeCode.empty() || facts.downloadedUpgradeCode.empty())
        return UpdateVerdict::NoUpgradeCode;
    if (!SameTextIgnoringCase(facts.ownUpgradeCode, facts.downloadedUpgradeCode))
        return UpdateVerdict::OtherProduct;
    if (CompareVersionNumbers(facts.ownVersion, facts.downloadedVersion) <= 0)
        return UpdateVerdict::NotNewer;
    return UpdateVerdict::Take;
}

unsigned UpdateWaitSeconds(int configuredSeconds)
{
    // For example 0 or -5 give 30, 90 stays 90, and 7200 is cut to 3600.
    if (configuredSeconds <= 0)
        return kDefaultWaitSeconds;
    return static_cast<unsigned>(configuredSeconds) > kLongestWaitSeconds ? kLongestWaitSeconds
                                                                           : static_cast<unsigned>(configuredSeconds);
}

// Twelve waits: a 30-second wait allows 360 seconds in all, the longest wait 43200.
unsigned UpdateDeadlineSeconds(unsigned waitSeconds) { return waitSeconds * kWaitsPerCheck; }
