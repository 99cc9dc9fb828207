"""Drives the sample setup's wizard as a user does: finds its windows on the
virtual display, clicks on its pages and photographs them; runs the setup
within a time limit; builds test packages and reads and clears what the
sample put on the machine. Used by the end-to-end tests and by the demo."""
import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

from conftest import BUILD, RAW_RUN, ROOT, wine_env, windows


class WizardError(AssertionError):
    """The wizard did not do what the driver waited for."""


SETUP = BUILD / "sample" / "Setup.exe"
BLOCKER = BUILD / "tests" / "engine" / "msi" / "SampleBlocker.msi"
SCREENS = ROOT / "build" / "screens" / "wizard"
PRODUCTS = {
    "Orbilink": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}",
    "Driver": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E12}",
    "Dialer": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E13}",
}
BLOCKER_CODE = "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E40}"
PRODUCT_KEY = r"HKLM\SOFTWARE\Varda Networks\Installer\{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}"
PAGE = (611, 550)
ALERT_WIDTH = 350
DRIVE_C = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c"
CACHE = DRIVE_C / "ProgramData" / "Installations" / PRODUCTS["Orbilink"]
PROGRAMS = DRIVE_C / "Program Files (x86)" / "Varda"
CONNECT_MARKER = DRIVE_C / "ProgramData" / "Varda" / "Connect" / "installed.txt"
RUN_ONCE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce"
TEMPLATE = ROOT / "samples" / "msi" / "Package.wxs.in"
GUID = "6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E"
# Packages made for the tests: (name, display name, version, product code,
# upgrade code, component code, folder).
EXTRA_PACKAGES = {
    "OrbilinkOld": ("Varda Orbilink", "2.0.5", f"{{{GUID}51}}", f"{{{GUID}01}}", f"{{{GUID}61}}", "OrbilinkOld"),
    "OrbilinkNew": ("Varda Orbilink", "3.0.0", f"{{{GUID}52}}", f"{{{GUID}01}}", f"{{{GUID}62}}", "OrbilinkNew"),
    "Extra": ("Varda Orbilink Extras", "1.0.0", f"{{{GUID}53}}", f"{{{GUID}05}}", f"{{{GUID}63}}", "Extra"),
    "DialerNew": ("Varda Orbilink Dialer", "1.0.3", f"{{{GUID}54}}", f"{{{GUID}03}}", f"{{{GUID}64}}", "Dialer"),
}
OUR_PROGRAMS = ("Orbilink.exe", "ConnectSetup.exe", "Setup.exe")


def msiexec(*args, seconds=60):
    """Runs the Windows Installer without a user interface and returns its
    exit code. 1618 (another installation in progress: the service may still
    be closing the previous test's session) is waited out for `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        code = subprocess.run(["wine", "msiexec", *args, "/qn"], env=wine_env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300).returncode
        if code != 1618 or time.monotonic() > deadline:
            return code
        time.sleep(1)


def packed(guid):
    """The Windows Installer's registry form of a product code."""
    g = guid.strip("{}").replace("-", "")
    return g[:8][::-1] + g[8:12][::-1] + g[12:16][::-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2))


