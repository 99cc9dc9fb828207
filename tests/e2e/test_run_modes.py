"""The sample setup in its run modes and with its command-line options, run
under Wine against the real Windows Installer: which products end up
installed, in which versions, with which files, registry values and package
logs, and with which exit code the setup ends. Variants of the sample are
made from its payload folder with an edited configuration and packed again.
Pages are photographed into build/screens/wizard/ where the page set itself
is what a case checks."""
import shutil
import time

import pytest

from conftest import INSTALLER, PAYLOAD, pack, run_setup, sample_icf, silent, variant, windows
from test_setup_log import temp_logs  # noqa: F401 (a fixture)
from wizard_driver import (ALERT_ONLY, ALERT_WIDTH, CACHE, CANCEL, CLOSE, CONNECT_MARKER, DRIVE_C, EXTRA_PACKAGES,
                           OUR_PROGRAMS, PAGE, PRODUCTS, PROGRAMS, RUN_ONCE, SETUP, Wizard, build_test_msis,
                           install_completed, installed_versions, msiexec, next_enabled, registry_value, running,
                           stop, visible_windows, wait_for_page, wait_until)

MAIN = PRODUCTS["Orbilink"]
DRIVER = PRODUCTS["Driver"]
DIALER = PRODUCTS["Dialer"]
PRODUCT_KEY = rf"HKLM\SOFTWARE\Varda Networks\Installer\{MAIN}"



@pytest.fixture(scope="module")
def msis(tmp_path_factory):
    return build_test_msis(tmp_path_factory.mktemp("msi"))


def package_log(directory):
    path = CACHE / f"{directory}.log"
    return path.read_text(errors="replace") if path.exists() else None


def install_sample_silently():
    assert silent(SETUP) == 0
    assert {MAIN, DRIVER, DIALER} <= installed_versions().keys()


def watch_until_exit(wizard, seconds=120):
    """Every window of the setup seen until it ends by itself; the exit code."""
    seen = []
    deadline = time.time() + seconds
    while wizard.process.poll() is None and time.time() < deadline:
        seen += visible_windows()
        time.sleep(0.25)
    return seen, wizard.exit_code(seconds=5)


# --- Detection and run modes ---------------------------------------------------------------

def test_over_an_older_version_the_install_waits_on_the_licence_page(clean, msis):
    msiexec("/i", windows(msis["OrbilinkOld"]))
    assert installed_versions().get(EXTRA_PACKAGES["OrbilinkOld"][2]) == "2.0.5"
    wizard = Wizard()
    try:
        page = wizard.page()
        time.sleep(3)
        wizard.shot("older-1-licence", page)
        assert wizard.process.poll() is None
        assert MAIN not in installed_versions(), "nothing is installed before the licence is accepted"
        wizard.install(page)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
        stop(*OUR_PROGRAMS)
    assert installed_versions().get(MAIN) == "2.1.14"
    assert registry_value(PRODUCT_KEY, "BackwardsCompatibleToVersion") == "2.0"


def test_over_a_newer_version_the_missing_packages_are_added_unasked(clean, msis):
    # The newer product stays; the update page set installs what this
    # medium adds (the driver, the dialer add-on and the program package)
    # without a licence page and without a click until its last page.
    newer = EXTRA_PACKAGES["OrbilinkNew"][2]
    msiexec("/i", windows(msis["OrbilinkNew"]))
    wizard = Wizard()
    try:
        page = wizard.page()
        wait_for_page(wizard, page, "update-1-complete", install_completed, seconds=90)
        wizard.click(page, *CANCEL)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
        stop(*OUR_PROGRAMS)
    versions = installed_versions()
    assert versions.get(DRIVER) == "1.4.0" and versions.get(DIALER) == "1.0.2"
    assert MAIN not in versions, "the older main package is not installed over the newer product"
    assert versions.get(newer) == "3.0.0"


@pytest.fixture
def main_and_driver_only(tmp_path):
    """The sample without its add-on and its program package: over a newer
    main product it has nothing to add."""
    icf = sample_icf().drop("PKG3").drop("PKG4")
    icf.lines = [line for line in icf.lines if not line.startswith(("ADDONPACKAGES=", "THIRDPARTYPACKAGES="))]
    return variant(tmp_path, icf)


