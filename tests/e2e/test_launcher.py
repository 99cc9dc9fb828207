"""The autorun launcher on a medium, against products really installed
through the Windows Installer."""
import shutil
import subprocess
import time

import pytest

from conftest import BUILD, run_windows, windows, wine_env
from wizard_driver import stop

LAUNCHER = BUILD / "launcher" / "launcher.exe"
HOLD_MUTEX = BUILD / "tests" / "hold_mutex.exe"
SAMPLE = BUILD / "samples"
PRODUCT_UPGRADE = "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E01}"
DRIVER_UPGRADE = "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E02}"
COMPONENT = "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E21}"
PACKAGES = {"Orbilink": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}", "Driver": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E12}"}


def msiexec(*args):
    subprocess.run(["wine", "msiexec", *args, "/qn"], env=wine_env(), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def remove_products():
    for code in PACKAGES.values():
        msiexec("/x", code)


@pytest.fixture
def medium(tmp_path):
    """A medium: the launcher, a stand-in setup program that records how it
    was started, and a settings file written by each test."""
    shutil.copy(LAUNCHER, tmp_path / "launcher.exe")
    (tmp_path / "Setup").mkdir()
    shutil.copy(SAMPLE / "LogAction.exe", tmp_path / "Setup" / "Setup.exe")
    yield tmp_path
    stop("Orbilink.exe")


def settings(medium, product_version="2.1.14", driver_version="1.4.0", encoding=None):
    """Writes autorun.inf: plain 8-bit text, or with `encoding` ("utf-8-sig",
    "utf-16") the header first, so that a byte-order mark before it counts."""
    text = ("; Varda Orbilink medium\n[installer]\n" if encoding is None else
            "[installer]\n; Varda Orbilink – Datenträger\n") + (
        f"componentGUID={COMPONENT}\n"
        "installerEXE=Setup\\Setup.exe\n"
        f"productVersion={product_version}\n"
        f"productUpgradeCode={PRODUCT_UPGRADE}\n"
        "productClassName=Orbilink\n"
        "launchParameters=/exit-after=20000\n"
        f"driverUpgradeCode={DRIVER_UPGRADE}\n"
        f"driverVersion={driver_version}\n"
        "updateCommand=/X\n"
        f"tesselUpgradeCode={PRODUCT_UPGRADE}\n"
        "tesselVersion=2.1.14\n")
    (medium / "autorun.inf").write_bytes(text.encode(encoding or "ascii"))


def launch(medium):
    log = medium / "actions.log"
    messages = medium / "messages.log"
    run_windows(medium / "launcher.exe", cwd=medium, extra_env={
        "VARDA_ACTION_LOG": "Z:" + str(log).replace("/", "\\"),
        "LAUNCHER_MESSAGE_LOG": "Z:" + str(messages).replace("/", "\\")})
    return log, messages


def wait_for(path, text, seconds=15):
    for _ in range(seconds * 10):
        if path.exists() and text in path.read_text(errors="replace"):
            return True
        time.sleep(0.1)
    return False


def test_without_the_product_the_setup_starts(medium):
    remove_products()
    settings(medium)
    log, messages = launch(medium)
    assert wait_for(log, "Setup.exe "), "the setup program was not started"
    assert "/X" not in log.read_text()
    assert not messages.exists()


@pytest.mark.parametrize("encoding", ["utf-8", "utf-8-sig", "utf-16", "utf-16-be"])
def test_settings_in_any_encoding_start_the_setup(medium, encoding):
    """UTF-8 with or without its byte-order mark, UTF-16 with its mark:
    the header on the first line is found and the setup starts."""
    remove_products()
    settings(medium, encoding=encoding)
    if encoding == "utf-16-be":
        (medium / "autorun.inf").write_bytes(b"\xfe\xff" + (medium / "autorun.inf").read_bytes())
    log, messages = launch(medium)
    assert wait_for(log, "Setup.exe "), "the setup program was not started"
    assert not messages.exists(), messages.read_text(errors="replace")


def test_a_missing_settings_file_is_reported(medium):
    log, messages = launch(medium)
    assert wait_for(messages, "Cannot load Autorun.inf file.")
    assert not log.exists()


def test_a_running_setup_keeps_the_launcher_quiet(medium):
    remove_products()
    settings(medium)
    ready = medium / "holding"
    holder = subprocess.Popen(["wine", str(HOLD_MUTEX), "VardaOrbilinkInstaller", windows(ready), "20"],
                              env=wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        assert wait_for(ready, ""), "the mutex holder did not start"
        log, messages = launch(medium)
        time.sleep(2)
        assert not log.exists(), "a second setup was started while one is running"
        assert not messages.exists()
    finally:
        holder.kill()
        holder.wait()
    log, _ = launch(medium)
    assert wait_for(log, "Setup.exe "), "once the setup has ended the launcher starts it again"


def test_the_message_is_a_real_message_box(medium):
    """Without the message log the launcher shows a message box and waits
    until it is answered."""
    env = wine_env()
    launcher = subprocess.Popen(["wine", str(medium / "launcher.exe")], cwd=medium, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = ""
        for _ in range(300):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Error$"], env=env,
                                   capture_output=True, text=True)
            window = found.stdout.split()[0] if found.stdout.split() else ""
            if window:
                break
            time.sleep(0.1)
        assert window, "no message box appeared"
        assert launcher.poll() is None, "the launcher did not wait for the answer"
        # The box may still be settling when first seen: press Return until it
        # has been answered.
        for _ in range(20):
            try:
                subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Return"], env=env,
                               capture_output=True, timeout=5)
                launcher.wait(timeout=1)
                break
            except subprocess.TimeoutExpired:
                continue
        assert launcher.poll() == 0, "answering the message box did not end the launcher"
    finally:
        if launcher.poll() is None:
            launcher.kill()
            launcher.wait()


@pytest.fixture(scope="module")
def installed():
    remove_products()
    msiexec("/i", str(SAMPLE / "msi" / "Orbilink.msi"))
    msiexec("/i", str(SAMPLE / "msi" / "Driver.msi"))
    yield
    remove_products()


def test_an_older_product_or_driver_starts_the_setup(medium, installed):
    settings(medium, product_version="2.1.15")
    log, _ = launch(medium)
    assert wait_for(log, "Setup.exe \r\n") or wait_for(log, "Setup.exe "), "setup for the newer product"
    assert "/X" not in log.read_text()
    log.unlink()
    settings(medium, driver_version="1.5.0")
    log, _ = launch(medium)
    assert wait_for(log, "Setup.exe /X"), "setup with the update command for the driver"


def test_a_current_product_is_started_and_then_asked_to_show_itself(medium, installed):
    settings(medium)
    log, messages = launch(medium)
    running = False
    for _ in range(150):
        if subprocess.run(["pgrep", "-f", "Orbilink.exe"], stdout=subprocess.DEVNULL).returncode == 0:
            running = True
            break
        time.sleep(0.1)
    assert running, "the installed product was not started"
    assert not messages.exists()
    time.sleep(2)  # let its window appear
    launch(medium)
    assert wait_for(log, "Orbilink.exe show 1 0x0202"), "the running product was not asked to show itself"
    assert "Setup.exe" not in log.read_text()
