"""The web update: the sample's configuration names a server on this computer
(https://127.0.0.1:18231/orbilink/Setup.exe); these tests serve it, over
HTTPS with a certificate of the tests' own CA (trust_kit), which the Wine
prefix trusts while they run. An unsigned setup takes a newer setup only
over HTTPS and only when its SHA-256 digest matches the one published beside
it; a signed setup takes one signed by its own signer, over HTTPS or plain
HTTP. A newer setup it takes is run in place of the old one, with the old
one's options and web update turned off; anything else leaves the run as it
was, with the reason in the setup's log and nothing left in the download
folders."""
import hashlib
import re
import shutil
import time

import pytest

from conftest import MARKER, run_setup, sample_icf, variant
from test_setup_log import setup_logs_in, temp_folder
from trust_kit import VENDOR, make_pki, probe, sign
from update_server import Server
from wizard_driver import (ACCEPT, ALERT_ONLY, ALERT_WIDTH, CACHE, DRIVE_C, NEXT, PAGE, PRODUCTS, SETUP, Wizard,
                           stop,
                           build_newer_main_msi, installed_versions)

# Where the web update kept its downloads, and where it keeps them now: a
# private Update-<random> folder in the product's installation cache.
OLD_DOWNLOADS = DRIVE_C / "users" / "root" / "AppData" / "Local" / "Setup updates"
STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})  +(.*)$")
SIGNED_BY_OWN_SIGNER = "signed by this setup's signer"
NOT_OWN_SIGNER = "not signed by this setup's signer"
HTTPS_ONLY = "an unsigned setup takes updates only from an HTTPS address"


@pytest.fixture
def server(pki):
    served = Server(pki).start()
    yield served
    served.close()


@pytest.fixture
def plain_server():
    """The update server over plain HTTP, on the same port."""
    served = Server().start()
    yield served
    served.close()


@pytest.fixture
def logs():
    """The setup logs written since the test began, oldest first, as lists
    of (time, text)."""
    folder = temp_folder()
    before = setup_logs_in(folder)

    def read():
        parsed = []
        for path in setup_logs_in(folder) - before:
            lines = []
            for line in path.read_text(encoding="utf-8").splitlines():
                match = STAMP.match(line)
                if match:
                    lines.append((time.mktime(time.strptime(match.group(1)[:19], "%Y-%m-%d %H:%M:%S"))
                                  + int(match.group(1)[20:]) / 1000, match.group(2)))
            parsed.append(lines)
        return sorted(parsed, key=lambda lines: lines[0][0] if lines else 0)

    return read


@pytest.fixture
def downloads():
    """What the web update left in its download folders since the test
    began: files in the old folder, Update-* folders in the product's
    installation cache (which the `clean` fixture empties)."""
    shutil.rmtree(OLD_DOWNLOADS, ignore_errors=True)
    return lambda: sorted(OLD_DOWNLOADS.glob("*")) + update_folders()


def update_folders():
    return sorted(path for path in CACHE.glob("*") if path.name.lower().startswith("update-"))


def check_times(log):
    """When the check asked the server and when it gave up, from the log."""
    asked = next(when for when, text in log if text.startswith("Web update: asking"))
    ended = next(when for when, text in log if text.startswith("Web update: no update"))
    return asked, ended


def texts(log):
    return [text for _, text in log]


def web_update_lines(log):
    return [text for text in texts(log) if text.startswith("Web update:")]


def newer_setup(tmp_path):
    """The sample as version 3.0.0: its main package newer, carrying the
    program of the sample."""
    folder = tmp_path / "msi"
    folder.mkdir()
    msi = build_newer_main_msi(folder)
    icf = sample_icf().set("PKG1", "VERSION", "3.0.0")
    return variant(tmp_path, icf, {"Packages/Orbilink/Setup/Orbilink.msi": msi})


def sample_asking(tmp_path, server):
    """The sample setup, packed again when `server` is not at the sample's
    own address."""
    if f"SERVER={server.address}" in sample_icf().lines:
        return SETUP
    folder = tmp_path / "asking"
    folder.mkdir()
    return variant(folder, sample_icf().set("WEB UPDATE", "SERVER", server.address))


def signed(setup, pki, signer, folder):
    """A copy of `setup` signed by one of the test signers."""
    folder.mkdir(parents=True, exist_ok=True)
    return sign(setup, folder / "Setup.exe", pki.signers[signer])