@pytest.mark.parametrize("how", ["wizard", "silent"])
def test_over_a_newer_version_with_nothing_to_add_the_setup_refuses(clean, msis, main_and_driver_only, how):
    msiexec("/i", windows(msis["OrbilinkNew"]))
    if how == "silent":
        assert silent(main_and_driver_only) == 1638
    else:
        wizard = Wizard(program=main_and_driver_only)
        try:
            alert = wizard.wait_for(ALERT_WIDTH, seconds=30)
            wizard.shot("newer-1-alert", alert)
            assert not any(rect[2:] == PAGE for rect in visible_windows()), "no page behind the alert"
            wizard.click((alert[0], alert[1] + alert[3], 0, 0), *ALERT_ONLY)
            assert wizard.exit_code() == 1638
        finally:
            wizard.close()
    versions = installed_versions()
    assert DRIVER not in versions and MAIN not in versions
    assert versions.get(EXTRA_PACKAGES["OrbilinkNew"][2]) == "3.0.0"


def test_a_forced_repair_installs_what_is_missing_at_once(clean):
    install_sample_silently()
    msiexec("/x", DRIVER)
    CONNECT_MARKER.unlink()
    assert DRIVER not in installed_versions()
    wizard = Wizard("/FORCEREPAIR")
    try:
        # No licence, no maintenance choice, no completion page: the run
        # starts at once and the setup ends by itself.
        seen, code = watch_until_exit(wizard)
    finally:
        wizard.close()
        stop(*OUR_PROGRAMS)
    assert code == 0
    assert any(rect[2:] == PAGE for rect in seen), "the progress page was shown"
    assert installed_versions().get(DRIVER) == "1.4.0"
    assert CONNECT_MARKER.exists(), "the program package ran again"


# --- Command-line options ------------------------------------------------------------------

def expect_language(language):
    def check():
        assert registry_value(PRODUCT_KEY, "LangID") == hex(language)
    return check


def expect_installed(*present, absent=()):
    def check():
        versions = installed_versions()
        for code in present:
            assert code in versions, code
        for code in absent:
            assert code not in versions, code
    return check


def expect_logs(written):
    def check():
        for directory in ("Orbilink", "Driver", "Dialer"):
            assert (package_log(directory) is not None) == written, directory
    return check


def expect_property(line, only=None):
    """Each MSI package's log lists `line` among its properties (only the
    package in folder `only`, when given)."""
    def check():
        for directory in ("Orbilink", "Driver", "Dialer"):
            log = package_log(directory)
            assert log is not None, directory
            assert (line in log) == (only is None or only == directory), (directory, line)
    return check


def expect_target_folder():
    def check():
        assert (DRIVE_C / "VARDA TARGET" / "Orbilink.exe").is_file()
        assert not (PROGRAMS / "Orbilink" / "Orbilink.exe").exists()
        assert registry_value(PRODUCT_KEY, "TargetFolder") == r"C:\VARDA TARGET"
    return check


MISSING_PATCH = r"C:\VARDA\UPDATES\ORBILINK-2.1.15.MSP"
PATCH_WITH_BLANK = r"C:\VARDA UPDATES\ORBILINK-2.1.15.MSP"


@pytest.mark.parametrize("options, check", [
    ("", expect_language(2057)),
    ('/LANG="1031"', expect_language(1031)),
    ('/LANG="1036"', expect_language(2057)),  # no French texts: the automatic choice
    (f'/EXCLUDE="{DIALER}"', expect_installed(MAIN, DRIVER, absent=[DIALER])),
    (f'/EXCLUDE="{MAIN};Driver.msi"', expect_installed(MAIN, DIALER, absent=[DRIVER])),
    ('/LOG="OFF"', expect_logs(False)),
    ('/LOG="OFF" /LOG="ON"', expect_logs(True)),
    ('/MSI_CUSTOM_OPTIONS="VARDA_CHANNEL=BETA"', expect_property("VARDA_CHANNEL = BETA")),
    (f'/MSI_CUSTOM_OPTIONS="{DRIVER};VARDA_CHANNEL=BETA"', expect_property("VARDA_CHANNEL = BETA", only="Driver")),
    (f'/PATCH="{MISSING_PATCH}"', expect_property(f"PATCH = {MISSING_PATCH}", only="Orbilink")),
    (f'/PATCH="{DRIVER};{MISSING_PATCH}"', expect_property(f"PATCH = {MISSING_PATCH}", only="Driver")),
    (f'/PATCH="{PATCH_WITH_BLANK}"', expect_property(f"PATCH = {PATCH_WITH_BLANK}", only="Orbilink")),
    (r'/TARGET="C:\VARDA TARGET"', expect_target_folder()),
], ids=["no-lang", "lang-german", "lang-unknown", "exclude-add-on", "exclude-main-and-by-name",
        "log-off", "log-on-again", "custom-options-all", "custom-options-one", "patch-main", "patch-one", "patch-with-blank",
        "target"])
def test_options_of_a_silent_install(clean, options, check):
    # Wine's Windows Installer accepts a patch path it cannot open and goes
    # on without it: the patch is seen through the property the package got.
    assert silent(SETUP, options) == 0
    check()


