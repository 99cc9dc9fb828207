"""How runs of the sample setup end, and what they leave behind: silent
forced repairs, runs without a display, a main package of real size, an
install started again after a cancel, and a wizard closed on its first page.
Every run has a time limit: a setup still running then is stopped (in this
Wine prefix) and the case fails. The installation cache is watched from the
host side, through the prefix's drive C, while a run goes on."""
import filecmp
import gzip
import random
import re
import shutil
import time
import uuid

import pytest

from conftest import BUILD, PAYLOAD, ROOT, sample_icf, tree, variant, windows
from wizard_driver import (CACHE, CANCEL, CLOSE, CONNECT_MARKER, DRIVE_C, EXTRA_PACKAGES, GUID, NEXT,
                           OUR_PROGRAMS, PRODUCTS, PROGRAMS, SETUP, Wizard, build_msi, build_test_msis,
                           cancel_to_interruption, fail, finish, installed_versions, msiexec, ok_icon,
                           package_source, stop, title_band, wait_for_page)

MAIN = PRODUCTS["Orbilink"]
DRIVER = PRODUCTS["Driver"]
DIALER = PRODUCTS["Dialer"]
SAMPLE_VERSIONS = {MAIN: "2.1.14", DRIVER: "1.4.0", DIALER: "1.0.2"}
# The sample's Windows Installer packages: package folder and file name.
MSI_PACKAGES = {"Orbilink": "Orbilink.msi", "Driver": "Driver.msi", "Dialer": "Dialer.msi"}
LARGE = 50 * 2**20



def assert_sample_installed():
    versions = installed_versions()
    assert {code: versions.get(code) for code in SAMPLE_VERSIONS} == SAMPLE_VERSIONS


def install_silently(program=SETUP):
    code, seconds = finish('/SILENT="1"', program, seconds=120)
    assert code == 0, f"the silent install before the case ended with {code} after {seconds:.1f} s"
    assert_sample_installed()


# --- Silent forced repair ------------------------------------------------------------------

@pytest.mark.parametrize("options, program_package_runs", [
    ('/SILENT="1" /FORCEREPAIR', True),
    ('/SILENT="1" /FORCEREPAIR /EXCLUDE="ConnectSetup.exe"', False),
], ids=["every-package", "program-package-excluded"])
def test_a_silent_forced_repair_ends_by_itself(clean, options, program_package_runs):
    install_silently()
    CONNECT_MARKER.unlink()
    code, seconds = finish(options, seconds=20)
    assert code == 0, f"ended with {code} after {seconds:.1f} s"
    assert_sample_installed()
    assert CONNECT_MARKER.exists() == program_package_runs


# --- Without a display ---------------------------------------------------------------------

def test_without_a_display_unpacking_writes_every_file(tmp_path):
    code, seconds = finish(f'/UNPACK="{windows(tmp_path)}\\MEDIA" /SILENT="1"', seconds=60, without=("DISPLAY",))
    assert code == 0, f"ended with {code} after {seconds:.1f} s"
    written, payload = tree(tmp_path / "MEDIA"), tree(PAYLOAD)
    assert sorted(written) == sorted(payload)
    assert [path for path in payload if written[path] != payload[path]] == [], "files differ from the payload's"


def test_without_a_display_a_silent_install_ends_with_a_defined_code(clean):
    # Wine cannot create a window without a display: the setup either
    # installs without one or gives up as an initialisation failure.
    code, seconds = finish('/SILENT="1"', seconds=60, without=("DISPLAY",))
    assert code in (0, 1610), f"ended with {code} after {seconds:.1f} s"
    if code == 0:
        assert_sample_installed()
    else:
        assert not SAMPLE_VERSIONS.keys() & installed_versions().keys(), "a failed start installs nothing"


# --- A main package of real size -----------------------------------------------------------