def test_a_newer_setup_is_downloaded_checked_and_installs_in_place_of_the_old(clean, tmp_path, server, logs):
    """Over HTTPS, with the digest published beside the file."""
    newer = newer_setup(tmp_path)
    server.publish(newer.read_bytes())
    code, _ = run_setup(SETUP, '/SILENT="1" /LANG="1031"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "3.0.0"
    # The old setup asked once, the new one (web update off) not again.
    assert server.asked.count("/orbilink/Setup.exe") == 1
    old, new = logs()
    lines = web_update_lines(old)
    assert any("SHA-256 digest matches" in line for line in lines), lines
    assert any("version 3.0.0 (this one is 2.1.14) downloaded and verified" in line for line in lines), lines
    restart = [text for text in texts(old) if text.startswith("Restarting from the downloaded setup")]
    assert restart and restart[0].endswith('/SILENT="1" /LANG="1031" /DISABLE="WEBUPDATE"'), restart
    assert "The downloaded setup ended with 0" in texts(old)
    assert not web_update_lines(new)
    assert any('DISABLE' in text and 'WEBUPDATE' in text for text in texts(new))
    assert not update_folders(), "the download's folder is removed once the newer setup has ended"


def test_the_wizard_says_it_restarts_and_the_newer_wizard_installs(clean, tmp_path, server, logs):
    newer = newer_setup(tmp_path)
    server.publish(newer.read_bytes())
    wizard = Wizard()
    try:
        wizard.page()
        alert = wizard.wait_for(ALERT_WIDTH)
        wizard.shot("web-update-1-restart", alert)
        wizard.answer(alert, ALERT_ONLY)
        # The old wizard goes; the newer one's licence page comes.
        wizard.gone(PAGE[0], seconds=5)
        page = wizard.page()
        wizard.shot("web-update-2-newer-licence", page)
        wizard.click(page, *ACCEPT)
        wizard.click(page, *NEXT)
        # The old setup waited for the newer one and ends with its code.
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "3.0.0"
    old, new = logs()
    assert not web_update_lines(new), "the newer setup does not look for an update again"
    assert any(text.startswith("Restarting from the downloaded setup") and text.endswith('/DISABLE="WEBUPDATE"')
               for text in texts(old))


def test_a_download_an_earlier_run_left_is_removed_by_the_next_run(clean, logs, downloads):
    """A setup that ends in the middle of a download (closed, cancelled,
    ended from outside) cannot remove it; the next run does."""
    code, _ = run_setup(SETUP, '/SILENT="1" /DISABLE="WEBUPDATE"', timeout=300)
    assert code == 0
    left = CACHE / "Update-0123456789abcdef"
    left.mkdir()
    (left / "Setup.exe").write_bytes(b"MZ half a download")
    code, _ = run_setup(SETUP, '/SILENT="1" /DISABLE="WEBUPDATE"', timeout=300)
    assert code == 0
    assert not left.exists()
    assert not downloads()


@pytest.mark.parametrize("case", ["same version", "tampered", "digest missing", "not a setup", "too large",
                                  "truncated"])
def test_what_is_not_a_verified_newer_setup_changes_nothing(clean, tmp_path, server, logs, downloads, case):
    sample = SETUP.read_bytes()
    if case == "same version":
        server.publish(sample)
        reason = "no update: the setup on the server is version 2.1.14, this one is 2.1.14"
    elif case == "tampered":
        server.publish(sample[:-1] + bytes([sample[-1] ^ 1]), hashlib.sha256(sample).hexdigest())
        reason = "refused and deleted: its SHA-256 digest"
    elif case == "digest missing":
        server.routes["/orbilink/Setup.exe"] = (200, sample, {})
        reason = "refused and deleted: no SHA-256 digest beside it (the server answered 404)"
    elif case == "not a setup":
        server.publish(b"MZ" + bytes(4096))
        reason = "no update: the downloaded file is not a setup with a main package version"
    elif case == "too large":
        server.routes["/orbilink/Setup.exe"] = (200, b"MZ", {"length": 3 << 30})
        reason = "no update: larger than"
    else:
        server.routes["/orbilink/Setup.exe"] = (200, sample[:100000], {"length": len(sample)})
        reason = "no update: the download broke off"
    code, _ = run_setup(SETUP, '/SILENT="1"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "2.1.14"
    (log,) = logs()
    lines = web_update_lines(log)
    assert any(reason in line for line in lines), lines
    assert not any(text.startswith("Restarting from") for text in texts(log))
    assert not downloads(), "what was not taken is deleted"


@pytest.mark.parametrize("case", ["nobody listens", "the server stalls"])
def test_an_absent_or_stalling_server_costs_at_most_the_time_out(clean, server, logs, case):
    if case == "nobody listens":
        server.close()
    else:
        server.routes["/orbilink/Setup.exe"] = (200, b"", {"stall": 20})
    code, _ = run_setup(SETUP, '/SILENT="1"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "2.1.14"
    (log,) = logs()
    asked, ended = check_times(log)
    reason = "no answer within 5 seconds" if case == "the server stalls" else "cannot be reached"
    assert any(reason in line for line in web_update_lines(log)), web_update_lines(log)
    # The configured time-out is 5 seconds.
    assert ended - asked < 6.5, ended - asked


def test_a_server_that_sends_a_byte_inside_each_time_out_is_cut_off_at_the_deadline(clean, server, logs,
                                                                                     downloads):
    server.routes["/orbilink/Setup.exe"] = (200, SETUP.read_bytes(), {"trickle": 2})
    started = time.time()
    code, _ = run_setup(SETUP, '/SILENT="1"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "2.1.14"
    (log,) = logs()
    asked, ended = check_times(log)
    assert any("not done within 60 seconds" in line for line in web_update_lines(log)), web_update_lines(log)
    # Twelve waits of TIMEOUT=5, and not a wait more.
    assert 59 < ended - asked < 66, ended - asked
    assert time.time() - started < 150
    assert not downloads(), "the part that arrived is deleted"


def test_the_restart_logs_no_secret_of_the_command_line(clean, tmp_path, server, logs):
    newer = newer_setup(tmp_path)
    server.publish(newer.read_bytes())
    code, _ = run_setup(SETUP, '/SILENT="1" /MSI_CUSTOM_OPTIONS="DB_PASSWORD=hunter2 DB_USER=ann"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "3.0.0"
    old, new = logs()
    restart = [text for text in texts(old) if text.startswith("Restarting from the downloaded setup")]
    assert restart and 'DB_PASSWORD=***' in restart[0] and "DB_USER=ann" in restart[0], restart
    setup_logs = list(temp_folder().glob("Orbilink_*.log")) + list(CACHE.glob("Orbilink_*.log"))
    assert len(setup_logs) >= 2
    for path in setup_logs:
        assert "hunter2" not in path.read_text(encoding="utf-8"), path


def test_the_prefix_trusts_the_test_root_for_the_web_updates_https(tmp_path, pki):
    """What the tests below rely on, asked of the web update's own download
    and signer check (trust_probe.exe) on a port of their own: the test
    root's server certificate is accepted, an unknown CA's is not, and a
    signature by the vendor's test certificate verifies as that signer."""
    trusted = Server(pki, port=0).start()
    impostor = Server(make_pki(tmp_path / "impostor"), port=0).start()
    try:
        assert probe("get", trusted.address + "/nothing") == "result status detail 404 bytes 0"
        assert probe("get", impostor.address + "/nothing").startswith("result unreachable detail ")
        assert impostor.asked == []
    finally:
        trusted.close()
        impostor.close()
    signature = probe("verify", signed(SETUP, pki, "vendor", tmp_path / "signed"))
    assert signature.startswith("state trusted error 0x00000000 thumbprint "
                                f"{pki.signers['vendor'].thumbprint.lower()} subject {VENDOR}, "), signature
    assert probe("verify", SETUP).startswith("state unsigned ")


def test_an_https_server_whose_certificate_the_machine_does_not_trust_is_not_asked(clean, tmp_path, logs,
                                                                                   downloads):
    """An impostor at the address, with a certificate of a CA the machine
    does not know and a newer setup with its digest: the connection is
    refused before anything is asked."""
    impostor = Server(make_pki(tmp_path / "impostor")).start()
    try:
        impostor.publish(newer_setup(tmp_path).read_bytes())
        code, _ = run_setup(SETUP, '/SILENT="1"', timeout=300)
    finally:
        impostor.close()
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "2.1.14"
    assert impostor.connections >= 1 and impostor.asked == []
    (log,) = logs()
    assert any("no update: the server cannot be reached" in line for line in web_update_lines(log)), \
        web_update_lines(log)
    assert not downloads()


def test_an_unsigned_setup_asks_no_plain_http_address(clean, tmp_path, plain_server, logs, downloads):
    """Over plain HTTP a digest proves nothing about who published the file:
    an unsigned setup does not ask at all, even where a newer setup and its
    digest wait."""
    setup = sample_asking(tmp_path, plain_server)
    plain_server.publish(newer_setup(tmp_path).read_bytes())
    code, _ = run_setup(setup, '/SILENT="1"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "2.1.14"
    assert plain_server.connections == 0 and plain_server.asked == []
    (log,) = logs()
    lines = web_update_lines(log)
    assert any(HTTPS_ONLY in line for line in lines), lines
    assert not any(text.startswith("Restarting from") for text in texts(log))
    assert not downloads()


@pytest.mark.parametrize("scheme", ["https", "http"])
def test_a_signed_setup_takes_a_newer_setup_signed_by_its_own_signer(clean, tmp_path, pki, logs, scheme):
    """No digest is published: the signature alone vouches for the file,
    over HTTPS as over plain HTTP."""
    served = Server(pki if scheme == "https" else None).start()
    try:
        setup = signed(sample_asking(tmp_path, served), pki, "vendor", tmp_path / "old")
        newer = signed(newer_setup(tmp_path), pki, "vendor", tmp_path / "new")
        served.publish(newer.read_bytes(), digest=False)
        code, _ = run_setup(setup, '/SILENT="1"', timeout=300)
    finally:
        served.close()
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "3.0.0"
    assert "/orbilink/Setup.exe" in served.asked
    assert "/orbilink/Setup.exe.sha256" not in served.asked, "a signed setup asks for no digest"
    old, new = logs()
    lines = web_update_lines(old)
    assert any(line.startswith(f"Web update: {SIGNED_BY_OWN_SIGNER} {pki.signers['vendor'].name}")
               for line in lines), lines
    assert any("version 3.0.0 (this one is 2.1.14) downloaded and verified" in line for line in lines), lines
    assert "The downloaded setup ended with 0" in texts(old)
    assert not web_update_lines(new)
    assert not update_folders(), "the download's folder is removed once the newer setup has ended"


def changed_after_signing(setup):
    """The signed setup with one byte of its payload changed: the middle of
    the archive, well before the signature at the end."""
    data = bytearray(setup.read_bytes())
    start = bytes(data).find(MARKER) + len(MARKER)
    at = start + (len(data) - start) // 2
    data[at] ^= 0x01
    setup.write_bytes(bytes(data))
    return setup


@pytest.mark.parametrize("case", ["another signer", "the vendor's name with another key", "changed after signing",
                                  "unsigned"])
def test_a_signed_setup_refuses_what_its_signer_did_not_sign(clean, tmp_path, pki, server, logs, downloads, case):
    """Each newer setup comes with its correct digest: a signed setup does
    not fall back on it."""
    setup = signed(SETUP, pki, "vendor", tmp_path / "old")
    newer = newer_setup(tmp_path)
    if case == "another signer":
        newer = signed(newer, pki, "other", tmp_path / "new")
    elif case == "the vendor's name with another key":
        newer = signed(newer, pki, "lookalike", tmp_path / "new")
    elif case == "changed after signing":
        newer = changed_after_signing(signed(newer, pki, "vendor", tmp_path / "new"))
    server.publish(newer.read_bytes())
    code, _ = run_setup(setup, '/SILENT="1"', timeout=300)
    assert code == 0
    assert installed_versions().get(PRODUCTS["Orbilink"]) == "2.1.14"
    assert "/orbilink/Setup.exe.sha256" not in server.asked
    (log,) = logs()
    lines = web_update_lines(log)
    assert any(NOT_OWN_SIGNER in line for line in lines), lines
    assert not any(line.startswith(f"Web update: {SIGNED_BY_OWN_SIGNER}") for line in lines), lines
    assert not any(text.startswith("Restarting from") for text in texts(log))
    assert not downloads(), "what was not taken is deleted"
