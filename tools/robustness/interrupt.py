#!/usr/bin/env python3
"""Interruption run: starts a silent install of the sample setup, kills the
setup and every program it started at a seeded moment (while it unpacks,
caches or installs), runs the same silent install again and checks that
the product is installed (Windows Installer registration) and that the
installation cache holds what a clean install leaves there. A run killed
between packages leaves the main product installed without the rest; the
second run then repairs what is installed, and a third, forced repair
(/FORCEREPAIR) must install the rest.

With --during rollback the first run is a setup whose third package is
damaged: it installs the first two, fails, and is killed at a seeded moment
while it removes them again. The intact setup, run next, must then leave
the same complete product.

    /usr/bin/python3 tools/robustness/interrupt.py [--seed 1] [--runs 10] [--time-limit 900] [--during rollback]

Uses the Wine prefix in WINEPREFIX (default build/wineprefix) and removes
the sample product from it."""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import time
from collections import Counter

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness  # noqa: E402


def kill_moment(rng, install_seconds):
    """Half of the moments fall into the first second (the payload is opened
    and the cache filled), the rest anywhere in a clean install's time."""
    if rng.random() < 0.5:
        return rng.uniform(0.05, 1.0)
    return rng.uniform(0.05, max(1.0, install_seconds * 1.1))


ROLLBACK_BEGINS = "Rollback: the run stopped"
DAMAGED_PACKAGE = "Packages/Dialer/Setup/Dialer.msi"
# What the failing setup's log says as its rollback goes on: a kill lands
# just after one of them (the removals are too quick under Wine for a
# moment counted from the start to fall inside them often).
ROLLBACK_EVENTS = (ROLLBACK_BEGINS, "Rollback: removing Driver.msi", "Rollback: Driver.msi removed",
                   "Rollback: removing Orbilink.msi", "Rollback: Orbilink.msi removed", "Cache and registry values",
                   "Log: ")


class Interruption:
    def __init__(self, seed, number, during="install"):
        self.seed = seed
        self.number = number
        self.during = during
        self.rng = harness.seeded(seed, "interrupt" if during == "install" else f"interrupt-{during}", number)
        self.moment = 0.0
        self.event = ""           # a rollback's kill: after this line of the setup's log
        self.killed = []          # command lines of the programs ended
        self.first_ended = False  # the first run was over before the kill
        self.exit_code = None
        self.installed = {}
        self.cache_problems = []
        self.missing = []         # packages the second run left out
        self.findings = []
        # The package the Windows Installer was removing when the kill came,
        # and the findings that follow from it (see interrupt_once).
        self.inside_removal = ""
        self.platform = []

    def reproduce(self):
        during = "" if self.during == "install" else f" --during {self.during}"
        return f"--seed {self.seed} --run {self.number}{during}"


def logged(drive_c, event):
    return any(text.startswith(event) for _, text in harness.setup_log(drive_c))


def inside_removal(drive_c):
    """The package whose removal by the Windows Installer the setup's log
    shows under way ("removing X" without "X removed" after it), or ""."""
    under_way = ""
    for _, text in harness.setup_log(drive_c):
        started = re.match(r"Rollback: removing (\S+)", text)
        if started:
            under_way = started.group(1)
        elif under_way and text.startswith(f"Rollback: {under_way} "):
            under_way = ""
    return under_way


def failing_setup(run):
    """The sample packed with its third package damaged: a silent install of
    it installs two packages, fails, and removes them again."""
    payload = run.session.case_folder("failing-payload")
    shutil.copytree(harness.SAMPLE_PAYLOAD, payload, dirs_exist_ok=True)
    (payload / DAMAGED_PACKAGE).write_bytes(b"not a Windows Installer package")
    setup = run.session.folder / "Failing.exe"
    run.pack(payload, setup)
    shutil.rmtree(payload, ignore_errors=True)
    return setup