def installed(name):
    code = PRODUCTS.get(name, name)
    key = rf"HKLM\Software\Classes\Installer\Products\{packed(code)}"
    return subprocess.run(["wine", "reg", "query", key], env=wine_env(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def product_key_exists():
    return subprocess.run(["wine", "reg", "query", PRODUCT_KEY], env=wine_env(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def remove_everything():
    for code in list(PRODUCTS.values()) + [BLOCKER_CODE]:
        msiexec("/x", code)
    subprocess.run(["wine", "reg", "delete", r"HKLM\SOFTWARE\Varda Networks", "/f"], env=wine_env(),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop("Orbilink.exe", "ConnectSetup.exe")


def quiet(*command):
    return subprocess.run(list(command), env=wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, errors="replace")


def installed_versions():
    """{product code: version} of every product the Windows Installer has
    registered for the machine."""
    listing = quiet("wine", "reg", "query",
                    r"HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products", "/s").stdout
    versions = {}
    codes = list(PRODUCTS.values()) + [package[2] for package in EXTRA_PACKAGES.values()]
    by_packed = {packed(code): code for code in codes}
    current = None
    for line in listing.splitlines():
        key = re.search(r"\\Products\\([0-9A-F]{32})\\InstallProperties$", line.strip())
        if key:
            current = by_packed.get(key.group(1), key.group(1))
        elif current and line.split()[:1] == ["DisplayVersion"]:
            versions[current] = line.split()[-1]
            current = None
    return versions


def registry_value(key, name):
    """The data of a registry value as `reg query` shows it, or None."""
    found = quiet("wine", "reg", "query", key, "/v", name)
    for line in found.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == name:
            return parts[2].strip()
    return None


def remove_all():
    """Everything the sample and the test packages put on the machine, the
    installation cache and the programs they started included."""
    stop(*OUR_PROGRAMS)
    for code in list(PRODUCTS.values()) + [package[2] for package in EXTRA_PACKAGES.values()]:
        if code in installed_versions():
            msiexec("/x", code)
    quiet("wine", "reg", "delete", r"HKLM\SOFTWARE\Varda Networks", "/f")
    quiet("wine", "reg", "delete", RUN_ONCE, "/v", "Orbilink.exe", "/f")
    for folder in (CACHE, PROGRAMS, CONNECT_MARKER.parent, DRIVE_C / "VARDA TARGET", DRIVE_C / "VARDA OPTION"):
        shutil.rmtree(folder, ignore_errors=True)


def package_source(name, display, version, product, upgrade, component, install, file_name=None):
    """The sample's package source filled in: one component with one file,
    `file_name` (else `name`.txt)."""
    file_name = file_name or f"{name}.txt"
    source = TEMPLATE.read_text()
    for variable, value in (("DISPLAY_NAME", display), ("VERSION", version), ("PRODUCT_CODE", product),
                            ("UPGRADE_CODE", upgrade), ("COMPONENT_CODE", component), ("FOLDER", install),
                            ("FILE_NAME", file_name), ("FILE_SOURCE", file_name)):
        source = source.replace(f"@{variable}@", value)
    return source


def build_msi(folder, name, source):
    """`name`.msi made with wixl from this package source; the files it names
    are looked for in `folder`."""
    if not shutil.which("wixl"):
        fail("wixl is missing (Debian package wixl): bash tools/bootstrap.sh")
    (folder / f"{name}.wxs").write_text(source)
    subprocess.run(["wixl", "-o", f"{name}.msi", f"{name}.wxs"], cwd=folder, check=True, capture_output=True)
    return folder / f"{name}.msi"


def build_newer_main_msi(folder):
    """Varda Orbilink 3.0.0 under the sample's own product and component
    codes, carrying the sample's program: a newer version of the installed
    product that this setup's autostart entry still names."""
    shutil.copyfile(BUILD / "samples" / "Orbilink.exe", folder / "Orbilink.exe")
    source = package_source("Orbilink", "Varda Orbilink", "3.0.0", PRODUCTS["Orbilink"], f"{{{GUID}01}}",
                            f"{{{GUID}21}}", "Orbilink", "Orbilink.exe")
    return build_msi(folder, "OrbilinkNewer", source)


def build_test_msis(folder):
    """Windows Installer packages beside the sample's: an older and a newer
    Varda Orbilink, a newer dialer and an add-on of a new product."""
    built = {}
    for name, package in EXTRA_PACKAGES.items():
        (folder / f"{name}.txt").write_text(f"{name} {package[1]} (test package)\n")
        built[name] = build_msi(folder, name, package_source(name, *package))
    return built


def running(*names):
    """Process ids of the programs of those file names running in this Wine
    prefix, never those of another prefix on the machine."""
    prefix = b"WINEPREFIX=" + wine_env()["WINEPREFIX"].encode()
    found = []
    for proc in pathlib.Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            command = (proc / "cmdline").read_bytes()
            environment = (proc / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if any(name.encode() in command for name in names) and prefix in environment:
            found.append(int(proc.name))
    return found


def stop(*names):
    for pid in running(*names):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def xdotool(*args):
    return subprocess.run(["xdotool", *[str(a) for a in args]], capture_output=True, text=True,
                          env=dict(os.environ)).stdout


def visible_windows(name="Varda Orbilink"):
    """(x, y, width, height) of every visible window of the setup (or of
    the windows with that name)."""
    return rectangles(xdotool("search", "--onlyvisible", "--name", name).split())


def product_windows():
    """(x, y, width, height) of the sample product's visible windows: Wine
    names a window's X class after its program."""
    return rectangles(xdotool("search", "--onlyvisible", "--classname", "^orbilink\\.exe$").split())


def rectangles(windows):
    found = []
    for window in windows:
        geometry = {}
        for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            geometry[key] = int(value) if value.lstrip("-").isdigit() else value
        if "WIDTH" in geometry:
            found.append((geometry["X"], geometry["Y"], geometry["WIDTH"], geometry["HEIGHT"]))
    return found


def alert_windows():
    """The setup's alerts: 350 pixels wide, centred over the wizard (the
    product's own window sits at the screen's corner)."""
    return [rect for rect in visible_windows() if rect[2] == ALERT_WIDTH and rect[0] > 0]


def wait_until(condition, seconds):
    """True as soon as `condition()` is, False after `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.25)
    return bool(condition())


def fail(message):
    raise WizardError(message)


class Wizard:
    """The setup program (the sample's, or another one) running with its
    wizard on the display, started with exactly the command line given
    (options keep their double quotes)."""

    def __init__(self, command_line="", extra_env=None, program=SETUP, without=(), runner=RAW_RUN,
                 title="Varda Orbilink"):
        self.program = program
        self.title = title
        if not program.exists():
            fail(f"{program} is missing: build first (bash tools/build.sh)")
        env = dict(wine_env(), **(extra_env or {}))
        for name in without:
            env.pop(name, None)
        env["RAW_COMMAND_LINE"] = f'"{windows(program)}" {command_line}'
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["wine", str(runner)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def wait_for(self, width, height=None, seconds=60):
        """The rectangle of the visible window of that size, once it shows."""
        for _ in range(seconds * 4):
            for rect in visible_windows(self.title):
                if rect[2] == width and (height is None or rect[3] == height):
                    return rect
            if self.process.poll() is not None:
                fail(f"the run ended before a {width}-wide window showed: {self.ending()}")
            time.sleep(0.25)
        fail(f"no {width}-wide window appeared")

    def page(self, seconds=60):
        return self.wait_for(*PAGE, seconds=seconds)

    def gone(self, width, seconds=20):
        for _ in range(seconds * 4):
            if not any(rect[2] == width for rect in visible_windows(self.title)):
                return True
            time.sleep(0.25)
        return False

    @staticmethod
    def hover(rect, x, y):
        xdotool("mousemove", rect[0] + x, rect[1] + y)
        time.sleep(0.2)

    @staticmethod
    def click(rect, x, y):
        Wizard.hover(rect, x, y)
        xdotool("click", "1")
        time.sleep(0.5)

    @staticmethod
    def shot(name, rect):
        SCREENS.mkdir(parents=True, exist_ok=True)
        time.sleep(0.8)
        raw = SCREENS / f"{name}-screen.png"
        subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", str(raw)],
                       check=True, capture_output=True)
        x, y, width, height = rect
        Image.open(raw).crop((x, y, x + width, y + height)).save(SCREENS / f"{name}.png")
        raw.unlink()
        return Image.open(SCREENS / f"{name}.png").convert("RGB")

    def output_lines(self, seconds=240):
        """What the runner printed, once the setup has ended."""
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail(f"the setup did not end within {seconds} s")
        self.output.seek(0)
        return self.output.read().decode("utf-8", "replace").splitlines()

    def ending(self):
        """How an ended run ended, in the runner's own words: the setup's exit
        code, or why the runner could not start it (the runner's own code)."""
        self.output.seek(0)
        lines = [line for line in self.output.read().decode("utf-8", "replace").splitlines()
                 if line.strip() and not line.startswith("fixme:")]
        return f"runner code {self.process.returncode}; " + " | ".join(lines[-6:])

    def exit_code(self, seconds=240):
        lines = self.output_lines(seconds)
        codes = [int(line.split()[1]) for line in lines if line.startswith("exit ")]
        assert codes, lines
        return codes[-1]

    def answer(self, alert, button):
        """Clicks a button of the alert at `alert` (ALERT_YES, ALERT_NO...)."""
        self.click((alert[0], alert[1] + alert[3], 0, 0), *button)

    def install(self, page):
        """Accepts the licence on the licence page and presses Next."""
        self.click(page, *ACCEPT)
        self.click(page, *NEXT)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        # The setup itself outlives the wrapper that started it; left running,
        # it would hold the single-instance lock against the next setup.
        stop(self.program.name)


def finish(command_line="", program=SETUP, seconds=240, extra_env=None, without=()):
    """Runs the setup to its end without touching it: its exit code and the
    seconds it took. A setup still running after `seconds` is stopped and
    the test fails."""
    began = time.monotonic()
    wizard = Wizard(command_line, extra_env, program, without)
    try:
        code = wizard.exit_code(seconds)
    finally:
        wizard.close()
    return code, time.monotonic() - began


# Places on the 611 by 550 pages (client coordinates).
ACCEPT = (75, 236)
NEXT = (611 - 100, 550 - 28)
CANCEL = (611 - 45, 550 - 28)
CLOSE = (611 - 26, 16)
MINIMISE = (611 - 65, 16)
REPAIR = (535, 215)
UNINSTALL = (535, 287)
TITLE_BAND = (20, 40, 400, 62)
# The first button of a two-button alert (Yes, or OK beside Cancel).
ALERT_YES = (250, -27)
ALERT_ONLY = (305, -27)
# No is the last button, where an alert's only button sits.
ALERT_NO = ALERT_ONLY


def title_band(image):
    return image.crop(TITLE_BAND).tobytes()


def has_colour(image, centre, test, size=12):
    """True when some pixel around `centre` passes `test`."""
    x, y = centre
    return any(test(*image.getpixel((x + dx, y + dy))) for dx in range(-size, size) for dy in range(-size, size))


def ok_icon(image):
    """The completion page's close button carries the green OK mark."""
    return has_colour(image, CANCEL, lambda r, g, b: g > r + 60 and g > b + 30)


def next_enabled(image):
    return has_colour(image, NEXT, lambda r, g, b: b > r + 80)


def install_completed(image):
    """The completion page of an install: its first step carries a green tick."""
    return has_colour(image, (598, 205), lambda r, g, b: g > r + 60 and g > b + 30)


def cancel_enabled(image):
    """The enabled Cancel button carries a red cross; disabled, it is grey."""
    return has_colour(image, CANCEL, lambda r, g, b: r > g + 80 and r > b + 80)


def wait_for_page(wizard, rect, name, ready, seconds=240):
    """Photographs the page at `rect` until `ready` says the awaited page is
    there."""
    for _ in range(seconds * 2):
        image = wizard.shot(name, rect)
        if ready(image):
            return image
        if wizard.process.poll() is not None:
            fail(f"the setup ended with {wizard.process.returncode} instead of showing {name}")
        time.sleep(0.5)
    fail(f"{name} did not appear")


def product_running():
    return subprocess.run(["pgrep", "-f", "Orbilink.exe"], stdout=subprocess.DEVNULL).returncode == 0


def ask_to_cancel(wizard, page):
    """Presses Cancel on the progress page of a running install until the
    cancel question shows; its rectangle."""
    # Cancel is offered once the first package has begun.
    for _ in range(40):
        wizard.click(page, *CANCEL)
        alerts = alert_windows()
        if alerts:
            return alerts[0]
        if wizard.process.poll() is not None:
            fail(f"the run ended before the cancel question showed: {wizard.ending()}")
    fail("the cancel question did not appear")


def cancel_to_interruption(wizard, page, name):
    """Presses Cancel on the progress page of a running install, answers the
    question with Yes and waits for the interruption page; the pages are
    photographed as `name`-1-progress, -2-question and -3-interrupted."""
    progress = wizard.shot(f"{name}-1-progress", page)
    alert = ask_to_cancel(wizard, page)
    wizard.shot(f"{name}-2-question", alert)
    wizard.answer(alert, ALERT_YES)
    # A program package that was running reports its cancel with a message.
    time.sleep(2)
    for rect in alert_windows():
        wizard.click((rect[0], rect[1] + rect[3], 0, 0), *ALERT_ONLY)
    return wait_for_page(wizard, page, f"{name}-3-interrupted",
                         lambda image: title_band(image) != title_band(progress) and next_enabled(image))
