"""The sample setup driven as its users drive it: clicks on the wizard's pages
under Wine on the virtual display, against the real Windows Installer. Each
page is photographed into build/screens/wizard/ on the way."""
import os
import subprocess
import tempfile
import time

import pytest
from PIL import Image

from conftest import BUILD, RAW_RUN, ROOT, wine_env, windows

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
    for program in ("Orbilink.exe", "ConnectSetup.exe"):
        subprocess.run(["pkill", "-f", program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def xdotool(*args):
    return subprocess.run(["xdotool", *[str(a) for a in args]], capture_output=True, text=True,
                          env=dict(os.environ)).stdout


def visible_windows():
    """(x, y, width, height) of every visible window of the setup."""
    found = []
    for window in xdotool("search", "--onlyvisible", "--name", "Varda Orbilink").split():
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


class Wizard:
    """The setup program running with its wizard on the display, started with
    exactly the command line given (options keep their double quotes)."""

    def __init__(self, command_line="", extra_env=None):
        if not SETUP.exists():
            pytest.fail(f"{SETUP} is missing: build first (bash tools/build.sh)")
        env = dict(wine_env(), **(extra_env or {}))
        env["RAW_COMMAND_LINE"] = f'"{windows(SETUP)}" {command_line}'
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
                pytest.fail(f"the setup ended with {self.process.returncode} before a {width}-wide window showed")
            time.sleep(0.25)
        pytest.fail(f"no {width}-wide window appeared")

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
            pytest.fail("the setup did not end")
        self.output.seek(0)
        lines = self.output.read().decode("utf-8", "replace").splitlines()
        codes = [int(line.split()[1]) for line in lines if line.startswith("exit ")]
        assert codes, lines
        return codes[-1]

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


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


@pytest.fixture
def clean():
    remove_everything()
    yield
    remove_everything()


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
            pytest.fail(f"the setup ended with {wizard.process.returncode} instead of showing {name}")
        time.sleep(0.5)
    pytest.fail(f"{name} did not appear")


def product_running():
    return subprocess.run(["pgrep", "-f", "Orbilink.exe"], stdout=subprocess.DEVNULL).returncode == 0


def test_an_interactive_install_then_repair_and_uninstall(clean):
    wizard = Wizard()
    try:
        page = wizard.page()
        licence = wizard.shot("install-1-licence", page)
        wizard.click(page, *NEXT)
        assert wizard.shot("install-1-licence", page).tobytes() == licence.tobytes(), \
            "Next does nothing while the licence is declined"
        wizard.click(page, *ACCEPT)
        wizard.shot("install-2-accepted", page)
        wizard.click(page, *NEXT)
        wizard.shot("install-3-progress", page)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    for name in PRODUCTS:
        assert installed(name), name
    assert product_key_exists()
    for _ in range(60):
        if product_running():
            break
        time.sleep(0.25)
    else:
        pytest.fail("the end of the install did not start the product")
    subprocess.run(["pkill", "-f", "Orbilink.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # Repair from the maintenance page; the completion page follows.
    wizard = Wizard()
    try:
        page = wizard.page()
        wizard.shot("maintenance-1-choice", page)
        wizard.click(page, *REPAIR)
        wait_for_page(wizard, page, "maintenance-2-repaired", ok_icon)
        wizard.click(page, *CANCEL)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    for name in PRODUCTS:
        assert installed(name), name

    # Uninstall: the products and the setup's registry values go.
    wizard = Wizard()
    try:
        page = wizard.page()
        wizard.shot("maintenance-3-choice", page)
        wizard.click(page, *UNINSTALL)
        wait_for_page(wizard, page, "maintenance-4-uninstalled", ok_icon)
        wizard.click(page, *CANCEL)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    # The dialer is an add-on of its own: removing the product leaves it.
    for name in ("Orbilink", "Driver"):
        assert not installed(name), name
    assert installed("Dialer")
    assert not product_key_exists()


def test_cancelling_during_the_install_ends_on_the_interruption_page(clean):
    # The sample's custom actions wait between the packages, so that the
    # install is still running when Cancel is pressed.
    wizard = Wizard(extra_env={"VARDA_ACTION_DELAY_MS": "2500"})
    try:
        page = wizard.page()
        wizard.click(page, *ACCEPT)
        wizard.click(page, *NEXT)
        progress = wizard.shot("cancel-1-progress", page)
        # Cancel is offered once the first package has begun.
        for _ in range(40):
            wizard.click(page, *CANCEL)
            alerts = alert_windows()
            if alerts:
                break
        else:
            pytest.fail("the cancel question did not appear")
        alert = alerts[0]
        wizard.shot("cancel-2-question", alert)
        wizard.click((alert[0], alert[1] + alert[3], 0, 0), *ALERT_YES)
        # A program package that was running reports its cancel with a message.
        time.sleep(2)
        for rect in alert_windows():
            wizard.click((rect[0], rect[1] + rect[3], 0, 0), *ALERT_ONLY)
        wait_for_page(wizard, page, "cancel-3-interrupted",
                      lambda image: title_band(image) != title_band(progress) and next_enabled(image))

        # Start again: the licence page is back.
        wizard.click(page, *NEXT)
        again = wizard.shot("cancel-4-started-again", page)
        assert wizard.process.poll() is None
        wizard.click(page, *CLOSE)
        assert wizard.exit_code() == 1602
        assert again.getpixel(ACCEPT) != (0, 0, 0)
    finally:
        wizard.close()


def test_an_incompatible_product_blocks_the_install(clean):
    msiexec("/i", str(BLOCKER))
    assert installed(BLOCKER_CODE), "the blocking product could not be installed for the test"
    wizard = Wizard()
    try:
        page = wizard.page()
        wizard.click(page, *ACCEPT)
        wizard.click(page, *NEXT)
        alert = wizard.wait_for(ALERT_WIDTH, seconds=20)
        wizard.shot("blocked-1-alert", alert)
        wizard.click((alert[0], alert[1] + alert[3], 0, 0), *ALERT_ONLY)
        assert wizard.gone(ALERT_WIDTH)
        assert any(rect[2:] == PAGE for rect in visible_windows()), "the licence page stays"
        wizard.click(page, *CLOSE)
        assert wizard.exit_code() == 1602
    finally:
        wizard.close()
    assert not installed("Orbilink")


def test_in_arabic_the_pages_are_mirrored(clean):
    wizard = Wizard('/LANG="1025"')
    try:
        page = wizard.page()
        image = wizard.shot("arabic-1-licence", page)
        # The application icon sits at the right end of the caption band and
        # the close button at the left.
        icon_left = len(image.crop((5, 5, 29, 29)).getcolors(4096))
        icon_right = len(image.crop((611 - 29, 5, 611 - 5, 29)).getcolors(4096))
        assert icon_right > icon_left, "the icon is on the right"
        wizard.click(page, 611 - CLOSE[0], CLOSE[1])
        assert wizard.exit_code() == 1602
    finally:
        wizard.close()


def test_silent_install_repair_and_uninstall(clean):
    wizard = Wizard('/SILENT="1"')
    try:
        seen = []
        while wizard.process.poll() is None:
            seen += visible_windows()
            time.sleep(0.5)
        assert wizard.exit_code() == 0
        assert not [rect for rect in seen if rect[2] in (PAGE[0], ALERT_WIDTH)], "no page or alert was shown"
    finally:
        wizard.close()
    for name in PRODUCTS:
        assert installed(name), name
    assert not product_running(), "a silent install starts nothing"

    wizard = Wizard('/SILENT="1"')  # the same version is installed: repair
    try:
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    for name in PRODUCTS:
        assert installed(name), name

    wizard = Wizard('/SILENT="1" /X')
    try:
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    for name in ("Orbilink", "Driver"):
        assert not installed(name), name
    assert not product_key_exists()
