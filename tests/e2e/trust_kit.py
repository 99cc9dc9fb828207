r"""Certificates for the web update's tests, made when the tests run and
never kept: a test root CA, a TLS certificate for the update server
(127.0.0.1 and localhost) and code-signing certificates for Authenticode
signatures made with osslsigncode. The root is trusted in the test's Wine
prefix while the tests run and removed again afterwards.

What Wine 8.0 (Debian's wine 8.0) does with them, found with
tests/support/TrustProbe.cpp (trust_probe.exe), which asks the setup's own
download and signer check:

- The trusted roots are the registry store
  HKLM\Software\Microsoft\SystemCertificates\Root\Certificates\<SHA-1 in
  upper-case hex>, value "Blob" (REG_BINARY: the serialised certificate,
  property 32 = the encoded certificate, then 1, its length and its bytes).
  `wine reg add` of that value is enough; the next process trusts the root.
  Wine copies the host's roots (/etc/ssl/certs) into the same key whenever
  a process opens the machine's Root store and leaves other entries alone,
  so nothing on the host needs to change (and nothing here changes it).
  CertAddEncodedCertificateToSystemStoreW would write the same key.
- WinHTTP's TLS check: a server certificate from an untrusted CA fails after
  the handshake (internally ERROR_WINHTTP_SECURE_INVALID_CA); WinHTTP
  reports ERROR_WINHTTP_SECURE_CHANNEL_ERROR (12157), which the setup logs as
  "the server cannot be reached (error 12157)". With the root in the store it
  passes. The host name is matched against the certificate's DNS names only:
  an iPAddress entry for 127.0.0.1 is ignored, so the server certificate
  names 127.0.0.1 as a DNS name as well. No revocation is checked: a revoked
  server certificate whose CRL was being served was accepted, and no CRL
  was asked for.
- WinVerifyTrust (WINTRUST_ACTION_GENERIC_VERIFY_V2, WTD_REVOKE_WHOLECHAIN,
  as update/SetupTrust.cpp calls it) checks the file against its signature
  (a changed byte gives TRUST_E_BAD_DIGEST) but does not judge the signer's
  chain: for a signer certificate signed with SHA-256 its Authenticode
  policy step fails without an error code and the call answers 0 whatever
  the root (a self-signed signer passes too); for one signed with SHA-1 a
  chain that stops below an unknown issuer passes as well. It fetches no CRL
  (a revoked signer passes, the CRL server was never asked), and it judges
  the signer certificate at the current time, not at a timestamp. So under
  Wine the root matters for HTTPS only, and what refuses another signer is
  the setup's own comparison of signer certificates (subject and
  thumbprint) - which is what the tests need to exercise.

Hence no CRL distribution point: nothing under Wine would ask for it (on
Windows, WTD_REVOKE_WHOLECHAIN would need one: a CA would publish its CRL at
an http:// address). And no timestamp: the certificates live for one test
session, and a timestamp only matters once the signer's certificate has
expired; osslsigncode could add one without a network (-TSA-certs), but
Wine would not read it.

The other signer comes from the same CA as the vendor's: both signatures
are then valid and trusted, so only the setup's signer comparison can tell
them apart (with a second, untrusted CA the refusal would come from
WinVerifyTrust on Windows and from nothing at all under Wine). A
"lookalike" has the vendor's name with a key of its own, for the
thumbprint's part of that comparison."""
import datetime
import hashlib
import os
import pathlib
import re
import ssl
import struct
import subprocess
from dataclasses import dataclass

ROOT_NAME = "Varda Test Root CA"
VENDOR = "Varda Test Signer"
OTHER = "Other Test Signer"
ORGANISATION = "Varda Networks"
ROOT_STORE = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates"
# The serialised certificate's property that holds the encoded certificate.
CERTIFICATE_PROPERTY = 32
# Certificates are valid from a day back (no question of clocks) until a
# week after they were made, longer than any test session.
BACKDATE_DAYS = 1
DAYS = 7

