"""The sample setup driven as its users drive it: clicks on the wizard's pages
under Wine on the virtual display, against the real Windows Installer. Each
page is photographed into build/screens/wizard/ on the way."""
import subprocess
import time

import pytest

from conftest import BUILD, PAYLOAD, sample_icf, variant, wine_env
from test_setup_log import temp_folder
from wizard_driver import (ACCEPT, ALERT_ONLY, ALERT_WIDTH, BLOCKER, BLOCKER_CODE, CANCEL, CLOSE, NEXT, PAGE,
                           PRODUCTS, REPAIR, SETUP, TITLE_BAND, UNINSTALL, Wizard, cancel_to_interruption, installed,
                           msiexec, ok_icon, product_key_exists, product_running, remove_everything, stop,
                           visible_windows, wait_for_page, wait_until)


@pytest.fixture
def clean():
    remove_everything()
    yield
    remove_everything()


def test_an_interactive_install_then_repair_and_uninstall(clean):
    wizard = Wizard()
    try:
        page = wizard.page()
        # The pointer rests where the click goes: a button the last test left
        # it on (the close button) would otherwise lose its glow in between.
        wizard.hover(page, *NEXT)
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
    stop("Orbilink.exe")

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
        wizard.install(page)
        cancel_to_interruption(wizard, page, "cancel")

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
        wizard.install(page)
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


def test_nothing_but_the_page_shows_on_the_screen(clean):
    """The main window owns the pages and gives the run its taskbar button,
    but draws nothing: over a light backdrop, none of it shows around the
    first page (shown whole, it was an 800 by 600 black rectangle)."""
    backdrop = subprocess.Popen(["wine", str(BUILD / "tests" / "empty_window.exe"), "/BACKDROP"], env=wine_env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_until(lambda: visible_windows("Backdrop"), 30):
            pytest.fail("the backdrop did not show")
        wizard = Wizard()
        try:
            page = wizard.page()
            main = [rect for rect in visible_windows() if rect[2:] == (800, 600)]
            assert main, f"the main window is not shown: {visible_windows()}"
            x, y = main[0][0], main[0][1]
            image = wizard.shot("main-window-area", main[0])
            around = [image.getpixel((px, py)) for px in range(0, 800, 8) for py in range(0, 600, 8)
                      if not (page[0] <= x + px < page[0] + page[2] and page[1] <= y + py < page[1] + page[3])]
            dark = [pixel for pixel in around if sum(pixel) < 3 * 64]
            assert around and not dark, f"{len(dark)} of {len(around)} points around the page are dark"
        finally:
            wizard.close()
    finally:
        stop("empty_window.exe")
        backdrop.wait()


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


# The licence page's title band and accept line (client coordinates).
ACCEPT_LINE = (60, 222, 560, 250)


def ink(image, box):
    """How many pixels of `box` differ clearly from the box's commonest
    colour: the drawn text on a plain band, none where nothing is drawn."""
    region = image.crop(box)
    background = max(region.getcolors(1 << 16))[1]
    return sum(1 for pixel in region.getdata() if sum(abs(a - b) for a, b in zip(pixel, background)) > 96)


def test_a_german_file_without_some_texts_shows_them_in_english(clean, tmp_path):
    """The German file lacks the licence page's title, its accept sentence
    (with the link) and the link's tooltip: the page shows the English texts
    in their place, never a blank band or a missing link, and the setup's log
    names the numbers once."""
    complete = (PAYLOAD / "Installer" / "Language" / "Installer_ger.txt").read_bytes()
    lines = complete[2:].decode("utf-16-le").split("\r\n")
    removed = ("40010", "40018", "40024")
    gaps = [line for line in lines if not line.startswith(removed)]
    assert len(lines) - len(gaps) == len(removed)
    setup = variant(tmp_path, sample_icf(),
                    {"Installer/Language/Installer_ger.txt": b"\xff\xfe" + "\r\n".join(gaps).encode("utf-16-le")})
    logs = temp_folder()
    before = set(logs.glob("Orbilink_*.log"))

    pictures = {}
    for name, program in (("complete", SETUP), ("gaps", setup)):
        wizard = Wizard('/LANG="1031"', program=program)
        try:
            page = wizard.page()
            pictures[name] = wizard.shot(f"german-{name}-1-licence", page)
            wizard.click(page, *CLOSE)
            assert wizard.exit_code() == 1602
        finally:
            wizard.close()

    for box in (TITLE_BAND, ACCEPT_LINE):
        full, fallback = ink(pictures["complete"], box), ink(pictures["gaps"], box)
        assert full > 50, (box, full)
        # The English text is drawn where the German one was: about as much
        # ink, but not the same picture.
        assert fallback > full // 3, (box, full, fallback)
        assert pictures["gaps"].crop(box).tobytes() != pictures["complete"].crop(box).tobytes(), box

    written = sorted(set(logs.glob("Orbilink_*.log")) - before, key=lambda path: path.stat().st_mtime)
    assert len(written) == 2, written
    complete_log, gaps_log = (path.read_text(encoding="utf-8") for path in written)
    assert "missing; English used" not in complete_log
    missing = [line for line in gaps_log.splitlines() if "missing; English used" in line]
    assert len(missing) == 1, missing
    assert missing[0].endswith("Language 1031: texts 40010, 40018, 40024 missing; English used"), missing
