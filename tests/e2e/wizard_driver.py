"""Drives the sample setup's wizard as a user does: finds its windows on the
virtual display, clicks on its pages and photographs them. Used by the
end-to-end tests and by the demo."""
import os
import pathlib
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


def msiexec(*args):
    subprocess.run(["wine", "msiexec", *args, "/qn"], env=wine_env(), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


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
    found = []
    for window in xdotool("search", "--onlyvisible", "--name", name).split():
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


def fail(message):
    raise WizardError(message)


class Wizard:
    """The setup program (the sample's, or another one) running with its
    wizard on the display, started with exactly the command line given
    (options keep their double quotes)."""

    def __init__(self, command_line="", extra_env=None, program=SETUP):
        self.program = program
        if not program.exists():
            fail(f"{program} is missing: build first (bash tools/build.sh)")
        env = dict(wine_env(), **(extra_env or {}))
        env["RAW_COMMAND_LINE"] = f'"{windows(program)}" {command_line}'
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["wine", str(RAW_RUN)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def wait_for(self, width, height=None, seconds=60):
        """The rectangle of the visible window of that size, once it shows."""
        for _ in range(seconds * 4):
            for rect in visible_windows():
                if rect[2] == width and (height is None or rect[3] == height):
                    return rect
            if self.process.poll() is not None:
                fail(f"the setup ended with {self.process.returncode} before a {width}-wide window showed")
            time.sleep(0.25)
        fail(f"no {width}-wide window appeared")

    def page(self, seconds=60):
        return self.wait_for(*PAGE, seconds=seconds)

    def gone(self, width, seconds=20):
        for _ in range(seconds * 4):
            if not any(rect[2] == width for rect in visible_windows()):
                return True
            time.sleep(0.25)
        return False

    @staticmethod
    def click(rect, x, y):
        xdotool("mousemove", rect[0] + x, rect[1] + y)
        time.sleep(0.2)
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

    def exit_code(self, seconds=240):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the setup did not end")
        self.output.seek(0)
        lines = self.output.read().decode("utf-8", "replace").splitlines()
        codes = [int(line.split()[1]) for line in lines if line.startswith("exit ")]
        assert codes, lines
        return codes[-1]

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


# Places on the 611 by 550 pages (client coordinates).
ACCEPT = (75, 236)
NEXT = (611 - 100, 550 - 28)
CANCEL = (611 - 45, 550 - 28)
CLOSE = (611 - 26, 16)
REPAIR = (535, 215)
UNINSTALL = (535, 287)
TITLE_BAND = (20, 40, 400, 62)
# The first button of a two-button alert (Yes, or OK beside Cancel).
ALERT_YES = (250, -27)
ALERT_ONLY = (305, -27)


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