def generated_text(words, seed, size):
    """Log-like lines of words in a random order, `size` bytes or a little more."""
    chooser = random.Random(seed)
    lines, written = [], 0
    while written < size:
        line = (f"2024-{chooser.randint(1, 12):02}-{chooser.randint(1, 28):02} "
                f"{chooser.randint(0, 23):02}:{chooser.randint(0, 59):02}:{chooser.randint(0, 59):02}."
                f"{chooser.randint(0, 999):03} {chooser.choice(('INFO', 'WARN', 'DEBUG', 'ERROR'))} "
                f"[{chooser.choice(words)}] " + " ".join(chooser.choice(words) for _ in range(chooser.randint(3, 16))))
        lines.append(line)
        written += len(line) + 1
    return "\n".join(lines) + "\n"


def add_data_files(source, names):
    """The package source with one more folder, Data, holding these files
    (one component each)."""
    components, references = [], []
    for number, name in enumerate(names):
        guid = str(uuid.uuid5(uuid.NAMESPACE_URL, f"varda-orbilink-data/{name}")).upper()
        components.append(f'              <Component Id="Data{number}" Guid="{{{guid}}}">'
                          f'<File Id="Data{number}" Name="{name}" Source="data/{name}" KeyPath="yes" /></Component>')
        references.append(f'      <ComponentRef Id="Data{number}" />')
    folder = '            <Directory Id="DataFolder" Name="Data">\n' + "\n".join(components) + "\n            </Directory>\n"
    source = source.replace("            </Component>\n", "            </Component>\n" + folder, 1)
    return source.replace('      <ComponentRef Id="MainComponent" />\n',
                          '      <ComponentRef Id="MainComponent" />\n' + "\n".join(references) + "\n", 1)


@pytest.fixture(scope="module")
def large_setup(tmp_path_factory):
    """The sample whose main package, Orbilink.msi, is at least 50 MB: beside
    its program it carries Wine's system libraries, some of them compressed
    (as archives are, which the package's own compression cannot shrink),
    and generated text. Returns the setup file, the main package and the
    files it installs into Orbilink\\Data."""
    folder = tmp_path_factory.mktemp("large")
    data = folder / "data"
    data.mkdir()
    plain = compressed = 0
    for library in sorted((DRIVE_C / "windows" / "system32").glob("*.dll")):
        size = library.stat().st_size
        if not 200_000 <= size <= 5_000_000:
            continue
        if plain < 24 * 2**20:
            shutil.copyfile(library, data / library.name)
            plain += size
        elif compressed < 40 * 2**20:
            packed_library = data / f"{library.name}.gz"
            packed_library.write_bytes(gzip.compress(library.read_bytes(), compresslevel=1, mtime=0))
            compressed += packed_library.stat().st_size
    words = re.findall(r"[A-Za-z][a-z]{2,}", (ROOT / "README.md").read_text())
    for number in range(5):
        (data / f"session-{number}.log").write_text(generated_text(words, number, 2 * 2**20))
    names = sorted(path.name for path in data.iterdir())
    shutil.copyfile(BUILD / "samples" / "Orbilink.exe", folder / "Orbilink.exe")
    source = package_source("Orbilink", "Varda Orbilink", SAMPLE_VERSIONS[MAIN], MAIN, f"{{{GUID}01}}",
                            f"{{{GUID}21}}", "Orbilink", "Orbilink.exe")
    package = build_msi(folder, "Orbilink", add_data_files(source, names))
    assert package.stat().st_size >= LARGE
    (folder / "setup").mkdir()
    setup = variant(folder / "setup", sample_icf(), {"Packages/Orbilink/Setup/Orbilink.msi": package},
                    "--level", "1")
    return setup, package, {name: data / name for name in names}