CONFIG = """
[ca]
default_ca = test_ca
[test_ca]
dir = .
database = index.txt
new_certs_dir = issued
serial = serial
default_md = sha256
policy = names
unique_subject = no
copy_extensions = none
[names]
commonName = supplied
organizationName = optional
[req]
distinguished_name = dn
[dn]
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
# Wine matches the host against DNS names only, Windows an address against
# the IP entry: 127.0.0.1 is named both ways.
subjectAltName = IP:127.0.0.1, DNS:localhost, DNS:127.0.0.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[signer]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""


@dataclass
class Certificate:
    name: str
    pem: pathlib.Path
    key: pathlib.Path
    der: bytes

    @property
    def thumbprint(self):
        """The SHA-1 hash of the certificate, as Windows names it."""
        return hashlib.sha1(self.der).hexdigest().upper()


@dataclass
class Pki:
    folder: pathlib.Path
    root: Certificate
    server: Certificate
    signers: dict  # "vendor", "other", "lookalike": Certificate

    def server_context(self):
        """TLS for the update server, with the test server certificate."""
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.server.pem, self.server.key)
        return context


def _openssl(folder, *arguments):
    completed = subprocess.run(["openssl", *arguments], cwd=folder, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=60)
    if completed.returncode != 0:
        raise RuntimeError(f"openssl {' '.join(arguments[:2])} failed: {completed.stderr.strip()}")
    return completed.stdout


def _start_date():
    start = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=BACKDATE_DAYS)
    return start.strftime("%Y%m%d%H%M%SZ")


def _issue(folder, name, subject, extensions, self_signed=False):
    """A key and a certificate issued by the test CA (or the CA's own)."""
    key = folder / f"{name}.key"
    request = folder / f"{name}.csr"
    pem = folder / f"{name}.pem"
    _openssl(folder, "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key.name)
    _openssl(folder, "req", "-new", "-config", "ca.cnf", "-key", key.name, "-subj", subject, "-out", request.name)
    signing = ["-selfsign", "-keyfile", key.name] if self_signed else ["-cert", "root.pem", "-keyfile", "root.key"]
    days = str(DAYS + BACKDATE_DAYS)
    _openssl(folder, "ca", "-batch", "-config", "ca.cnf", *signing, "-in", request.name, "-out", pem.name,
             "-extensions", extensions, "-startdate", _start_date(), "-days", days, "-notext")
    der = folder / f"{name}.der"
    _openssl(folder, "x509", "-in", pem.name, "-outform", "DER", "-out", der.name)
    return Certificate(re.search(r"CN=([^/]+)", subject).group(1), pem, key, der.read_bytes())


def make_pki(folder):
    """The test CA and its certificates in `folder` (made if missing)."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "ca.cnf").write_text(CONFIG)
    (folder / "issued").mkdir(exist_ok=True)
    (folder / "index.txt").write_text("")
    (folder / "serial").write_text("1000\n")
    root = _issue(folder, "root", f"/CN={ROOT_NAME}/O={ORGANISATION}", "root", self_signed=True)
    server = _issue(folder, "server", "/CN=127.0.0.1", "server")
    signers = {
        "vendor": _issue(folder, "vendor", f"/CN={VENDOR}/O={ORGANISATION}", "signer"),
        "other": _issue(folder, "other", f"/CN={OTHER}", "signer"),
        "lookalike": _issue(folder, "lookalike", f"/CN={VENDOR}/O={ORGANISATION}", "signer"),
    }
    return Pki(folder, root, server, signers)


def _wine_env(env):
    if env is not None:
        return env
    from conftest import wine_env
    return wine_env()


def _reg(env, *arguments):
    return subprocess.run(["wine", "reg", *arguments], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, errors="replace", timeout=120)


def stale_roots(env=None):
    """Thumbprints of test roots in the prefix's store that an earlier run
    left behind (a run that was killed before it could remove its own)."""
    listing = _reg(_wine_env(env), "query", ROOT_STORE, "/s").stdout
    marker = ROOT_NAME.encode().hex().upper()
    found = []
    key = None
    for line in listing.splitlines():
        if line.startswith("HKEY_"):
            key = line.rsplit("\\", 1)[-1]
        elif "Blob" in line and marker in line.upper().replace(" ", ""):
            found.append(key)
    return found


def trust_root(pki, env=None):
    """Puts the test root into the Wine prefix's trusted roots (and takes
    out test roots that earlier runs left there)."""
    env = _wine_env(env)
    for thumbprint in stale_roots(env):
        _reg(env, "delete", f"{ROOT_STORE}\\{thumbprint}", "/f")
    der = pki.root.der
    blob = struct.pack("<III", CERTIFICATE_PROPERTY, 1, len(der)) + der
    added = _reg(env, "add", f"{ROOT_STORE}\\{pki.root.thumbprint}", "/v", "Blob", "/t", "REG_BINARY", "/d",
                 blob.hex(), "/f")
    if added.returncode != 0:
        raise RuntimeError(f"the test root cannot be trusted: {added.stdout} {added.stderr}")
    # Wine makes the account's certificate stores (HKCU\Software\Microsoft\
    # SystemCertificates) the first time a program of the prefix builds a
    # chain, as a TLS connection does: built once here, so that no later
    # program seems to have written them.
    der = pki.folder / "server.der"
    der.write_bytes(pki.server.der)
    probe("chain", "Z:" + str(der).replace("/", "\\"), env=env)


def untrust_root(pki, env=None):
    _reg(_wine_env(env), "delete", f"{ROOT_STORE}\\{pki.root.thumbprint}", "/f")


def sign(exe, out, signer):
    """An Authenticode signature (SHA-256) by `signer` on a copy of `exe`."""
    out = pathlib.Path(out)
    if out.exists():
        out.unlink()
    completed = subprocess.run(["osslsigncode", "sign", "-certs", str(signer.pem), "-key", str(signer.key),
                                "-h", "sha256", "-n", "Varda Orbilink", "-in", str(exe), "-out", str(out)],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    if completed.returncode != 0:
        raise RuntimeError(f"osslsigncode failed: {completed.stdout} {completed.stderr}")
    return out


def probe(*arguments, env=None):
    """The answer of trust_probe.exe (verify FILE, get URL)."""
    from conftest import BUILD
    program = BUILD / "tests" / "trust_probe.exe"
    completed = subprocess.run(["wine", str(program), *[str(a) for a in arguments]], env=_wine_env(env),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                               timeout=120)
    return completed.stdout.strip()


class TrustedPki:
    """The PKI made in `folder` and its root trusted in the prefix while the
    `with` block lasts."""

    def __init__(self, folder, env=None):
        self.folder = folder
        self.env = env
        self.pki = None

    def __enter__(self):
        self.pki = make_pki(self.folder)
        trust_root(self.pki, self.env)
        return self.pki

    def __exit__(self, *exc):
        untrust_root(self.pki, self.env)


if __name__ == "__main__":
    # python3 tests/e2e/trust_kit.py FOLDER: makes the certificates there.
    import sys
    made = make_pki(sys.argv[1] if len(sys.argv) > 1 else os.getcwd())
    for certificate in [made.root, made.server, *made.signers.values()]:
        print(f"{certificate.thumbprint}  {certificate.name}  {certificate.pem}")
