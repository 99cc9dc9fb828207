// Whether a downloaded setup may replace the running one, decided from plain
// facts. A setup is trusted for what it proves about who published it: a
// signature by this setup's own signer proves it over any channel; an
// unsigned setup has only the digest published beside the file, which proves
// the publisher only when both came over HTTPS.
#pragma once

#include <string>

enum class UpdateCheck
{
    Signer,            // this setup is signed: the download must be signed by the same signer
    Digest,            // unsigned, HTTPS: the digest published beside the file must match
    RefusedInsecure,   // unsigned, plain HTTP: nobody on the network may be trusted
    RefusedOwnBroken,  // this setup's own signature does not verify
};

enum class OwnSignature
{
    Unsigned,
    Trusted,
    Untrusted,
};

// What must be checked before anything is asked of the server.
UpdateCheck ChooseUpdateCheck(bool secureAddress, OwnSignature own);

enum class DigestFact
{
    NotAsked,
    Missing,  // the digest file could not be had
    Malformed,
    Differs,
    Matches,
};

struct UpdateFacts
{
    bool secureAddress = true;
    OwnSignature own = OwnSignature::Unsigned;
    bool sameSigner = false; // the download is signed, trusted, by this setup's signer
    DigestFact digest = DigestFact::NotAsked;
    bool isSetup = false;    // a payload with a main package version was read
    std::wstring ownVersion;
    std::wstring ownUpgradeCode;
    std::wstring downloadedVersion;
    std::wstring downloadedUpgradeCode;
};

enum class UpdateVerdict
{
    Take,
    RefusedInsecure,
    RefusedOwnBroken,
    RefusedSigner,
    RefusedNoDigest,
    RefusedMalformedDigest,
    RefusedDigest,
    NotASetup,
    NoUpgradeCode,   // either side: the products cannot be told apart
    OtherProduct,
    NotNewer,
};

UpdateVerdict JudgeUpdate(const UpdateFacts& facts);

// Seconds each wait may take: TIMEOUT as configured, its default when not
// positive, and never more than an hour.
unsigned UpdateWaitSeconds(int configuredSeconds);
// The whole check (setup file and digest) ends by this many seconds.
unsigned UpdateDeadlineSeconds(unsigned waitSeconds);