class CacheWatch:
    """The cached Windows Installer packages as the host sees them while a
    setup runs: each state (size, modification time, inode; None while the
    file is missing) with the second it was first seen, and the second each
    package's install began (its log in the cache was written)."""

    def __init__(self):
        self.files = {folder: CACHE / "Packages" / folder / "Setup" / name for folder, name in MSI_PACKAGES.items()}
        self.logs = {folder: CACHE / f"{folder}.log" for folder in MSI_PACKAGES}
        self.logs_before = {folder: self.state(log) for folder, log in self.logs.items()}
        self.seen = {folder: [] for folder in MSI_PACKAGES}
        self.began = dict.fromkeys(MSI_PACKAGES)
        self.start = time.monotonic()

    @staticmethod
    def state(path):
        try:
            status = path.stat()
        except OSError:
            return None
        return status.st_size, status.st_mtime_ns, status.st_ino

    def poll(self):
        now = time.monotonic() - self.start
        for folder, path in self.files.items():
            # The log first: the package's state seen now is seen after its
            # install began when the log has changed.
            if self.began[folder] is None and self.state(self.logs[folder]) != self.logs_before[folder]:
                self.began[folder] = now
            state = self.state(path)
            if not self.seen[folder] or self.seen[folder][-1][1] != state:
                self.seen[folder].append((now, state))

    def history(self, folder):
        began = self.began[folder]
        lines = [f"install began at {began:.1f} s" if began is not None else "install never began"]
        for second, state in self.seen[folder]:
            lines.append(f"{second:6.1f} s: " + ("missing" if state is None else
                                                  f"{state[0]} bytes, modified {state[1] / 1e9:.3f}, inode {state[2]}"))
        return "\n".join(lines)

    def check(self, folder, source, must_install, rewrites_allowed):
        """The package's cached file was whole when its install began and did
        not change from then on; it was written at most `rewrites_allowed`
        times after it was first seen whole."""
        history = self.history(folder)
        size = source.stat().st_size
        began = self.began[folder]
        assert began is not None or not must_install, f"{folder}: its install never began\n{history}"
        if began is not None:
            at_start = [state for second, state in self.seen[folder] if second <= began][-1]
            assert at_start is not None and at_start[0] == size, \
                f"{folder}: its install began before the package was cached whole\n{history}"
            later = {state for second, state in self.seen[folder] if second >= began}
            assert later <= {at_start}, f"{folder}: the cached package changed after its install began\n{history}"
        states = [state for _, state in self.seen[folder]]
        rewrites = sum(1 for before, after in zip(states, states[1:]) if before is not None and before[0] == size)
        assert rewrites <= rewrites_allowed, f"{folder}: the package was cached {rewrites} times more\n{history}"
        assert filecmp.cmp(self.files[folder], source, shallow=False), f"{folder}: the cached package differs"


def watched_run(command_line, program, seconds=120):
    """Runs the setup while watching its cache; the exit code and the watch."""
    watch = CacheWatch()
    wizard = Wizard(command_line, program=program)
    try:
        while wizard.process.poll() is None and time.monotonic() - watch.start < seconds:
            watch.poll()
            time.sleep(0.1)
        watch.poll()
        if wizard.process.poll() is None:
            fail(f"the setup did not end within {seconds} s")
        return wizard.exit_code(seconds=5), watch
    finally:
        wizard.close()


def sources(main_package):
    return {"Orbilink": main_package, "Driver": PAYLOAD / "Packages" / "Driver" / "Setup" / "Driver.msi",
            "Dialer": PAYLOAD / "Packages" / "Dialer" / "Setup" / "Dialer.msi"}


def assert_large_package_installed(files):
    assert_sample_installed()
    different = [name for name, source in files.items()
                 if not (PROGRAMS / "Orbilink" / "Data" / name).is_file()
                 or not filecmp.cmp(PROGRAMS / "Orbilink" / "Data" / name, source, shallow=False)]
    assert different == [], "files of the large package missing or different in its install folder"


def test_a_large_main_package_over_an_older_version_is_cached_once(clean, large_setup, tmp_path):
    setup, main_package, files = large_setup
    older = build_test_msis(tmp_path)["OrbilinkOld"]
    msiexec("/i", windows(older))
    assert installed_versions().get(EXTRA_PACKAGES["OrbilinkOld"][2]) == "2.0.5"
    code, watch = watched_run('/SILENT="1"', setup)
    assert code == 0
    assert_large_package_installed(files)
    for folder, source in sources(main_package).items():
        watch.check(folder, source, must_install=True, rewrites_allowed=0)


