// trust_probe: asks the web update's own checks about one thing and prints
// the answer, so that the end-to-end tests can see that their test
// certificates are trusted in the Wine prefix before a setup depends on it.
//   trust_probe verify <file>  the signer as the web update judges it
//   trust_probe get <url>      one GET through the web update's WinHTTP call
//   trust_probe chain <file>   the trust status of a certificate's chain
//                              (DER), with revocation checked, and the
//                              Authenticode and TLS policies' answers
#include "base/Platform.h"
#include "base/TextEncoding.h"
#include "update/HttpGet.h"
#include "update/SetupTrust.h"
#include "update/UpdateAddress.h"

#include <wincrypt.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Converts the text to UTF-8 so that non-ASCII subjects and titles print as UTF-8 bytes.
void Print(const std::wstring& line) { std::printf("%s\n", ToUtf8(line).c_str()); }

// Unsigned, and any value the switch does not list, print as "unsigned".
const wchar_t* StateName(SignerIdentity::State state)
{
    switch (state)
    {
    case SignerIdentity::State::Trusted: return L"trusted";
    case SignerIdentity::State::Untrusted: return L"untrusted";
    case SignerIdentity::State::Unsigned: break;
    }
    return L"unsigned";
}

// As above: Cancelled, and any value not listed, print as "cancelled".
const wchar_t* ResultName(HttpResult result)
{
    switch (result)
    {
    case HttpResult::Done: return L"done";
    case HttpResult::Unreachable: return L"unreachable";
    case HttpResult::TimedOut: return L"timed-out";
    case HttpResult::Status: return L"status";
    case HttpResult::Redirects: return L"redirects";
    case HttpResult::TooLarge: return L"too-large";
    case HttpResult::Broken: return L"broken";
    case HttpResult::Refused: return L"refused";
    case HttpResult::Deadline: return L"deadline";
    case HttpResult::Cancelled: break;
    }
    return L"cancelled";
}

// Eight hex digits with leading zeros, e.g. 5 prints as "0x00000005".
std::wstring Hex(unsigned long value)
{
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"0x%08lx", value);
    return text;
}

// State, error, thumbprint ("-" when there is none) and subject go on one line; the exit code is 0
// whatever the verdict, since the printed line is the answer.
int Verify(const wchar_t* path)
{
    const SignerIdentity signer = VerifySigner(path);
    Print(std::wstring(L"state ") + StateName(signer.state) + L" error " + Hex(static_cast<unsigned long>(signer.error)) +
          L" thumbprint " + (signer.thumbprint.empty() ? L"-" : signer.thumbprint) + L" subject " + signer.subject);
    return 0;
}

int Get(const wchar_t* url)
{
    // The address's last part is the file name: the probe asks for anything.
    UpdateAddress address;
    std::wstring server = url;
    const std::size_t slash = server.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? std::wstring() : server.substr(slash + 1);
    // A URL without a slash, or one MakeUpdateAddress refuses, prints "bad address" and exits 2.
    if (slash == std::wstring::npos || !MakeUpdateAddress(server.substr(0, slash), name + L".exe", address))
    {
        Print(L"bad address");
        return 2;
    }
    // Takes the ".exe" added above back off the end of the path, so the request asks for the last
    // part of the URL as given.
    address.path.resize(address.path.size() - 4);
    const std::atomic<bool> cancel{false};
    // The callback returns true for every chunk and keeps none, and the cancel flag is never set,
    // so only the result, detail and byte count are reported.
    const HttpOutcome outcome = HttpGet(address, 10000, ::GetTickCount64() + 60000, 1ull << 30,
                                        [](const std::uint8_t*, std::size_t) { return true; }, cancel);
    Print(std::wstring(L"result ") + ResultName(outcome.result) + L" detail " + std::to_wstring(outcome.detail) +
          L" bytes " + std::to_wstring(outcome.bytes));
    return 0;
}

// Deleters let unique_ptr free the certificate and the chain with the right CryptoAPI call on
// every return path.
struct CertificateFree
{
    void operator()(const CERT_CONTEXT* certificate) const { ::CertFreeCertificateContext(certificate); }
};
struct ChainFree
{
    void operator()(const CERT_CHAIN_CONTEXT* chain) const { ::CertFreeCertificateChain(chain); }
};

// The policy's verdict on a chain: 0 or the policy's error.
unsigned long PolicyError(LPCSTR policy, const CERT_CHAIN_CONTEXT* chain, void* extra)
{
    CERT_CHAIN_POLICY_PARA parameters{};
    parameters.cbSize = sizeof parameters;
    parameters.pvExtraPolicyPara = extra;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    // If the call itself fails, its last error is returned; otherwise dwError is the policy's
    // verdict, 0 when accepted.
    if (!::CertVerifyCertificateChainPolicy(policy, chain, &parameters, &status))
        return ::GetLastError();
    return status.dwError;
}

int Chain(const wchar_t* path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is taken as DER bytes; a missing or empty file leaves nothing, so the check
    // below prints "not a certificate".
    const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<const CERT_CONTEXT, CertificateFree> certificate(::CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size())));
    if (!certificate)
    {
        Print(L"not a certificate");
        return 2;
    }
    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof parameters;
    PCCERT_CHAIN_CONTEXT made = nullptr;
    // Builds the chain from the default stores and checks revocation for every certificate in it;
    // a failure prints the error but still exits 0.
    if (!::CertGetCertificateChain(nullptr, certificate.get(), nullptr, nullptr, &parameters,
                                   CERT_CHAIN_REVOCATION_CHECK_CHAIN, nullptr, &made))
    {
        Print(L"no chain " + Hex(::GetLastError()));
        return 0;
    }
    std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(made);
    // The overall status comes first, then the first simple chain's element count and each
    // element's own status, leaf first.
    std::wstring line = L"status " + Hex(chain->TrustStatus.dwErrorStatus);
    if (chain->cChain > 0)
    {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        line += L" elements " + std::to_wstring(simple->cElement);
        for (DWORD i = 0; i < simple->cElement; ++i)
            line += L" " + Hex(simple->rgpElement[i]->TrustStatus.dwErrorStatus);
    }
    Print(line);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA tls{};
    tls.cbSize = sizeof tls;
    tls.dwAuthType = AUTHTYPE_SERVER;
    // The host that the TLS policy compares with the certificate's names; it is kept in a writable
    // array because pwszServerName is a non-const pointer.
    wchar_t host[] = L"127.0.0.1";
    tls.pwszServerName = host;
    Print(L"authenticode " + Hex(PolicyError(CERT_CHAIN_POLICY_AUTHENTICODE, chain.get(), nullptr)) + L" tls " +
          Hex(PolicyError(CERT_CHAIN_POLICY_SSL, chain.get(), &tls)));
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Each command takes exactly one argument; any other command line prints the usage and exits
    // 2.
    if (argc == 3 && std::wcscmp(argv[1], L"verify") == 0)
        return Verify(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"get") == 0)
        return Get(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"chain") == 0)
        return Chain(argv[2]);
    std::fputs("usage: trust_probe verify <file> | get <url> | chain <certificate.der>\n", stderr);
    return 2;
}
