"""The setup program's unpack-only mode, run as an administrator would."""
import shutil
import subprocess
import threading

import pytest

from conftest import BUILD, INSTALLER, MARKER, run_setup, tree, windows
from wizard_driver import xdotool

SAMPLE = BUILD / "sample"


def test_without_a_folder_the_payload_goes_beside_the_setup_file(tmp_path):
    setup = tmp_path / "Setup.exe"
    shutil.copy(SAMPLE / "Setup.exe", setup)
    code, run = run_setup(setup, '/U /S="1"')
    assert code == 0, run.stdout
    unpacked = tmp_path / "Setup_unpacked"
    assert (unpacked / "Installer" / "Configuration.icf").read_bytes() == \
        (SAMPLE / "payload" / "Installer" / "Configuration.icf").read_bytes()
    assert not (tmp_path / "Installer").exists(), "nothing lands in the setup's own folder"


def test_unpacking_shows_no_window(tmp_path):
    # A window shown while the payload is read and written, even one hidden
    # again before the files come, is a window an unattended unpack must not
    # flash on the desktop. Wine names a window's X class after its program.
    setup = tmp_path / "QuietUnpack.exe"
    shutil.copy(SAMPLE / "Setup.exe", setup)
    seen = []
    done = threading.Event()

    def watch():
        while not done.is_set():
            seen.extend(xdotool("search", "--onlyvisible", "--classname", r"^quietunpack\.exe$").split())
            done.wait(0.01)

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        code, run = run_setup(setup, f'/UNPACK="{windows(tmp_path / "out")}" /S="1"')
    finally:
        done.set()
        watcher.join()
    assert code == 0, run.stdout
    assert (tmp_path / "out" / "Installer" / "Configuration.icf").is_file()
    assert seen == [], "no window showed while unpacking"


def test_a_setup_without_payload_has_nothing_to_unpack(tmp_path):
    # An unpacked copy: the program beside its files, but no payload in it.
    media = tmp_path / "media"
    shutil.copytree(SAMPLE / "payload" / "Installer", media / "Installer")
    shutil.copy(INSTALLER, media / "Setup.exe")
    target = tmp_path / "out"
    target.mkdir()
    code, run = run_setup(media / "Setup.exe", f'/UNPACK="{windows(target)}" /S="1"')
    assert "Unpacking failed. Nothing to unpack." in run.stdout, run.stdout
    # The caller's output, not a console of the setup's own: nothing waits for a key.
    assert "Press any key" not in run.stdout, run.stdout
    assert code == 1603
    assert not any(target.iterdir())


STOCK_CHAINS = {
    # 7-Zip's own options: coder chains, solid blocks of 8 MB (large enough
    # to be decoded as a stream), several blocks.
    "LZMA2": ["-m0=LZMA2", "-mx=5", "-ms=8m"],
    "BCJ + LZMA": ["-mf=BCJ", "-m0=LZMA:d=4m", "-ms=8m"],
    "BCJ + LZMA2, x86 filter on executables only": ["-mf=on", "-m0=LZMA2:d=2m", "-ms=e"],
    "BCJ2 + LZMA": ["-mf=BCJ2", "-m0=LZMA:d=1m", "-ms=8m"],
    "copy": ["-m0=Copy", "-ms=8m"],
}


@pytest.mark.parametrize("chain", STOCK_CHAINS)
def test_a_setup_built_by_stock_7zip_unpacks_byte_identical(tmp_path, chain):
    """An archive made by 7-Zip itself, with the chains it commonly writes,
    behind the setup program: the payload comes out as it went in."""
    payload = tmp_path / "payload"
    shutil.copytree(SAMPLE / "payload", payload)
    programs = payload / "Packages" / "Tools" / "Setup"
    programs.mkdir(parents=True)
    for program in ("tests/payload/payload_tests.exe", "tests/app/app_tests.exe", "tools/packer/packer.exe"):
        shutil.copy(BUILD / program, programs)
    text = payload / "Packages" / "Tools" / "Docs"
    text.mkdir()
    for number in range(3):
        (text / f"notes-{number}.txt").write_text(
            "".join(f"line {i} of notes {number}: {i * 7919 % 104729}\n" for i in range(120000)))
    archive = tmp_path / "payload.7z"
    made = subprocess.run(["7z", "a", "-t7z", *STOCK_CHAINS[chain], str(archive), "."], cwd=payload,
                          capture_output=True, text=True)
    assert made.returncode == 0, made.stdout + made.stderr
    listed = subprocess.run(["7z", "l", "-slt", str(archive)], capture_output=True, text=True).stdout
    blocks = {line for line in listed.splitlines() if line.startswith("Block = ")}
    assert len(blocks) > 1, "several solid blocks"
    setup = tmp_path / "Setup.exe"
    setup.write_bytes(INSTALLER.read_bytes() + MARKER + archive.read_bytes())

    code, run = run_setup(setup, f'/UNPACK="{windows(tmp_path / "out")}" /S="1"', timeout=180)
    assert code == 0, run.stdout
    assert tree(tmp_path / "out") == tree(payload)