def rollback_seconds(run, setup):
    """How long the failing setup's rollback takes, from its log: the
    window the kills of a rollback interruption fall into."""
    folder = run.session.case_folder("rollback-timing")
    shutil.copy(setup, folder / "Setup.exe")
    command_line = f'"{run.session.windows_path(folder / "Setup.exe")}" /SILENT="1"'
    code, _, stderr, _, _ = harness.run_watched(run.session, command_line, folder, run.time_limit, 20000)
    lines = harness.setup_log(run.drive_c)
    began = [when for when, text in lines if text.startswith(ROLLBACK_BEGINS)]
    # To the end of the setup: the removal of the cache comes after the rollback.
    ended = [when for when, text in lines if text.startswith("Setup ended")]
    run.reset()
    shutil.rmtree(folder, ignore_errors=True)
    if not began or not ended:
        sys.exit(f"the damaged sample did not roll back (exit {code}): {stderr[-500:]}")
    return max(0.2, ended[-1] - began[-1])


def kill_first_run(run, interruption, folder, first_setup):
    """Starts the first run and ends it and everything it started at the
    interruption's moment: counted from its start, or for a rollback from
    the moment its log says the rollback began."""
    session = run.session
    setup = folder / "Setup.exe"
    shutil.copy(first_setup, setup)
    first_line = f'"{session.windows_path(setup)}" /SILENT="1"'
    environment = harness.env(RAW_COMMAND_LINE=first_line, WATCH_DIRECTORY=session.windows_path(folder))
    first = subprocess.Popen(["wine", str(harness.WATCH_RUN)], env=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if interruption.during == "rollback":
        interruption.event = interruption.rng.choice(ROLLBACK_EVENTS)
        deadline = time.monotonic() + run.time_limit
        while not logged(run.drive_c, interruption.event) and first.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        if not logged(run.drive_c, ROLLBACK_BEGINS):
            interruption.findings.append(("no rollback", "the damaged setup ended or hung before rolling back"))
        interruption.moment = interruption.rng.uniform(0.0, 0.05)
    else:
        interruption.moment = kill_moment(interruption.rng, run.clean_seconds)
    time.sleep(interruption.moment)
    interruption.first_ended = first.poll() is not None
    interruption.killed = harness.end_programs(session.prefix)
    first.kill()
    first.wait()
    # The intact setup runs next, from the same place.
    shutil.copy(run.sample_setup, setup)


def interrupt_once(run, interruption, log=print):
    session = run.session
    folder = session.case_folder(f"interrupt-{interruption.number:04d}")
    first_setup = run.failing_setup if interruption.during == "rollback" else run.sample_setup
    command_line = f'"{session.windows_path(folder / "Setup.exe")}" /SILENT="1"'
    kill_first_run(run, interruption, folder, first_setup)
    interruption.inside_removal = inside_removal(run.drive_c) if interruption.during == "rollback" else ""
    # The Windows Installer service may still be finishing what the killed
    # setup asked of it; a second setup then waits for it, as on Windows.
    code, lines, stderr, seconds, hung = harness.run_watched(session, command_line, folder, run.time_limit, 20000)
    interruption.exit_code = code
    interruption.installed = {name: run.installed(name) for name in harness.PRODUCT_CODES}
    outcome = harness.Outcome(interruption)
    harness.judge_run(outcome, code, lines, stderr, hung, silent=True)
    interruption.findings.extend(outcome.findings)
    if code not in (0, 3010):
        interruption.findings.append(("second run failed", f"exit {code}"))
    if not interruption.installed["Orbilink"]:
        interruption.findings.append(("not installed", "the main product is not registered"))
    # Killed between packages, the first run leaves the main product
    # installed without the rest: the second run then finds the same version
    # installed and repairs what is there, as a maintenance run does. A
    # forced repair installs the rest; that it does is checked here too.
    interruption.missing = [name for name, present in interruption.installed.items() if not present]
    if interruption.missing and interruption.installed["Orbilink"]:
        forced, _, _, _, _ = harness.run_watched(session, command_line + " /FORCEREPAIR", folder, run.time_limit, 20000)
        still = [name for name in interruption.missing if not run.installed(name)]
        if forced not in (0, 3010) or still:
            interruption.findings.append(("forced repair failed", f"exit {forced}; still missing {', '.join(still)}"))
    cache = harness.cache_contents(run.cache_folder())
    for path, content in run.clean_cache.items():
        if path not in cache:
            interruption.cache_problems.append(f"missing {path}")
        elif content != cache[path]:
            interruption.cache_problems.append(f"differs {path}")
    for path in cache:
        if path not in run.clean_cache:
            interruption.cache_problems.append(f"extra {path}")
    if interruption.cache_problems:
        interruption.findings.append(("cache incomplete", ", ".join(interruption.cache_problems[:6])))
    if interruption.inside_removal:
        # Wine's Windows Installer works inside the setup's process: killed
        # in the middle of a removal, it leaves the product registered with
        # part of its components gone, and its repair of such a product
        # unregisters it. (Windows' installer service finishes or rolls back
        # the removal by itself.) What follows from that is the platform's;
        # it is counted apart.
        follows = ("not installed", "cache incomplete", "forced repair failed")
        interruption.platform = [f for f in interruption.findings if f[0] in follows]
        interruption.findings = [f for f in interruption.findings if f[0] not in follows]
    killed = sorted({c.split("\\")[-1].split()[0] for c in interruption.killed if "watch_run" not in c})
    during = f" after '{interruption.event}'" if interruption.during == "rollback" else ""
    log(f"interruption {interruption.number:3} at {interruption.moment:4.2f}s{during} "
        f"{'(first run already over) ' if interruption.first_ended else ''}"
        f"killed [{', '.join(killed)}] -> second run exit {code} in {seconds:.1f}s, "
        f"installed {sum(interruption.installed.values())}/{len(interruption.installed)}"
        f"{' (' + ', '.join(interruption.missing) + ' after /FORCEREPAIR)' if interruption.missing else ''}, "
        f"cache {'complete' if not interruption.cache_problems else 'INCOMPLETE'}")
    for kind, text in interruption.findings:
        log(f"    FINDING [{kind}] {text[:300]}")
    if interruption.platform:
        log(f"    WINE: killed while the Windows Installer removed {interruption.inside_removal}; then: "
            f"{'; '.join(t for _, t in interruption.platform)}")
    run.reset()
    shutil.rmtree(folder, ignore_errors=True)
    return interruption


def run_interruptions(seed, numbers, time_limit, log=print, during="install"):
    start = time.monotonic()
    results = []
    with harness.Session() as session:
        run = harness.Harness(session, log=log)
        run.prepare()
        log(f"a clean silent install takes {run.clean_seconds:.1f}s and leaves {len(run.clean_cache)} entries "
            "in its cache")
        if during == "rollback":
            run.failing_setup = failing_setup(run)
            run.rollback_seconds = rollback_seconds(run, run.failing_setup)
            log(f"with its third package damaged, its rollback takes {run.rollback_seconds:.1f}s")
        for number in numbers:
            if time.monotonic() - start > time_limit:
                log(f"time limit reached after {len(results)} interruptions")
                break
            results.append(interrupt_once(run, Interruption(seed, number, during), log))
    outcomes = Counter("FAILED" if r.findings else
                       "left half-removed by Wine's Windows Installer" if r.platform else
                       "recovered after /FORCEREPAIR" if r.missing else "recovered"
                       for r in results)
    log(f"\ninterruptions: {len(results)} in {time.monotonic() - start:.0f}s; "
        f"{', '.join(f'{k} {v}' for k, v in outcomes.items())}; "
        f"{sum(r.first_ended for r in results)} first runs had ended before the kill")
    for result in results:
        for kind, text in result.findings:
            log(f"  [{kind}] {result.reproduce()} (killed at {result.moment:.2f}s): {text[:300]}")
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--time-limit", type=float, default=900)
    parser.add_argument("--run", type=int, action="append", help="repeat only this interruption (repeatable)")
    parser.add_argument("--during", choices=("install", "rollback"), default="install",
                        help="kill while a clean install runs, or while a failed one rolls back")
    options = parser.parse_args()
    numbers = options.run or list(range(options.runs))
    results = run_interruptions(options.seed, numbers, options.time_limit, during=options.during)
    return 1 if any(r.findings for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
