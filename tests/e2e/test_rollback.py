"""An install run that fails takes back what it installed: the sample with
one of its packages damaged, run silently under Wine against the real
Windows Installer, with and without ROLLBACK, on a clean machine and over an
older version of the product."""
import re
import time

import pytest
from PIL import ImageOps

from conftest import sample_icf, silent, variant, windows
from test_setup_log import kept_beside, temp_logs  # noqa: F401 (a fixture)
from wizard_driver import (ACCEPT, ALERT_WIDTH, CACHE, CLOSE, EXTRA_PACKAGES, NEXT, OUR_PROGRAMS, PAGE, PRODUCTS,
                           TITLE_BAND, Wizard, build_test_msis, cancel_to_interruption, installed_versions, msiexec,
                           next_enabled, product_key_exists, stop, wait_for_page, xdotool)

MAIN = PRODUCTS["Orbilink"]
DRIVER = PRODUCTS["Driver"]
DIALER = PRODUCTS["Dialer"]
DAMAGED = b"not a Windows Installer package"


def setup_log(logs):
    written = logs()
    assert len(written) == 1, written
    return written[0].read_text(encoding="utf-8")


@pytest.fixture(scope="module")
def msis(tmp_path_factory):
    return build_test_msis(tmp_path_factory.mktemp("msi"))


@pytest.mark.parametrize("rollback", [None, "1", "0"])
def test_a_failing_third_package_rolls_back_the_first_two(clean, tmp_path, temp_logs, rollback):
    icf = sample_icf()
    if rollback is not None:
        icf.set("GENERAL", "ROLLBACK", rollback)
    setup = variant(tmp_path, icf, {"Packages/Dialer/Setup/Dialer.msi": DAMAGED})
    # The Windows Installer's code for a package it cannot open (1620 on
    # Windows; Wine's installer answers 1627) stays the setup's exit code.
    code = silent(setup)
    assert code in (1620, 1627)
    text = setup_log(temp_logs)
    versions = installed_versions()
    assert DIALER not in versions
    if rollback == "0":
        assert {MAIN, DRIVER} <= versions.keys(), "without rollback the packages before the failing one stay"
        assert "Rollback:" not in text
        assert CACHE.exists(), "the cache serves the packages that stay"
        return
    assert MAIN not in versions and DRIVER not in versions, versions
    assert not product_key_exists(), "the product's own registry values go with it"
    steps = re.findall(r"Rollback: (\S+) removed \((\d+)\)", text)
    assert steps == [("Driver.msi", "0"), ("Orbilink.msi", "0")], text
    assert "Rollback: Dialer.msi" not in text, "the failing package undoes itself"
    # The rollback comes before the end of the run, which keeps the failure's code.
    assert text.index("Rollback: Orbilink.msi removed") < text.index(f"Run failed, exit code {code}: package Dialer.msi")
    for directory in ("Driver", "Orbilink"):
        assert re.search(rf"Rollback: removing {directory}\.msi \(\{{.+\}}\), log .+\\{directory}\.rollback\.log", text)
    # Nothing of the product is left, so its cache goes too; the package
    # logs, the record of what failed and what was undone, are kept beside
    # the setup's log first.
    assert "Rollback: everything this run installed is undone" in text
    assert "Cache and registry values removed: the rollback left no package of the setup installed" in text
    assert not CACHE.exists()
    kept = kept_beside(temp_logs()[0])
    for name in ("Orbilink.log", "Driver.log", "Driver.rollback.log", "Orbilink.rollback.log"):
        assert name in kept and kept[name].stat().st_size > 0, (name, sorted(kept))
        assert f"Log: C:\\ProgramData\\Installations\\{MAIN}\\{name} kept as " in text


def test_an_update_whose_second_package_fails_leaves_the_updated_product(clean, tmp_path, temp_logs, msis):
    msiexec("/i", windows(msis["OrbilinkOld"]))
    assert EXTRA_PACKAGES["OrbilinkOld"][2] in installed_versions()
    setup = variant(tmp_path, sample_icf(), {"Packages/Driver/Setup/Driver.msi": DAMAGED})
    code = silent(setup)
    assert code in (1620, 1627)
    text = setup_log(temp_logs)
    versions = installed_versions()
    assert versions.get(MAIN) == "2.1.14", "the updated product stays"
    assert DRIVER not in versions and DIALER not in versions
    assert "Rollback: Orbilink.msi was installed before this run: left as it is" in text, text
    assert "removed (" not in text
    assert "Rollback: some changes of this run stay (named above)" in text
    assert CACHE.exists(), "the updated product keeps its cache"


