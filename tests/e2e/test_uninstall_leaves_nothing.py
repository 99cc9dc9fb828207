"""A removal of the sample (/X) takes the installation cache and the setup's
registry values away once no package of the setup is installed any more,
and leaves both while one stays (the add-on is installed on its own and is
repaired from its cached package).

The sample's third-party package (ConnectSetup.exe) is a program with
neither an upgrade code nor a product code: the Windows Installer knows
nothing of it, so the setup cannot tell whether it is installed, and it does
not keep the cache. A removal never takes it (third-party packages stay), so
its marker file stays too."""
from conftest import run_setup, silent
from test_setup_log import kept_beside, temp_logs  # noqa: F401 (a fixture)
from wizard_driver import CACHE, CONNECT_MARKER, DRIVE_C, PRODUCTS, PROGRAMS, SETUP, installed_versions, quiet

MAIN = PRODUCTS["Orbilink"]
DRIVER = PRODUCTS["Driver"]
DIALER = PRODUCTS["Dialer"]
MAKER_KEY = r"HKLM\SOFTWARE\Varda Networks"
MSIEXEC = DRIVE_C / "windows" / "system32" / "msiexec.exe"


def setup_keys():
    """The keys below the maker's key, as `reg query /s` names them."""
    listing = quiet("wine", "reg", "query", MAKER_KEY, "/s").stdout
    return [line.strip() for line in listing.splitlines() if line.strip().upper().startswith("HKEY_")]


def program_files():
    return {path for path in PROGRAMS.rglob("*") if path.is_file()}


def test_removing_the_last_package_takes_the_cache_and_the_values(clean, temp_logs):
    assert silent(SETUP, '/EXCLUDE="Dialer.msi"') == 0
    assert {MAIN, DRIVER} <= installed_versions().keys()
    assert DIALER not in installed_versions()
    assert (CACHE / "Packages" / "Orbilink" / "Setup" / "Orbilink.msi").exists()
    assert setup_keys(), "the install wrote its values"
    assert CONNECT_MARKER.exists()
    installed_logs = set(temp_logs())

    assert silent(SETUP, "/X") == 0

    assert not {MAIN, DRIVER, DIALER} & installed_versions().keys()
    assert not CACHE.exists()
    assert setup_keys() == []
    # Not seen by the Windows Installer, not removed by the setup.
    assert CONNECT_MARKER.exists()
    (log,) = set(temp_logs()) - installed_logs
    text = log.read_text(encoding="utf-8")
    assert "Cache and registry values removed: no package of the setup is installed any more" in text
    assert f"Cache: C:\\ProgramData\\Installations\\{MAIN}\\ removed" in text
    assert "could not be removed" not in text
    # The removal's package logs went beside the setup's log first.
    kept = kept_beside(log)
    assert {"Orbilink.log", "Driver.log"} <= kept.keys(), sorted(kept)
    assert all(kept[name].stat().st_size > 0 for name in ("Orbilink.log", "Driver.log"))


def test_while_the_add_on_stays_the_cache_stays_and_repairs_it(clean, temp_logs):
    assert silent(SETUP) == 0
    assert {MAIN, DRIVER, DIALER} <= installed_versions().keys()
    installed_logs = set(temp_logs())

    assert silent(SETUP, "/X") == 0

    assert installed_versions().keys() & {MAIN, DRIVER, DIALER} == {DIALER}
    assert (CACHE / "Packages" / "Dialer" / "Setup" / "Dialer.msi").exists()
    (log,) = set(temp_logs()) - installed_logs
    assert "Cache and registry values kept: package Dialer.msi is still installed" in log.read_text(encoding="utf-8")

    # The add-on's files, gone, come back from its cached package.
    dialer_files = program_files()
    assert dialer_files
    for path in dialer_files:
        path.unlink()
    # "v": the package is read from its source, the cache, not from the
    # Windows Installer's own copy. (Wine's msiexec ends "/f" repairs with 1,
    # whatever happens, so the repair is asked for through REINSTALL.)
    code, completed = run_setup(MSIEXEC, f"/i {DIALER} REINSTALL=ALL REINSTALLMODE=vomus /qn")
    assert code == 0, completed.stdout
    assert all(path.exists() for path in dialer_files)


def test_a_removal_run_from_the_cache_leaves_only_the_running_program(clean, temp_logs):
    """The cached setup cannot delete itself while it runs: the rest goes,
    the program and its folder stay, the log says so, and the exit code is
    the removal's."""
    assert silent(SETUP, '/EXCLUDE="Dialer.msi"') == 0
    cached_setup = CACHE / "Setup.exe"
    assert cached_setup.is_file()
    installed_logs = set(temp_logs())

    assert silent(cached_setup, "/X") == 0

    assert not {MAIN, DRIVER} & installed_versions().keys()
    assert [path.name for path in CACHE.rglob("*")] == ["Setup.exe"]
    assert setup_keys() == []
    (log,) = set(temp_logs()) - installed_logs
    text = log.read_text(encoding="utf-8")
    assert f"Cache: could not be removed: C:\\ProgramData\\Installations\\{MAIN}\\Setup.exe (error 32)" in text
    assert "Setup ended with exit code 0" in text
