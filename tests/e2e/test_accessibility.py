"""The wizard as a screen reader and a keyboard user meet it: the accessible
tree read from outside the setup's process, as assistive technology reads
it (tests/support/AccessibleWalk.cpp), the events it speaks from, and an
install done with the keyboard alone."""
import re
import subprocess
import time

from conftest import BUILD, wine_env
import pytest

from wizard_driver import ALERT_NO, Wizard, ask_to_cancel, fail, installed, stop, xdotool

WALK = BUILD / "tests" / "accessible_walk.exe"
ACCEPT_SENTENCE = "I accept the terms and conditions. Click here to see the terms and conditions."
LICENCE_HEADING = "End-User Licence Agreement"
PROGRESS_HEADING = "Installation in progress"
MAINTENANCE_HEADING = "Repair or uninstall Varda Orbilink."
REMOVED_HEADING = "Uninstallation completed"

# What each page says of its controls: (window class, role, name).
LICENCE_PAGE = [
    ("InstallerPage", "dialog", LICENCE_HEADING),
    ("VButton", "push button", "Minimize"),
    ("VButton", "push button", "Close"),
    ("VStaticText", "static text", "Welcome to Varda Orbilink installation"),
    ("VStaticBitmap", "graphic", "1"),
    ("VStaticText", "static text",
     "To connect your PC to the Web accept this installation of Varda Orbilink application."),
    ("VStaticBitmap", "graphic", "2"),
    ("VRadioButton", "radio button", ACCEPT_SENTENCE),
    ("VLinkButtonClass", "link", "here"),
    ("VRadioButton", "radio button", "I do not accept."),
    ("VButton", "push button", "Next"),
    ("VButton", "push button", "Cancel"),
]
MAINTENANCE_PAGE = [
    ("InstallerPage", "dialog", MAINTENANCE_HEADING),
    ("VButton", "push button", "Repair"),
    ("VButton", "push button", "Uninstall"),
    ("VButton", "push button", "Cancel"),
]
PROGRESS_PAGE = [
    ("InstallerPage", "dialog", PROGRESS_HEADING),
    ("progresscontrol", "list", ""),
    ("progressbar", "progress bar", "Varda Orbilink 2.1.14"),
    ("progressbar", "progress bar", "Varda Orbilink Dialer 1.0.2"),
]


class Row:
    """One object of the accessible tree."""

    def __init__(self, fields):
        fields += [""] * (9 - len(fields))
        self.depth = int(fields[0]) if fields[0].isdigit() else -1
        self.window, self.role, self.name, self.value = fields[1:5]
        self.states = set(filter(None, fields[5].split(",")))
        self.shortcut, self.description = fields[6:8]
        place = fields[8].split(",")
        self.place = tuple(int(number) for number in place) if len(place) == 4 else None

    def key(self):
        return (self.window, self.role, self.name)

    def __repr__(self):
        return f"{self.key()} value={self.value!r} states={sorted(self.states)}"