def test_a_cancelled_install_rolls_back_before_the_interruption_page(clean, temp_logs):
    # The sample's custom actions wait between the packages, so that the
    # install is still running when Cancel is pressed.
    wizard = Wizard(extra_env={"VARDA_ACTION_DELAY_MS": "2500"})
    try:
        page = wizard.page()
        wizard.install(page)
        deadline = time.monotonic() + 60
        while MAIN not in installed_versions() and time.monotonic() < deadline:
            time.sleep(0.2)
        assert MAIN in installed_versions(), "the first package did not go in"
        cancel_to_interruption(wizard, page, "rollback-cancel")
        assert not {MAIN, DRIVER, DIALER} & installed_versions().keys(), "rolled back before the page showed"
        wizard.click(page, *CLOSE)
        assert wizard.exit_code() == 1602
    finally:
        wizard.close()
        stop(*OUR_PROGRAMS)
    text = setup_log(temp_logs)
    removed = re.findall(r"Rollback: (\S+) removed \(0\)", text)
    assert removed and removed[-1] == "Orbilink.msi", text
    assert text.index("Rollback: Orbilink.msi removed") < text.index("Run cancelled, exit code 1602")
    assert "Rollback: everything this run installed is undone" in text
    assert not CACHE.exists(), "the cache of a product nobody has goes at the end of the setup"


@pytest.mark.parametrize("language", ["english", "arabic"])
def test_a_failed_install_in_the_wizard_says_what_was_undone(clean, tmp_path, temp_logs, language):
    # The wizard reports the failure, then (not closing, as it does without
    # a rollback) shows the interruption page with what became of the
    # changes; its Next starts a fresh install. In Arabic the pages are
    # mirrored: what is on the right in English is on the left.
    arabic = language == "arabic"

    def at(point):
        return (PAGE[0] - point[0], point[1]) if arabic else point

    def as_english(image):
        return ImageOps.mirror(image) if arabic else image

    setup = variant(tmp_path, sample_icf(), {"Packages/Dialer/Setup/Dialer.msi": DAMAGED})
    wizard = Wizard('/LANG="1025"' if arabic else "", program=setup)
    try:
        page = wizard.page()
        licence = as_english(wizard.shot(f"rollback-failed-{language}-1-licence", page))
        wizard.click(page, *at(ACCEPT))
        wizard.click(page, *at(NEXT))
        failure = wizard.wait_for(ALERT_WIDTH, seconds=180)
        wizard.shot(f"rollback-failed-{language}-2-alert", failure)
        assert not {MAIN, DRIVER, DIALER} & installed_versions().keys(), "rolled back before the failure is told"
        xdotool("key", "Return")
        assert wizard.gone(ALERT_WIDTH, seconds=10), "Enter answers the failure"
        interrupted = wait_for_page(wizard, page, f"rollback-failed-{language}-3-interrupted",
                                    lambda image: next_enabled(as_english(image)), seconds=30)
        assert as_english(interrupted).crop(TITLE_BAND).tobytes() != licence.crop(TITLE_BAND).tobytes()
        assert wizard.process.poll() is None, "the setup waits on its interruption page"
        # Start again: the licence page of a fresh install.
        wizard.click(page, *at(NEXT))
        again = wait_for_page(wizard, page, f"rollback-failed-{language}-4-started-again",
                              lambda image: as_english(image).crop(TITLE_BAND).tobytes() ==
                              licence.crop(TITLE_BAND).tobytes(), seconds=30)
        assert again
        wizard.click(page, *at(CLOSE))
        code = wizard.exit_code()
    finally:
        wizard.close()
        stop(*OUR_PROGRAMS)
    assert code == 1602, "closing the second, untouched wizard is a cancel"
    text = setup_log(temp_logs)
    assert re.search(r"Run failed, exit code (1620|1627): package Dialer\.msi", text), text
    assert "Rollback: everything this run installed is undone" in text
