"""The installation cache as somebody without administrator rights would
attack it: elevated maintenance runs start programs from it, so nobody else
may make it first or point it elsewhere, and its logs hold every property
value passed. Wine keeps no access lists: a list written when a file or
folder is created shows in its Unix mode, where "others" get nothing; the
owner Wine reports for a folder of another Unix user is not this account, and
a file with a second name (a hard link) shows two links."""
import os
import shutil
import stat
import time

import pytest

from conftest import windows
from wizard_driver import (ALERT_ONLY, ALERT_WIDTH, CACHE, PAGE, PRODUCTS, Wizard, finish, installed_versions,
                           remove_all, visible_windows)

ROOT_FOLDER = CACHE.parent  # ProgramData\Installations
MAIN = PRODUCTS["Orbilink"]


def others_may_read(path):
    return bool(stat.S_IMODE(os.lstat(path).st_mode) & 0o007)


def clear_cache_root():
    if ROOT_FOLDER.is_symlink():
        ROOT_FOLDER.unlink()
    shutil.rmtree(ROOT_FOLDER, ignore_errors=True)


@pytest.fixture
def fresh():
    remove_all()
    if CACHE.is_symlink():
        CACHE.unlink()
    clear_cache_root()
    yield
    if CACHE.is_symlink():
        CACHE.unlink()
    remove_all()


def test_only_an_install_makes_the_cache_and_its_logs_are_private(fresh, tmp_path):
    code, seconds = finish(f'/UNPACK="{windows(tmp_path)}\\OUT" /SILENT="1"', seconds=60)
    assert code == 0, f"unpacking ended with {code} after {seconds:.1f} s"
    assert not ROOT_FOLDER.exists(), "unpacking created the installation cache"

    for run in ('/SILENT="1"', '/SILENT="1" /FORCEREPAIR'):
        code, seconds = finish(run, seconds=120)
        assert code == 0, f"{run} ended with {code} after {seconds:.1f} s"
        if run == '/SILENT="1"':
            # Made by this run. (An access list set again on an existing
            # folder reaches Wine's Unix mode differently: not checked.)
            assert not others_may_read(ROOT_FOLDER) and not others_may_read(CACHE)
        # Package logs are made anew by every run; each run that wrote the
        # cache leaves a copy of the setup's own log there.
        logs = sorted(CACHE.glob("*.log"))
        package_logs = [log.name for log in logs if not log.name.startswith("Orbilink_")]
        assert package_logs == ["Connect.log", "Dialer.log", "Driver.log", "Orbilink.log"]
        assert len(logs) - len(package_logs) == (1 if run == '/SILENT="1"' else 2), [log.name for log in logs]
        assert [log.name for log in logs if others_may_read(log)] == [], f"after {run}"
        assert (CACHE / "Orbilink.log").stat().st_size > 0, "the Windows Installer wrote no log"
    # A third run takes over the cache the repair left: removal.
    code, seconds = finish('/SILENT="1" /X', seconds=120)
    assert code == 0, f"the removal ended with {code} after {seconds:.1f} s"
    assert MAIN not in installed_versions()


@pytest.mark.skipif(os.geteuid() != 0, reason="giving a folder to another Unix user needs root")
@pytest.mark.parametrize("taken", ["product folder", "Installations"])
def test_a_cache_folder_another_account_made_first_is_refused(fresh, taken):
    folder = CACHE if taken == "product folder" else ROOT_FOLDER
    folder.mkdir(parents=True)
    planted = folder / "Setup.exe"
    planted.write_bytes(b"MZ planted")
    for path in (folder, planted):
        os.chown(path, 1234, 1234)

    code, seconds = finish('/SILENT="1"', seconds=120)
    assert code == 1603, f"ended with {code} after {seconds:.1f} s"
    assert MAIN not in installed_versions(), "installed from a cache somebody else controls"
    assert sorted(path.name for path in folder.iterdir()) == ["Setup.exe"], "wrote into the foreign folder"
    assert planted.read_bytes() == b"MZ planted"

    # With the wizard: the refusal shows instead of any page (the first one
    # is made while the folder is checked, and never shown).
    wizard = Wizard()
    try:
        seen = set()
        for _ in range(240):
            seen.update(rect[2:] for rect in visible_windows())
            if any(width == ALERT_WIDTH for width, _ in seen) or wizard.process.poll() is not None:
                break
            time.sleep(0.25)
        assert any(width == ALERT_WIDTH for width, _ in seen), f"no refusal shown: {wizard.ending()}"
        alert = wizard.wait_for(ALERT_WIDTH)
        assert PAGE not in seen, "a page showed although the cache folder was refused"
        wizard.answer(alert, ALERT_ONLY)
        assert wizard.exit_code(seconds=60) == 1603
    finally:
        wizard.close()
    assert sorted(path.name for path in folder.iterdir()) == ["Setup.exe"], "wrote into the foreign folder"


@pytest.mark.parametrize("planted", ["hard link to a file elsewhere", "another account's file"])
def test_a_cache_with_something_planted_in_it_is_not_used_again(fresh, tmp_path, planted):
    """The cache of an installed product, as its repair finds it after
    somebody managed to put something into it: a hard link (writing the
    cached file would write the file elsewhere) or a file of theirs."""
    if planted == "another account's file" and os.geteuid() != 0:
        pytest.skip("giving a file to another Unix user needs root")
    code, seconds = finish('/SILENT="1"', seconds=120)
    assert code == 0, f"the install ended with {code} after {seconds:.1f} s"
    elsewhere = tmp_path / "elsewhere.txt"
    elsewhere.write_text("somebody else's file")
    target = CACHE / "Packages" / "Orbilink" / "Setup" / "Orbilink.cab"
    if planted == "hard link to a file elsewhere":
        os.link(elsewhere, target)
    else:
        target.write_bytes(b"MSCF planted")
        os.chown(target, 1234, 1234)
    cached = {path: path.stat().st_mtime_ns for path in CACHE.rglob("*")}

    code, seconds = finish('/SILENT="1"', seconds=120)
    assert code == 1603, f"the repair ended with {code} after {seconds:.1f} s"
    assert {path: path.stat().st_mtime_ns for path in CACHE.rglob("*")} == cached, "the run wrote into the cache"
    assert elsewhere.read_text() == "somebody else's file"
    assert MAIN in installed_versions(), "the installed product is left as it was"


def test_a_link_in_place_of_the_cache_folder_never_leads_the_setup_elsewhere(fresh, tmp_path):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "kept.txt").write_text("kept")
    ROOT_FOLDER.mkdir(parents=True)
    CACHE.symlink_to(elsewhere, target_is_directory=True)

    code, seconds = finish('/SILENT="1"', seconds=120)
    # The link is replaced by a folder of the setup's own, or the run is refused.
    assert code in (0, 1603), f"ended with {code} after {seconds:.1f} s"
    assert sorted(path.name for path in elsewhere.iterdir()) == ["kept.txt"], "wrote where the link pointed"
    if code == 0:
        assert CACHE.is_dir() and not CACHE.is_symlink()
    else:
        assert MAIN not in installed_versions()
