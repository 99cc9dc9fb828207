"""The setup's own log: written by every run unless /LOG="OFF", into the
temporary folder and named after the product, one time-stamped line per
decision and event; secret property values masked; a private copy in the
installation cache after a run that wrote there."""
import re
import subprocess

import pytest

from conftest import run_setup, sample_icf, silent, variant, wine_env
from wizard_driver import CACHE, DRIVE_C, PRODUCTS, SETUP, installed_versions

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  +\S")


def temp_folder():
    """The setup's temporary folder (%TMP%, else %TEMP%, as Windows chooses
    it), as a path on this machine."""
    out = subprocess.run(["wine", "cmd", "/c", "if defined TMP (echo %TMP%) else (echo %TEMP%)"], env=wine_env(),
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60).stdout.strip()
    assert re.match(r"^[A-Za-z]:\\", out), out
    assert out[0].upper() == "C", out
    return DRIVE_C.joinpath(*out[3:].split("\\"))


SETUP_LOG_NAME = re.compile(r"^Orbilink_\d{8}_\d{6}_[0-9a-f]{8}\.log$")


def setup_logs_in(folder):
    """The setup's own logs in `folder`; the package logs kept beside one
    (its name, "_", the package log's name) are not among them."""
    return {path for path in folder.glob("Orbilink_*.log") if SETUP_LOG_NAME.match(path.name)}


def kept_beside(log):
    """The package logs kept beside the setup's log `log`, by the names they
    had in the cache."""
    stem = log.name[:-len(".log")] + "_"
    return {path.name[len(stem):]: path for path in log.parent.glob(stem + "*")}


@pytest.fixture
def temp_logs():
    """A function giving the setup logs written since the test began."""
    folder = temp_folder()
    before = setup_logs_in(folder)
    return lambda: sorted(setup_logs_in(folder) - before)


def the_log(logs):
    written = logs()
    assert len(written) == 1, written
    text = written[0].read_text(encoding="utf-8")
    lines = text.splitlines()
    assert lines, "the log is empty"
    assert all(LINE.match(line) for line in lines), [line for line in lines if not LINE.match(line)]
    return written[0], text, lines


def test_a_silent_install_logs_what_the_setup_decided(clean, temp_logs):
    code, run = run_setup(SETUP, '/S=1 /Frobnicate=yes /MSI_CUSTOM_OPTIONS="PropMixed=MixedCase '
                                 'DB_PASSWORD=\\"hunter 2\\" PIDKEY=ABCDE"', timeout=180)
    assert code == 0, run.stdout
    path, text, lines = the_log(temp_logs)
    for expected in ("Setup 1.0.0 (64-bit) started: ",
                     'Option /FROBNICATE="yes" (unknown option: ignored)',
                     'Option /MSI_CUSTOM_OPTIONS="PropMixed=MixedCase DB_PASSWORD=*** PIDKEY=***"',
                     "Detected Orbilink.msi (main package, 2.1.14, " + PRODUCTS["Orbilink"] + "): not installed",
                     "Run mode: install, from the installed products",
                     "Language: 2057, ",
                     "Pages: install: ",
                     "Rules: Dialer.msi: install",
                     "Plan: install, 4 step(s)",
                     "Cache: package files of Driver.msi: ready",
                     "Program C:\\ProgramData\\Installations\\",
                     "Package Driver.msi: install ended with 0 (",
                     "Package ConnectSetup.exe: run program package ended with 0 (",
                     "Run succeeded"):
        assert expected in text, (expected, text)
    assert "hunter" not in text and "ABCDE" not in text
    assert lines[-1].endswith("Setup ended with exit code 0 (done)")
    # The property reached the package as typed; the log copy in the cache
    # is the administrators' alone, like the package logs beside it.
    assert "MixedCase" in (CACHE / "Orbilink.log").read_text(encoding="utf-8", errors="replace")
    copy = CACHE / path.name
    assert copy.read_text(encoding="utf-8") == text
    assert copy.stat().st_mode & 0o007 == 0, oct(copy.stat().st_mode)


def test_a_failing_install_names_the_package_and_its_code(clean, tmp_path, temp_logs):
    setup = variant(tmp_path, sample_icf(), {"Packages/Driver/Setup/Driver.msi": b"not a Windows Installer package"})
    code = silent(setup)
    assert code in (1620, 1627)
    _, text, lines = the_log(temp_logs)
    assert "Package Orbilink.msi: install ended with 0 (" in text
    assert re.search(rf"Package Driver\.msi: install ended with {code} \(.+\) after ", text), text
    assert "Dialer.msi: install started" not in text
    assert f"Run failed, exit code {code}: package Driver.msi failed with {code} (" in text
    assert lines[-1].split("  ", 1)[1].startswith(f"Setup ended with exit code {code}: package Driver.msi failed")


def test_log_off_writes_no_log_at_all(clean, temp_logs):
    assert silent(SETUP, '/log="Off"') == 0
    assert PRODUCTS["Orbilink"] in installed_versions()
    assert temp_logs() == []
    assert not list(CACHE.glob("*.log")), list(CACHE.glob("*.log"))
