"""The setup as deployment tools drive it: the sample's package-manager
manifest (samples/deployment/) read as a package manager reads it, its
tokens replaced by a log path and an install folder, and the sample run
with exactly its switches under Wine; the uninstall command line of
docs/device-management.md; each return code of the manifest that can be
provoked here; /PASSIVE and /NORESTART."""
import re
import time

import pytest
import yaml

from conftest import BUILD, ROOT, run_setup, sample_icf, variant
from test_run_modes import main_and_driver_only  # noqa: F401 (a fixture)
from wizard_driver import (ALERT_WIDTH, BLOCKER, BLOCKER_CODE, CLOSE, DRIVE_C, EXTRA_PACKAGES, PAGE, PRODUCTS,
                           RUN_ONCE, SETUP, Wizard, build_test_msis, installed_versions, msiexec, registry_value,
                           visible_windows)

MANIFEST = ROOT / "samples" / "deployment" / "Varda.Orbilink.installer.yaml"
GUIDE = ROOT / "docs" / "device-management.md"
MAIN = PRODUCTS["Orbilink"]
SAMPLE = set(PRODUCTS.values())
FOLDER = r"C:\Deployed\Orbilink"
LOG = r"C:\Deploy Logs\orbilink-install.log"


@pytest.fixture(scope="module")
def manifest():
    return yaml.safe_load(MANIFEST.read_text(encoding="utf-8"))


def switches(manifest, mode, log=LOG, folder=FOLDER):
    """The command line a package manager builds: the mode's switch, the log
    and the install location with its own paths in place of the tokens."""
    chosen = manifest["InstallerSwitches"]
    return " ".join((chosen[mode], chosen["Log"].replace("<LOGPATH>", log),
                     chosen["InstallLocation"].replace("<INSTALLPATH>", folder)))


def unix(windows_path):
    return DRIVE_C.joinpath(*windows_path[3:].split("\\"))


def response(manifest, code):
    for entry in manifest["ExpectedReturnCodes"]:
        if entry["InstallerReturnCode"] == code:
            return entry["ReturnResponse"]
    return None


def uninstall_command():
    """The uninstall command line the device-management page gives."""
    row = next(line for line in GUIDE.read_text(encoding="utf-8").splitlines() if line.startswith("| Uninstall |"))
    return re.search(r"`Setup\.exe ([^`]+)`", row).group(1)


def test_the_manifest_matches_the_sample(manifest):
    assert manifest["InstallerType"] == "exe"
    assert manifest["ProductCode"] == MAIN
    entry = manifest["AppsAndFeaturesEntries"][0]
    icf = sample_icf()
    assert entry["ProductCode"] == icf.get("PKG1", "PRODUCTGUID") == MAIN
    assert entry["UpgradeCode"] == icf.get("PKG1", "UPGRADECODE")
    assert entry["DisplayVersion"] == manifest["PackageVersion"] == icf.get("PKG1", "VERSION")
    assert {1602, 1618, 1638, 3010, 5, 1603} <= {e["InstallerReturnCode"] for e in manifest["ExpectedReturnCodes"]}


@pytest.mark.parametrize("mode", ["Silent", "SilentWithProgress"])
def test_a_package_manager_installs_and_removes_the_sample(clean, manifest, mode):
    log = unix(LOG)
    for old in log.parent.glob("orbilink-install*"):
        old.unlink()
    code, run = run_setup(SETUP, switches(manifest, mode), timeout=300)
    assert code == 0, run.stdout
    assert SAMPLE <= installed_versions().keys()
    assert (unix(FOLDER) / "Orbilink.exe").is_file(), "installed into the manager's folder"
    text = log.read_text(encoding="utf-8")
    assert f"Log: also written to {LOG}" in text
    assert text.rstrip().endswith("Setup ended with exit code 0 (done)"), text[-300:]
    for package in ("Orbilink", "Driver", "Dialer", "Connect"):
        beside = log.parent / f"orbilink-install_{package}.log"
        assert beside.is_file() and beside.stat().st_size > 0, sorted(p.name for p in log.parent.iterdir())
    if mode == "SilentWithProgress":
        assert "passive: only the progress page shows" in text

    # The product goes; the add-on (the dialer) stays, as the page says.
    code, run = run_setup(SETUP, uninstall_command(), timeout=300)
    assert code == 0, run.stdout
    assert installed_versions().keys() & SAMPLE == {PRODUCTS["Dialer"]}


def pages_until_the_end(wizard, name, seconds=180):
    """Watches the setup's windows until it ends by itself: the pages seen
    (photographed as `name` unless None) and its exit code."""
    seen = []
    deadline = time.monotonic() + seconds
    while wizard.process.poll() is None and time.monotonic() < deadline:
        for rect in visible_windows():
            if rect[2:] == PAGE and rect not in seen:
                seen.append(rect)
                if name:
                    wizard.shot(name, rect)
    return seen, wizard.exit_code(seconds=30)


