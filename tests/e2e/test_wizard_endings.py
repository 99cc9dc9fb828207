"""How the sample setup's wizard ends, driven with clicks and keys as its
users drive it under Wine on the virtual display: Next on the completion page
of an update, the restart question after a repair, the cancel question
answered No by click and by Enter, and a minimised setup while the user works
in another program. Every wait has a time limit; pages and questions are
photographed into build/screens/wizard/."""
import subprocess
import time

import pytest
from PIL import Image

from conftest import BUILD, PAYLOAD, run_windows, sample_icf, silent, variant, wine_env, windows
from wizard_driver import (ALERT_NO, ALERT_WIDTH, CANCEL, CONNECT_MARKER, MINIMISE, NEXT, PAGE, PRODUCTS, REPAIR,
                           RUN_ONCE, Wizard, ask_to_cancel, build_newer_main_msi, cancel_enabled, install_completed,
                           installed_versions, msiexec, next_enabled, ok_icon, product_windows, quiet, registry_value,
                           running, stop, visible_windows, wait_for_page, wait_until, xdotool)

MAIN = PRODUCTS["Orbilink"]
DRIVER = PRODUCTS["Driver"]
DIALER = PRODUCTS["Dialer"]
SAMPLE_VERSIONS = {MAIN: "2.1.14", DRIVER: "1.4.0", DIALER: "1.0.2"}
AUTOSTART = r'"C:\Program Files (x86)\Varda\Orbilink\Orbilink.exe" /welcome'
# Wine's own processes of the session: a restart of Windows ends them.
SESSION = ("explorer.exe", "services.exe")



def pages_shown():
    return [rect for rect in visible_windows() if rect[2:] == PAGE]


def assert_sample_installed():
    versions = installed_versions()
    assert {code: versions.get(code) for code in SAMPLE_VERSIONS} == SAMPLE_VERSIONS


# --- The completion page of an update ------------------------------------------------------

@pytest.fixture(scope="module")
def newer_main(tmp_path_factory):
    return build_newer_main_msi(tmp_path_factory.mktemp("newer"))


def test_next_on_the_completion_page_of_an_update_starts_the_product(clean, newer_main):
    # A newer Varda Orbilink is installed: the setup adds the driver, the
    # dialer and the program package by itself. I, P and F show the
    # update's interruption, progress and completion pages.
    code = msiexec("/i", windows(newer_main))
    assert installed_versions() == {MAIN: "3.0.0"}, f"the newer product could not be installed for the test ({code})"
    wizard = Wizard('/SILENT="IPF"')
    try:
        page = wizard.page()
        wait_for_page(wizard, page, "endings-update-1-complete",
                      lambda image: install_completed(image) and next_enabled(image), seconds=90)
        assert not product_windows(), "nothing starts before Next"
        wizard.click(page, *NEXT)
        assert wizard.exit_code(seconds=30) == 0
        assert wait_until(product_windows, 20), "Next on the completion page did not start the product"
        assert product_windows()[0][2:] == (420, 200)
    finally:
        wizard.close()
        stop("Orbilink.exe", "ConnectSetup.exe")
    versions = installed_versions()
    assert versions.get(MAIN) == "3.0.0", "the newer product stays"
    assert versions.get(DRIVER) == "1.4.0" and versions.get(DIALER) == "1.0.2"
    assert CONNECT_MARKER.exists(), "the program package ran"


# --- A restart after a repair --------------------------------------------------------------

@pytest.fixture
def driver_needs_restart(tmp_path):
    return variant(tmp_path, sample_icf().set("PKG2", "REQUIREREBOOT", "1"))


def test_closing_the_completion_page_of_a_repair_asks_to_restart(clean, driver_needs_restart):
    assert silent(driver_needs_restart) == 3010
    assert_sample_installed()
    # The silent install registered the program for the next log-on; the
    # repair has to do that itself.
    quiet("wine", "reg", "delete", RUN_ONCE, "/v", "Orbilink.exe", "/f")
    session = sorted(running(*SESSION))
    assert session, "Wine's session processes were not found"
    wizard = Wizard(program=driver_needs_restart)
    try:
        page = wizard.page()
        wizard.shot("endings-restart-1-maintenance", page)
        wizard.click(page, *REPAIR)
        wait_for_page(wizard, page, "endings-restart-2-repaired", ok_icon, seconds=120)
        assert not [rect for rect in visible_windows() if rect[2] == ALERT_WIDTH], "no question before the page closes"
        wizard.click(page, *CANCEL)
        question = wizard.wait_for(ALERT_WIDTH, seconds=20)
        wizard.shot("endings-restart-3-question", question)
        assert wizard.process.poll() is None, "the setup waits for the answer"
        wizard.answer(question, ALERT_NO)
        assert wizard.exit_code(seconds=30) == 3010
    finally:
        wizard.close()
    assert sorted(running(*SESSION)) == session, "Windows was restarted (Wine's session ended)"
    assert registry_value(RUN_ONCE, "Orbilink.exe") == AUTOSTART, "the program starts at the next log-on"
    assert not running("Orbilink.exe"), "nothing is started before the restart"
    assert_sample_installed()