def test_a_forced_repair_of_a_large_main_package_caches_it_once(clean, large_setup):
    setup, main_package, files = large_setup
    install_silently(setup)
    CONNECT_MARKER.unlink()
    code, watch = watched_run('/SILENT="1" /FORCEREPAIR', setup)
    assert code == 0
    assert_large_package_installed(files)
    assert CONNECT_MARKER.exists(), "the program package ran again"
    for folder, source in sources(main_package).items():
        # Installed in this version, the Windows Installer packages need not
        # run again; cached already, each may be cached once more.
        watch.check(folder, source, must_install=False, rewrites_allowed=1)


# --- The wizard ----------------------------------------------------------------------------

def test_an_install_started_again_after_a_cancel_ends_done(clean):
    # The sample's custom actions wait between the packages, so that the
    # install is still running when Cancel is pressed.
    wizard = Wizard(extra_env={"VARDA_ACTION_DELAY_MS": "2500"})
    try:
        page = wizard.page()
        wizard.install(page)
        interrupted = cancel_to_interruption(wizard, page, "again")
        wizard.click(page, *NEXT)
        wait_for_page(wizard, page, "again-4-licence",
                      lambda image: title_band(image) != title_band(interrupted), seconds=20)
        wizard.install(page)
        # The install ends by itself; a completion page, when one comes, is closed.
        deadline = time.monotonic() + 180
        while wizard.process.poll() is None and time.monotonic() < deadline:
            if ok_icon(wizard.shot("again-5-end", page)):
                wizard.click(page, *CANCEL)
            time.sleep(0.5)
        code = wizard.exit_code(seconds=5)
    finally:
        wizard.close()
        stop(*OUR_PROGRAMS)
    assert_sample_installed()
    assert CONNECT_MARKER.exists(), "the program package ran"
    assert code == 0, "the install started again ran to its end"


def cache_files():
    """{path in the installation cache: (size, modification time)} of every file there."""
    return {path.relative_to(CACHE).as_posix(): (path.stat().st_size, path.stat().st_mtime_ns)
            for path in sorted(CACHE.rglob("*")) if path.is_file()}


def test_closing_the_maintenance_page_leaves_the_cache_untouched(clean):
    install_silently()
    before = cache_files()
    assert "Packages/Orbilink/Setup/Orbilink.msi" in before
    wizard = Wizard()
    try:
        page = wizard.page()
        wizard.shot("untouched-1-maintenance", page)
        time.sleep(2)  # as long as a user takes to read the page
        wizard.click(page, *CLOSE)
        code = wizard.exit_code(seconds=30)
    finally:
        wizard.close()
    assert code == 1602
    after = cache_files()
    changed = [f"{path}: {before.get(path)} -> {after.get(path)}" for path in sorted(before.keys() | after.keys())
               if before.get(path) != after.get(path)]
    assert not changed, "changed in the cache (size, modification time):\n" + "\n".join(changed)


# --- Programs from the payload ---------------------------------------------------------------

def test_a_program_planted_beside_the_setup_is_not_the_one_run(clean, tmp_path):
    # A download folder holds the setup and, put there by someone else, a
    # program of the same name as the payload's program package.
    media = tmp_path / "downloads"
    media.mkdir()
    shutil.copy(SETUP, media / "Setup.exe")
    planted = media / "Packages" / "Connect" / "Setup" / "ConnectSetup.exe"
    planted.parent.mkdir(parents=True)
    shutil.copy(BUILD / "tests" / "raw_run.exe", planted)
    code, seconds = finish('/SILENT="1"', media / "Setup.exe", seconds=120)
    assert code == 0, f"ended with {code} after {seconds:.1f} s"
    assert_sample_installed()
    assert CONNECT_MARKER.exists(), "the payload's program package ran"
