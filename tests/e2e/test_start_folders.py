"""Where the programs the setup starts run: custom-action programs and
program packages in their own folder of the installation cache, never in the
folder the setup was started from (often a download folder anyone can write
to, where Windows looks first for the programs and libraries a program names
without a path). The sample's programs write their path and working folder
into the file named by VARDA_FOLDER_LOG."""
from conftest import run_setup, windows
from wizard_driver import CACHE, SETUP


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