# --- The cancel question answered No -------------------------------------------------------

def slow_install():
    """The wizard of a first install whose custom actions wait between the
    packages, so that the install still runs when Cancel is pressed; on its
    progress page."""
    wizard = Wizard(extra_env={"VARDA_ACTION_DELAY_MS": "4000"})
    page = wizard.page()
    wizard.install(page)
    return wizard, page


def finish_install(wizard, page, name):
    """Waits for the install to end by itself, failing at once when it shows
    the interruption page (whose Next, start again, is enabled) instead."""
    deadline = time.monotonic() + 180
    while wizard.process.poll() is None and time.monotonic() < deadline:
        if next_enabled(wizard.shot(name, page)) and wizard.process.poll() is None:
            pytest.fail("the install was cancelled: the interruption page shows")
        time.sleep(0.5)
    return wizard.exit_code(seconds=5)


def test_the_cancel_look_tells_enabled_from_disabled():
    # The skin's own icons on the page's button background: the check used
    # below can fail.
    graphics = PAYLOAD / "Installer" / "Graphic"
    for icon, enabled in (("icon_cancel.png", True), ("icon_cancel_disabled.png", False)):
        image = Image.new("RGB", PAGE, (238, 240, 242))
        picture = Image.open(graphics / icon).convert("RGBA")
        image.paste(picture, (CANCEL[0] - 12, CANCEL[1] - 12), picture)
        assert cancel_enabled(image) == enabled, icon


def finished_and_installed(wizard, page, shot):
    """The install goes on to its end: exit code 0, everything installed."""
    assert finish_install(wizard, page, shot) == 0
    assert_sample_installed()
    assert CONNECT_MARKER.exists(), "the program package ran"


def test_no_to_the_cancel_question_leaves_cancel_offered(clean):
    wizard, page = slow_install()
    try:
        question = ask_to_cancel(wizard, page)
        wizard.shot("endings-keep-1-question", question)
        wizard.answer(question, ALERT_NO)
        assert wizard.gone(ALERT_WIDTH, seconds=10), "No closes the question"
        xdotool("mousemove", 5, 5)  # the button's look without the pointer over it
        assert cancel_enabled(wizard.shot("endings-keep-2-progress", page)), "Cancel is greyed out after No"
        # Still enabled, it asks again at the first click.
        wizard.click(page, *CANCEL)
        again = wizard.wait_for(ALERT_WIDTH, seconds=5)
        wizard.answer(again, ALERT_NO)
        assert wizard.gone(ALERT_WIDTH, seconds=10)
        finished_and_installed(wizard, page, "endings-keep-3-progress")
    finally:
        wizard.close()
        stop("Orbilink.exe", "ConnectSetup.exe")


def test_enter_on_the_cancel_question_keeps_installing(clean):
    # No is the question's default button.
    wizard, page = slow_install()
    try:
        question = ask_to_cancel(wizard, page)
        wizard.shot("endings-enter-1-question", question)
        xdotool("key", "Return")
        assert wizard.gone(ALERT_WIDTH, seconds=10), "Enter answers the question"
        finished_and_installed(wizard, page, "endings-enter-2-progress")
    finally:
        wizard.close()
        stop("Orbilink.exe", "ConnectSetup.exe")


# --- Minimised -----------------------------------------------------------------------------

def start_other_program():
    """A plain window of another program (not the setup) on the display."""
    other = subprocess.Popen(["wine", str(BUILD / "tests" / "empty_window.exe")], env=wine_env(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: visible_windows("^Empty window$"), 30):
        pytest.fail("the other program's window did not show")
    return other


def test_a_minimised_setup_stays_hidden_while_another_program_is_active(clean):
    wizard = Wizard()
    try:
        page = wizard.page()
        wizard.shot("endings-minimise-1-licence", page)
        wizard.click(page, *MINIMISE)
        assert wait_until(lambda: not pages_shown(), 5), "the minimise button hides the page"
        # Without a window manager or taskbar, the user switches by clicking
        # into the other program's window, and back with the setup's taskbar
        # button, which belongs to its main window (nothing of which is on
        # the screen to click).
        start_other_program()
        window = visible_windows("^Empty window$")[0]
        wizard.click(window, window[2] // 2, window[3] // 2)
        time.sleep(2)
        assert not pages_shown(), "switching to another program brought the minimised page back"
        switched = run_windows(BUILD / "tests" / "switch_to.exe", "Varda Orbilink", 800, 600)
        assert switched.returncode == 0, f"the main window is not shown: {switched.stderr}"
        assert wait_until(pages_shown, 10), "activating the setup again did not bring the page back"
        wizard.shot("endings-minimise-2-back", page)
        assert wizard.process.poll() is None
        # The user closes the setup with Alt+F4; nothing was installed.
        xdotool("key", "alt+F4")
        assert wizard.exit_code(seconds=20) == 1602
    finally:
        wizard.close()
        stop("empty_window.exe")
    assert not installed_versions(), "nothing was installed"
