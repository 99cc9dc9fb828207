"""Shared helpers for the end-to-end tests: they run the real Windows programs
of the x64 build under Wine."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("INSTALLER_BUILD", ROOT / "build" / "x64"))
PACKER = BUILD / "tools" / "packer" / "packer.exe"
PROBE = BUILD / "tests" / "payload" / "payload_probe.exe"
PAYLOAD = BUILD / "sample" / "payload"

MARKER = bytes([0x49, 0x70, 0x61, 0x73, 0x74, 0x65, 0x72, 0xB6,
                0x7C, 0x9E, 0xB0, 0x15, 0x3A, 0xC9, 0x21, 0x41])


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEARCH", "win64")
    env.setdefault("WINEPREFIX", str(ROOT / "build" / "wineprefix"))
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


def start_virtual_display():
    """An Xvfb display for the session when none is set: Wine's desktop
    process, started with the session, must have the display its windows use."""
    number = 95
    while pathlib.Path(f"/tmp/.X11-unix/X{number}").exists():
        number += 1
    server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if pathlib.Path(f"/tmp/.X11-unix/X{number}").exists():
            break
        time.sleep(0.1)
    os.environ["DISPLAY"] = f":{number}"
    return server


@pytest.fixture(scope="session", autouse=True)
def wine_session():
    """Starts the persistent wineserver and Wine's own background processes
    once, detached from any test's output: they outlive the program that
    started them and would otherwise hold its output pipes open."""
    display = None if os.environ.get("DISPLAY") else start_virtual_display()
    env = wine_env()
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    yield
    if display:
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        display.terminate()
        display.wait()


@pytest.fixture(scope="session")
def pki(wine_session, tmp_path_factory):
    """The web update's test certificates (trust_kit), made once a session;
    the test root is trusted in the prefix while the session lasts."""
    from trust_kit import TrustedPki
    with TrustedPki(tmp_path_factory.mktemp("pki")) as made:
        yield made


@pytest.fixture
def clean():
    """No trace of the sample or the test packages before and after the test
    (see wizard_driver.remove_all)."""
    from wizard_driver import remove_all  # wizard_driver itself imports this module
    remove_all()
    yield
    remove_all()


def run_windows(program, *args, cwd=None, timeout=300, extra_env=None):
    """Runs a Windows program under Wine; Linux paths work as arguments
    because Wine maps the Unix root to drive Z:. Output goes through files,
    not pipes, so a Wine helper process that inherits them cannot hold the
    test up."""
    if not pathlib.Path(program).exists():
        pytest.fail(f"{program} is missing: build first (bash tools/build.sh)")
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        env = dict(wine_env(), **(extra_env or {}))
        completed = subprocess.run(["wine", str(program), *[str(a) for a in args]], cwd=cwd,
                                   env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                   timeout=timeout)
        out.seek(0)
        err.seek(0)
        completed.stdout = out.read().decode("utf-8", "replace")
        completed.stderr = err.read().decode("utf-8", "replace")
    return completed


RAW_RUN = BUILD / "tests" / "raw_run.exe"
INSTALLER = BUILD / "app" / "Installer.exe"


def run_setup(program, command_line, timeout=300, cwd=None, extra_env=None):
    """Runs a setup program with exactly this command line (options and all),
    started in the folder `cwd`, and returns (its full exit code, the
    completed process)."""
    path = pathlib.Path(program)
    windows_path = "Z:" + str(path).replace("/", "\\")
    env = dict(wine_env(), **(extra_env or {}))
    env["RAW_COMMAND_LINE"] = f'"{windows_path}" {command_line}'
    with tempfile.TemporaryFile() as out:
        completed = subprocess.run(["wine", str(RAW_RUN)], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, timeout=timeout)
        out.seek(0)
        completed.stdout = out.read().decode("utf-8", "replace")
    codes = [int(line.split()[1]) for line in completed.stdout.splitlines() if line.startswith("exit ")]
    # The runner says "exit N" once the program has ended; without it, the
    # runner itself ended first, and how Wine ended it is all there is to go on.
    assert codes, f"raw_run said no exit code (wine ended with {completed.returncode}): {completed.stdout!r}"
    return codes[-1], completed


def windows(path):
    return "Z:" + str(path).replace("/", "\\")


def sign(source, signed, folder):
    """Authenticode-signs `source` into `signed` with a throwaway self-signed
    code-signing certificate made in `folder`; returns the certificate, which
    `osslsigncode verify -CAfile` takes as the trusted root."""
    key, cert = pathlib.Path(folder) / "signer-key.pem", pathlib.Path(folder) / "signer-cert.pem"
    if not cert.exists():
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Example Vendor", "-addext", "extendedKeyUsage=codeSigning",
                        "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True)
    subprocess.run(["osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-n", "Example",
                    "-in", str(source), "-out", str(signed)], check=True, capture_output=True)
    return cert


def signature_verifies(path, cert):
    verified = subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), str(path)],
                              capture_output=True, text=True)
    return "Signature verification: ok" in verified.stdout


def pack(program, payload, output, *extra):
    """Packs without the packer's checks: these payloads are made to test the
    setup and the archive, many of them broken on purpose
    (test_packer_checks.py tests the checks)."""
    return run_windows(PACKER, "--program", program, "--payload", payload, "--output", output, "--skip-checks",
                       *extra)


def tree(folder):
    """{relative path: bytes or None for a folder} of everything below folder."""
    folder = pathlib.Path(folder)
    result = {}
    for path in sorted(folder.rglob("*")):
        key = path.relative_to(folder).as_posix()
        result[key] = None if path.is_dir() else path.read_bytes()
    return result


def archive_part(setup):
    data = pathlib.Path(setup).read_bytes()
    at = data.find(MARKER)
    assert at >= 0, "no payload marker in the setup file"
    return data[at + len(MARKER):]


# Variants of the sample: its payload folder with an edited configuration,
# packed again.

class Icf:
    """The sample's configuration as lines, edited section by section and
    written back as the setup reads it (UTF-16 with a byte-order mark)."""

    def __init__(self, data):
        self.lines = data[2:].decode("utf-16-le").replace("\r\n", "\n").split("\n")

    def _section(self, name):
        start = self.lines.index(f"[{name}]")
        end = start + 1
        while end < len(self.lines) and not self.lines[end].startswith("["):
            end += 1
        return start, end

    def set(self, section, key, value):
        start, end = self._section(section)
        for at in range(start + 1, end):
            if self.lines[at].startswith(key + "="):
                self.lines[at] = f"{key}={value}"
                return self
        self.lines.insert(start + 1, f"{key}={value}")
        return self

    def get(self, section, key):
        start, end = self._section(section)
        for line in self.lines[start + 1:end]:
            if line.startswith(key + "="):
                return line[len(key) + 1:]
        return None

    def drop(self, section):
        start, end = self._section(section)
        del self.lines[start:end]
        return self

    def data(self):
        return b"\xff\xfe" + "\r\n".join(self.lines).encode("utf-16-le")


def sample_icf():
    return Icf((PAYLOAD / "Installer" / "Configuration.icf").read_bytes())


def variant(tmp_path, icf, replace=None, *pack_options):
    """Setup.exe of the sample with this configuration and, optionally, some
    payload files replaced ({relative path: bytes, or a file to copy});
    `pack_options` go to the packer."""
    payload = tmp_path / "payload"
    shutil.copytree(PAYLOAD, payload)
    (payload / "Installer" / "Configuration.icf").write_bytes(icf.data())
    for relative, data in (replace or {}).items():
        if isinstance(data, bytes):
            (payload / relative).write_bytes(data)
        else:
            shutil.copyfile(data, payload / relative)
    setup = tmp_path / "Setup.exe"
    packed_run = pack(INSTALLER, payload, setup, *pack_options)
    assert packed_run.returncode == 0, packed_run.stdout + packed_run.stderr
    return setup


def silent(program, options=""):
    code, _ = run_setup(program, f'{options} /SILENT="1"'.strip(), timeout=180)
    return code