@pytest.fixture
def media_copy(tmp_path):
    """A copy of the sample setup in a folder of its own: files its payload
    does not hold are looked for beside it."""
    media = tmp_path / "media"
    media.mkdir()
    shutil.copy(SETUP, media / "Setup.exe")
    return media


def merge_file(path, package):
    path.write_bytes(b"\xff\xfe" + ("// Added by the administrator\n[GENERAL]\nADDONPACKAGES=PKG1\n\n[PKG1]\n"
                                    + package + "\n").replace("\n", "\r\n").encode("utf-16-le"))
    return path


@pytest.mark.parametrize("name, replaced", [
    ("Extra", None),
    ("DialerNew", DIALER),
], ids=["new-add-on", "newer-add-on-replaces"])
def test_a_merge_file_adds_an_add_on(clean, msis, media_copy, tmp_path, name, replaced):
    _, version, product, upgrade, _, folder = EXTRA_PACKAGES[name]
    setup_folder = media_copy / "Packages" / folder / "Setup"
    setup_folder.mkdir(parents=True)
    shutil.copy(msis[name], setup_folder / f"{name}.msi")
    merge = merge_file(tmp_path / "merge.icf", f"PACKAGENAME={name}.msi\nPACKAGETYPE=MSI\nPACKAGEDIRECTORY={folder}\n"
                                                f"VERSION={version}\nUPGRADECODE={upgrade}\nPRODUCTGUID={product}")
    assert silent(media_copy / "Setup.exe", f'/MERGE="{windows(merge)}"') == 0
    versions = installed_versions()
    assert versions.get(product) == version
    assert MAIN in versions and DRIVER in versions
    if replaced:
        assert replaced not in versions, "the merged, newer add-on takes the place of the payload's"
    cached = (CACHE / "Installer" / "Configuration.icf").read_bytes().decode("utf-16-le")
    assert "//It is merged from two separate configuration files." in cached
    assert f"PACKAGENAME={name}.msi" in cached


def test_an_unpacked_setup_installs_from_its_folder(clean, tmp_path):
    # Unpacking creates the folder with its parents, named as typed.
    code, run = run_setup(SETUP, f'/UNPACK="{windows(tmp_path)}\\media\\Sample" /S="1"')
    assert code == 0, run.stdout
    media = tmp_path / "media" / "Sample"
    assert (media / "Packages" / "Orbilink" / "Setup" / "Orbilink.msi").is_file()
    assert not installed_versions()
    shutil.copy(INSTALLER, media / "Setup.exe")
    assert silent(media / "Setup.exe") == 0
    assert {MAIN, DRIVER, DIALER} <= installed_versions().keys()
    cached = (CACHE / "Installer" / "Configuration.icf").read_bytes().decode("utf-16-le")
    assert "[_INTERNAL]" in cached and f"_INSTALLSOURCE={windows(media)}\\" in cached
    assert (CACHE / "Packages" / "Orbilink" / "Setup" / "Orbilink.msi").is_file()


# --- Package outcomes ----------------------------------------------------------------------

def test_a_setup_that_cannot_start_says_so_unless_silent(clean, tmp_path):
    payload = tmp_path / "payload"
    shutil.copytree(PAYLOAD, payload)
    (payload / "Installer" / "Configuration.icf").unlink()
    setup = tmp_path / "Setup.exe"
    assert pack(INSTALLER, payload, setup).returncode == 0
    code, _ = run_setup(setup, '/SILENT="1"', timeout=60)
    assert code == 1610, "a silent run ends at once, with no message waiting for a click"
    wizard = Wizard(program=setup)
    try:
        assert wait_until(lambda: visible_windows("^Installer$"), 30), "no message box"
    finally:
        wizard.close()


def test_a_failing_package_ends_the_run(clean, tmp_path):
    # Without rollback (test_rollback.py has it), what ran before stays.
    setup = variant(tmp_path, sample_icf().set("GENERAL", "ROLLBACK", "0"),
                    {"Packages/Driver/Setup/Driver.msi": b"not a Windows Installer package"})
    # The setup ends with the Windows Installer's code for a package it
    # cannot open (1620 on Windows; Wine's installer answers 1627).
    assert silent(setup) in (1620, 1627)
    versions = installed_versions()
    assert MAIN in versions, "the package before the failing one stays installed"
    assert DRIVER not in versions and DIALER not in versions, "nothing after the failing package runs"
    assert not CONNECT_MARKER.exists()


@pytest.fixture
def driver_needs_restart(tmp_path):
    return variant(tmp_path, sample_icf().set("PKG2", "REQUIREREBOOT", "1"))


