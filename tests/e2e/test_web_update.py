"""The web update: the sample's configuration names a server on this computer
(http://127.0.0.1:18231/orbilink/Setup.exe); these tests serve it. A newer
setup whose SHA-256 digest matches the one published beside it is downloaded
and run in place of the old one, with the old one's options and web update
turned off; anything else leaves the run as it was, with the reason in the
setup's log."""
import hashlib
import re
import time

import pytest

from conftest import run_setup, sample_icf, variant
from test_setup_log import temp_folder
from update_server import Server
from wizard_driver import (ACCEPT, ALERT_ONLY, ALERT_WIDTH, DRIVE_C, NEXT, PAGE, PRODUCTS, SETUP, Wizard,
                           build_newer_main_msi, installed_versions)

DOWNLOADS = DRIVE_C / "users" / "root" / "AppData" / "Local" / "Setup updates"
STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})  +(.*)$")


@pytest.fixture
def server():
    served = Server().start()
    yield served
    served.close()


@pytest.fixture
def logs():
    """The setup logs written since the test began, oldest first, as lists
    of (time, text)."""
    folder = temp_folder()
    before = set(folder.glob("Orbilink_*.log"))

    def read():
        parsed = []
        for path in set(folder.glob("Orbilink_*.log")) - before:
            lines = []
            for line in path.read_text(encoding="utf-8").splitlines():
                match = STAMP.match(line)
                if match:
                    lines.append((time.mktime(time.strptime(match.group(1)[:19], "%Y-%m-%d %H:%M:%S"))
                                  + int(match.group(1)[20:]) / 1000, match.group(2)))
            parsed.append(lines)
        return sorted(parsed, key=lambda lines: lines[0][0] if lines else 0)

    return read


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


def test_a_newer_setup_is_downloaded_checked_and_installs_in_place_of_the_old(clean, tmp_path, server, logs):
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


@pytest.mark.parametrize("case", ["same version", "tampered", "digest missing", "not a setup", "too large",
                                  "truncated"])
def test_what_is_not_a_verified_newer_setup_changes_nothing(clean, tmp_path, server, logs, case):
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
    assert not list(DOWNLOADS.glob("Setup.exe*")), "what was not taken is deleted"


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
    asked = next(when for when, text in log if text.startswith("Web update: asking"))
    ended = next(when for when, text in log if text.startswith("Web update: no update"))
    reason = "no answer within 5 seconds" if case == "the server stalls" else "cannot be reached"
    assert any(reason in line for line in web_update_lines(log)), web_update_lines(log)
    # The configured time-out is 5 seconds.
    assert ended - asked < 6.5, ended - asked
