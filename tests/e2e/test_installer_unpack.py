"""The setup program's unpack-only mode, run as an administrator would."""
import shutil

from conftest import BUILD, INSTALLER, run_setup, windows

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