@pytest.mark.parametrize("options, registered", [
    ('/SILENT="P"', True),
    ('/SILENT="P" /DISABLE="AUTORUN"', False),
], ids=["autostart-at-next-logon", "autorun-disabled"])
def test_a_package_that_needs_a_restart(clean, driver_needs_restart, options, registered):
    # Without the E letter the restart question is not shown (and answered
    # No); the product's program is registered for the next log-on instead
    # of being started now.
    wizard = Wizard(options, program=driver_needs_restart)
    try:
        page = wizard.page()
        wizard.install(page)
        assert wizard.exit_code() == 3010
    finally:
        wizard.close()
    assert {MAIN, DRIVER, DIALER} <= installed_versions().keys()
    program = registry_value(RUN_ONCE, "Orbilink.exe")
    if registered:
        assert program == r'"C:\Program Files (x86)\Varda\Orbilink\Orbilink.exe" /welcome'
    else:
        assert program is None
    assert not running("Orbilink.exe"), "nothing is started before the restart"


def test_without_a_restart_disabling_autorun_still_starts_the_product(clean):
    wizard = Wizard('/DISABLE="AUTORUN"')
    try:
        page = wizard.page()
        wizard.install(page)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    for _ in range(40):
        if running("Orbilink.exe"):
            break
        time.sleep(0.25)
    else:
        pytest.fail("the product was not started at the end of the install")
    assert registry_value(RUN_ONCE, "Orbilink.exe") is None


def test_a_silent_install_that_needs_a_restart_says_so(clean, driver_needs_restart):
    assert silent(driver_needs_restart) == 3010
    assert {MAIN, DRIVER, DIALER} <= installed_versions().keys()


@pytest.fixture
def slow_program_package(tmp_path):
    """The program package keeps its window open for 8 seconds and is given 2."""
    icf = sample_icf().set("PKG4", "EXETIMEOUT", "2").set("PKG4", "CUSTOMOPTIONS", "/window=8000")
    return variant(tmp_path, icf)


def test_a_program_package_that_times_out_silently_goes_on(clean, slow_program_package):
    # Nobody is asked: the run goes on as if the program had finished, and
    # the setup ends while the program still runs.
    assert silent(slow_program_package) == 0
    assert CONNECT_MARKER.exists()
    assert running("ConnectSetup.exe"), "the setup did not wait for the program to end"


def test_a_program_package_that_times_out_asks_and_no_fails_the_run(clean, slow_program_package):
    wizard = Wizard(program=slow_program_package)
    try:
        page = wizard.page()
        wizard.install(page)
        question = wizard.wait_for(ALERT_WIDTH, seconds=60)
        wizard.shot("timeout-1-question", question)
        # No is the last button, where an alert's only button sits.
        wizard.click((question[0], question[1] + question[3], 0, 0), *ALERT_ONLY)
        failed = wizard.wait_for(ALERT_WIDTH, seconds=20)
        wizard.shot("timeout-2-failed", failed)
        wizard.click((failed[0], failed[1] + failed[3], 0, 0), *ALERT_ONLY)
        # The interruption page says that the packages before it were undone.
        wait_for_page(wizard, page, "timeout-3-interrupted", next_enabled, seconds=60)
        wizard.click(page, *CLOSE)
        assert wizard.exit_code() == 1603
    finally:
        wizard.close()
    assert not {MAIN, DRIVER, DIALER} & installed_versions().keys(), "the MSI packages before it are rolled back"


def test_a_silent_run_never_removes_a_product_installed_under_another_product_code(clean, tmp_path, temp_logs):
    # The configuration names a product code the main package does not have:
    # the first run installs the package under its own code; the second
    # finds this version installed under another code. Unattended, the
    # maintenance page would choose removal; a silent run refuses instead.
    wrong = "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E99}"
    setup = variant(tmp_path, sample_icf().set("PKG1", "PRODUCTGUID", wrong))  # packed past the checks
    assert silent(setup) == 0
    before = installed_versions()
    assert {MAIN, DRIVER, DIALER} <= before.keys()
    first_logs = set(temp_logs())
    assert silent(setup) == 1638
    assert installed_versions() == before, "nothing was removed"
    (second,) = set(temp_logs()) - first_logs
    log = second.read_text(encoding="utf-8")
    assert f"installed as {MAIN} 2.1.14, not as its configured product code {wrong}" in log
    assert "removes nothing unless /X or /MAINTENANCE asks for it" in log
    # Asked to, it does remove the product.
    assert silent(setup, "/X") == 0
    assert MAIN not in installed_versions()
    shutil.rmtree(DRIVE_C / "ProgramData" / "Installations" / wrong, ignore_errors=True)
