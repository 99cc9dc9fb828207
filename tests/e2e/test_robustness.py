"""Damaged inputs and interrupted installs: a fixed, seeded part of the
robustness runs of tools/robustness, small enough for every test run. The
full runs are `tools/robustness/mutate.py` and `interrupt.py`."""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "robustness"))

import interrupt  # noqa: E402
import mutate  # noqa: E402

SEED = 1
# Case N of a seed takes kind N modulo the number of kinds: these are two
# cases of every kind (archive, configuration, skin, language, image,
# command line, launcher settings, licence, font, transform, web update
# server answers).
CASES = list(range(2 * len(mutate.KINDS)))


def report(lines):
    return "\n".join(lines)


def test_damaged_inputs_end_in_time_without_crash_and_with_a_clear_outcome():
    lines = []
    outcomes = mutate.run_cases(SEED, CASES, time_limit=600, verbose=True, log=lines.append)
    assert len(outcomes) == len(CASES), report(lines)
    findings = [f"{o.case.reproduce()} {o.case.what}: {kind}: {text}" for o in outcomes for kind, text in o.findings]
    assert not findings, "\n".join(findings) + "\n\n" + report(lines)
    assert {o.case.kind for o in outcomes} == set(mutate.KINDS)
    # The subset reaches both ends: damage the setup refuses at start-up and
    # damage it lives with.
    kinds = {o.kind for o in outcomes}
    assert "exit 1610" in kinds, report(lines)
    assert "installed fine" in kinds, report(lines)
    # A damaged licence is read only when the licence is opened.
    assert any("(licence opened)" in o.detail for o in outcomes if o.case.kind == "licence"), report(lines)


def test_an_install_killed_midway_completes_when_run_again():
    lines = []
    results = interrupt.run_interruptions(SEED, [0, 1, 2], time_limit=400, log=lines.append)
    assert len(results) == 3, report(lines)
    assert any(not r.first_ended for r in results), "no kill landed while the setup ran\n" + report(lines)
    for result in results:
        assert result.exit_code in (0, 3010), report(lines)
        assert result.installed["Orbilink"], report(lines)
        assert not result.cache_problems, report(lines)
        assert not result.findings, report(lines)


def test_an_install_killed_while_it_rolls_back_completes_when_run_again():
    # The first run fails at its third package and is killed while it
    # removes the first two; the intact setup then installs the product.
    lines = []
    # A kill inside the Windows Installer's own removal of a package can
    # leave it half-removed under Wine (interrupt.py counts that apart).
    results = interrupt.run_interruptions(SEED, [0, 1], time_limit=400, log=lines.append, during="rollback")
    assert len(results) == 2, report(lines)
    assert any(not r.first_ended for r in results), "no kill landed while the setup ran\n" + report(lines)
    for result in results:
        assert result.exit_code in (0, 3010), report(lines)
        assert not result.findings, report(lines)
        assert result.platform or (result.installed["Orbilink"] and not result.cache_problems), report(lines)