def test_passive_shows_only_the_progress_page_and_waits_for_nothing(clean):
    # No licence to accept, no completion page to leave: each run ends by
    # itself, and the one page that shows is the progress page.
    for command_line, name, expected in (("/PASSIVE", "passive-1-installing", SAMPLE),
                                         # (a removal is over too soon to photograph)
                                         ("/PASSIVE /X", None, {PRODUCTS["Dialer"]})):
        wizard = Wizard(command_line)
        try:
            seen, code = pages_until_the_end(wizard, name)
        finally:
            wizard.close()
        assert code == 0, command_line
        assert len(seen) == 1, (command_line, seen)
        # An add-on stays when the product goes.
        assert installed_versions().keys() & SAMPLE == expected, command_line


def test_norestart_answers_the_restart_question_itself(clean, tmp_path):
    setup = variant(tmp_path, sample_icf().set("PKG2", "REQUIREREBOOT", "1"))
    wizard = Wizard("/NORESTART", program=setup)
    try:
        page = wizard.page()
        wizard.install(page)
        # The question would keep the setup waiting: it ends by itself.
        assert wizard.exit_code(seconds=180) == 3010
    finally:
        wizard.close()
    assert SAMPLE <= installed_versions().keys()
    assert registry_value(RUN_ONCE, "Orbilink.exe") is None, "nothing for the next log-on"


@pytest.fixture(scope="module")
def msis(tmp_path_factory):
    return build_test_msis(tmp_path_factory.mktemp("msi"))


def test_each_return_code_means_what_the_manifest_says(clean, manifest, msis, tmp_path, main_and_driver_only):
    provoked = {}
    # 1602: the user closes the wizard.
    wizard = Wizard()
    try:
        page = wizard.page()
        # 1618: a second copy while the first is running.
        provoked[1618], _ = run_setup(SETUP, switches(manifest, "Silent"), timeout=120)
        wizard.click(page, *CLOSE)
        provoked[1602] = wizard.exit_code()
    finally:
        wizard.close()
    # 3010: a package asks for a restart.
    (tmp_path / "restart").mkdir()
    setup = variant(tmp_path / "restart", sample_icf().set("PKG2", "REQUIREREBOOT", "1"))
    provoked[3010], _ = run_setup(setup, switches(manifest, "Silent"), timeout=300)
    msiexec("/x", MAIN)
    # 1638: a newer version is installed, and this setup has nothing to add.
    assert msiexec("/i", str(msis["OrbilinkNew"])) == 0
    assert EXTRA_PACKAGES["OrbilinkNew"][2] in installed_versions()
    provoked[1638], _ = run_setup(main_and_driver_only, switches(manifest, "Silent"), timeout=120)
    msiexec("/x", EXTRA_PACKAGES["OrbilinkNew"][2])
    # 1603: incompatible software blocks the install.
    assert msiexec("/i", str(BLOCKER)) == 0
    try:
        provoked[1603], _ = run_setup(SETUP, switches(manifest, "Silent"), timeout=120)
    finally:
        msiexec("/x", BLOCKER_CODE)
    # 5 (no administrator rights) cannot be provoked: Wine runs every
    # program as an administrator.
    assert provoked == {1618: 1618, 1602: 1602, 3010: 3010, 1638: 1638, 1603: 1603}, provoked
    assert {code: response(manifest, code) for code in provoked} == {
        1618: "installInProgress", 1602: "cancelledByUser", 3010: "rebootRequiredToFinish", 1638: "downgrade",
        1603: "contactSupport"}
    assert not any(rect[2] == ALERT_WIDTH for rect in visible_windows()), "no question was left open"


def test_a_package_that_begins_the_restart_ends_the_run_with_1641(clean, manifest, tmp_path):
    # The program package stands in for one that restarts Windows itself:
    # it ends with 1641, which the setup passes on.
    icf = sample_icf().set("PKG4", "CUSTOMOPTIONS", "exit 1641").set("PKG4", "WAITFORWINDOW", "")
    stand_in = BUILD / "tests" / "engine" / "test_child.exe"
    setup = variant(tmp_path, icf, {"Packages/Connect/Setup/ConnectSetup.exe": stand_in})
    code, run = run_setup(setup, switches(manifest, "Silent"), timeout=300)
    assert code == 1641, run.stdout
    assert response(manifest, code) == "rebootInitiated"
    assert unix(LOG).read_text(encoding="utf-8").rstrip().endswith(
        "Setup ended with exit code 1641 (done; a package has begun the restart of Windows)")
