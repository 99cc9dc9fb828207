"""Where the programs the setup starts run: custom-action programs and
program packages in their own folder of the installation cache, never in the
folder the setup was started from (often a download folder anyone can write
to, where Windows looks first for the programs and libraries a program names
without a path); the product started at the end of an install in its own
folder, and the setup's log says with whose rights it was started. The
sample's programs write their path and working folder into the file named by
VARDA_FOLDER_LOG."""
import time

import pytest

from conftest import run_setup, windows
from wizard_driver import CACHE, PROGRAMS, SETUP, Wizard, stop


def started_folders(log):
    """(program path, its working folder) for each start, as the sample's
    programs wrote them; in lower case, as Windows compares paths."""
    starts = []
    for line in log.read_text(encoding="utf-8").splitlines():
        program, _, folder = line.lower().partition("|")
        starts.append((program, folder))
    return starts


def drive_c_path(path):
    """The Windows path, in lower case, of a path below the prefix's drive C:."""
    return "c:\\" + "\\".join(path.relative_to(CACHE.parents[2]).parts).lower()


def test_programs_run_in_their_cache_folder_not_where_the_setup_was_started(clean, tmp_path):
    downloads = tmp_path / "Downloads"
    downloads.mkdir()
    log = tmp_path / "folders.log"
    code, run = run_setup(SETUP, '/SILENT="1"', timeout=180, cwd=downloads,
                          extra_env={"VARDA_FOLDER_LOG": windows(log)})
    assert code == 0, run.stdout
    starts = started_folders(log)
    names = sorted(program.rsplit("\\", 1)[1] for program, _ in starts)
    # Before and after the run, before and after each package with
    # custom actions, and the program package.
    assert names == sorted(["preinstall.exe", "postinstall.exe", "connectsetup.exe"] +
                           ["prepackage.exe", "postpackage.exe"] * 2), names
    cache = drive_c_path(CACHE)
    for program, folder in starts:
        assert program.startswith(cache + "\\"), f"{program} does not run from the cache"
        assert folder == program.rsplit("\\", 1)[0], f"{program} runs in {folder}"
        assert folder != windows(downloads).lower()


def test_the_product_started_at_the_end_runs_in_its_folder_and_the_log_says_how(clean, tmp_path):
    log = tmp_path / "folders.log"
    wizard = Wizard(extra_env={"VARDA_FOLDER_LOG": windows(log)})
    try:
        page = wizard.page()
        wizard.install(page)
        assert wizard.exit_code() == 0
        for _ in range(80):
            product = [start for start in started_folders(log) if start[0].endswith("\\orbilink.exe")]
            if product:
                break
            time.sleep(0.25)
        else:
            pytest.fail("the product was not started at the end of the install")
    finally:
        wizard.close()
        stop("Orbilink.exe")
    program, folder = product[0]
    assert program == drive_c_path(PROGRAMS / "Orbilink" / "Orbilink.exe")
    assert folder == program.rsplit("\\", 1)[0]
    # Wine reads every token as elevated and has no shell window to take
    # lower rights from: the setup starts the product itself, and says why.
    setup_log = max(CACHE.glob("Orbilink_*.log")).read_text(encoding="utf-8")
    assert (r"Autostart: C:\Program Files (x86)\Varda\Orbilink\Orbilink.exe: started by the setup: this system "
            r"keeps no rights apart (Wine)") in setup_log, setup_log
