"""An install run that fails takes back what it installed: the sample with
one of its packages damaged, run silently under Wine against the real
Windows Installer, with and without ROLLBACK, on a clean machine and over an
older version of the product."""
import re
import time

import pytest

from conftest import sample_icf, silent, variant, windows
from test_setup_log import temp_logs  # noqa: F401 (a fixture)
from wizard_driver import (CACHE, CLOSE, EXTRA_PACKAGES, OUR_PROGRAMS, PRODUCTS, Wizard, build_test_msis,
                           cancel_to_interruption, installed_versions, msiexec, product_key_exists, stop)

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
        assert (CACHE / f"{directory}.rollback.log").exists(), f"{directory}.rollback.log"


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