def walk(*args):
    return subprocess.run(["wine", str(WALK), *args], env=wine_env(), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


def tree():
    return [Row(line.split("\t")) for line in walk("tree").stdout.decode("utf-8", "replace").splitlines()]


def wait_for_heading(heading, seconds=120):
    """The tree once a page with this heading shows."""
    rows = []
    for _ in range(seconds * 2):
        rows = tree()
        if any(row.role == "dialog" and row.name == heading for row in rows):
            return rows
        time.sleep(0.5)
    fail(f"no page headed {heading!r} appeared; the tree was {rows}")


def find(rows, window, role, name):
    found = [row for row in rows if row.key() == (window, role, name)]
    assert found, f"no {(window, role, name)} in {rows}"
    return found[0]


def assert_page(rows, expected):
    missing = [key for key in expected if key not in [row.key() for row in rows]]
    assert not missing, f"missing {missing} in {rows}"
    unnamed = [row for row in rows if row.depth >= 0 and not row.name and row.role not in ("list", "scroll bar")
               and "invisible" not in row.states]
    assert not unnamed, f"controls without a name: {unnamed}"


def do(name):
    done = walk("do", name)
    assert done.returncode == 0, done.stderr.decode("utf-8", "replace")[-400:]


def test_a_screen_reader_hears_every_page_its_controls_and_what_changes(clean, tmp_path):
    heard_file = tmp_path / "events.txt"
    with open(heard_file, "wb") as output:
        recorder = subprocess.Popen(["wine", str(WALK), "events", "240"], env=wine_env(), stdin=subprocess.DEVNULL,
                                    stdout=output, stderr=subprocess.DEVNULL)
    # The setup starts once the recorder listens, or the first page's
    # announcement could come before anyone hears it.
    for _ in range(120):
        if b"listening" in heard_file.read_bytes():
            break
        time.sleep(0.25)
    else:
        recorder.kill()
        fail("the event recorder did not start listening")
    # The sample's custom actions wait, so that the cancel question can be
    # asked while the install runs.
    wizard = Wizard(extra_env={"VARDA_ACTION_DELAY_MS": "2500"})
    try:
        page = wizard.page()
        licence = wait_for_heading(LICENCE_HEADING)
        assert_page(licence, LICENCE_PAGE)
        assert "checked" in find(licence, "VRadioButton", "radio button", "I do not accept.").states
        assert "checked" not in find(licence, "VRadioButton", "radio button", ACCEPT_SENTENCE).states
        assert "unavailable" in find(licence, "VButton", "push button", "Next").states

        # A screen reader's "click" on the accept choice, then on Next.
        do(ACCEPT_SENTENCE)
        accepted = tree()
        assert "checked" in find(accepted, "VRadioButton", "radio button", ACCEPT_SENTENCE).states
        assert "checked" not in find(accepted, "VRadioButton", "radio button", "I do not accept.").states
        assert "unavailable" not in find(accepted, "VButton", "push button", "Next").states
        do("Next")

        progress = wait_for_heading(PROGRESS_HEADING)
        assert_page(progress, PROGRESS_PAGE)
        for row in progress:
            if row.role == "progress bar":
                assert re.fullmatch(r"\d{1,3}%", row.value), row

        # The cancel question is an alert that carries its message.
        alert = ask_to_cancel(wizard, page)
        question = [row for row in tree() if row.role == "alert"]
        assert question and question[0].description, f"no alert with a message in {tree()}"
        assert all(row.name for row in tree() if row.role == "push button"), "the alert's buttons are named"
        wizard.answer(alert, ALERT_NO)
        # An install ends by starting the product, without a last page.
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    assert installed("Orbilink")
    stop("Orbilink.exe")

    # The maintenance page, and the completion page of a removal chosen
    # there by a screen reader's "click".
    wizard = Wizard()
    try:
        wizard.page()
        maintenance = wait_for_heading(MAINTENANCE_HEADING)
        assert_page(maintenance, MAINTENANCE_PAGE)
        do("Uninstall")
        completed = wait_for_heading(REMOVED_HEADING, seconds=240)
        assert_page(completed, [("InstallerPage", "dialog", REMOVED_HEADING)])
        do("Close")
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
        recorder.kill()
        recorder.wait()
    heard = [line.split("\t") for line in heard_file.read_bytes().decode("utf-8", "replace").splitlines()]
    headings = [fields[3] for fields in heard if fields[0] == "dialog" and len(fields) > 3]
    for heading in (LICENCE_HEADING, PROGRESS_HEADING, MAINTENANCE_HEADING, REMOVED_HEADING):
        assert heading in headings, f"{heading!r} not announced; heard {headings}"
    values = {fields[4] for fields in heard if fields[0] == "value" and fields[2] == "progress bar"}
    assert len([value for value in values if re.fullmatch(r"\d{1,3}%", value)]) >= 2, values
    assert any(fields[0] == "value" and fields[1] == "progresscontrol" and fields[4] for fields in heard), \
        "the package being processed was not announced"
    assert any(fields[0] == "alert" for fields in heard), "the cancel question was not announced"
    assert any(fields[0] == "state" and fields[3] == ACCEPT_SENTENCE for fields in heard), \
        "the accept choice's change was not announced"


def focused():
    rows = [row for row in tree() if "focused" in row.states]
    return rows[0] if rows else None


def tab_to(role, name, presses=24):
    for _ in range(presses):
        xdotool("key", "Tab")
        time.sleep(0.3)
        now = focused()
        if now and now.role == role and now.name == name:
            return
    fail(f"Tab never reached the {role} {name!r}")


def test_the_keyboard_alone_installs_with_the_focus_always_shown(clean):
    wizard = Wizard()
    try:
        page = wizard.page()
        wait_for_heading(LICENCE_HEADING)
        tab_to("radio button", ACCEPT_SENTENCE)
        wizard.shot("keyboard-1-accept-focused", page)
        xdotool("key", "space")
        time.sleep(0.5)
        assert "checked" in focused().states
        tab_to("push button", "Next")
        wizard.shot("keyboard-2-next-focused", page)
        xdotool("key", "space")
        wait_for_heading(PROGRESS_HEADING)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    assert installed("Orbilink")


@pytest.mark.parametrize("language, leftwards", [("1033", False), ("1025", True)])
def test_tab_follows_the_reading_order_of_the_language(clean, language, leftwards):
    """Line by line from the top; along a line from the left, or from the
    right in a right-to-left language."""
    wizard = Wizard(f'/LANG="{language}"')
    visited = []
    try:
        wizard.page()
        time.sleep(1)
        for _ in range(12):
            xdotool("key", "Tab")
            time.sleep(0.3)
            now = focused()
            if now is None or (visited and now.key() == visited[0].key()):
                break
            visited.append(now)
    finally:
        wizard.close()
    assert len(visited) >= 8, visited
    assert all(row.place and row.place[2] > 0 and row.place[3] > 0 for row in visited), \
        f"a place is not left edge and positive size: {visited}"
    for before, after in zip(visited, visited[1:]):
        (x0, y0, w0, h0), (x1, y1, w1, h1) = before.place, after.place
        if abs(y1 - y0) <= 8:
            # Along a line: the next control lies further in reading direction.
            assert (x1 + w1 <= x0 + w0) if leftwards else (x1 >= x0), (before, after)
        else:
            assert y1 > y0, f"Tab went up from {before} to {after}"


def test_under_a_high_contrast_theme_the_wizard_takes_its_colours(clean):
    """INSTALLER_HIGH_CONTRAST=1 stands in for the theme, which Wine cannot
    turn on: the licence page is drawn in the system colours of the moment
    (Wine's own: a white window, black text) over a plain background, with
    the step numbers kept, and the focus frame in the text colour."""
    wizard = Wizard(extra_env={"INSTALLER_HIGH_CONTRAST": "1"})
    try:
        page = wizard.page()
        wait_for_heading(LICENCE_HEADING)
        image = wizard.shot("high-contrast-licence", page)
        white = (255, 255, 255)
        # The skin's caption band and application icon give way to the plain window colour.
        band = image.crop((0, 0, 480, 70))
        plain = sum(1 for pixel in band.getdata() if pixel == white)
        assert plain > 0.85 * band.width * band.height, f"only {plain} window-coloured pixels in the title band"
        assert image.getpixel((300, 400)) == white, "the page's background"
        # The step numbers carry meaning: they keep their colour.
        numbers = image.crop((30, 120, 60, 200))
        assert any(b > r + 60 for r, g, b in numbers.getdata()), "the blue step numbers are gone"

        tab_to("radio button", ACCEPT_SENTENCE)
        focus = focused()
        image = wizard.shot("high-contrast-accept-focused", page)
        x, y, width, _ = focus.place
        top = [image.getpixel((x - page[0] + dx, y - page[1])) for dx in range(width)]
        assert top.count((0, 0, 0)) > 20, f"no frame in the text colour along the focused choice: {set(top)}"
        assert (127, 200, 200) not in top, "the skin's focus colour"
    finally:
        wizard.close()
