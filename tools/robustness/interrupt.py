#!/usr/bin/env python3
"""Interruption run: starts a silent install of the sample setup, kills the
setup and every program it started at a seeded moment (while it unpacks,
caches or installs), runs the same silent install again and checks that
the product is installed (Windows Installer registration) and that the
installation cache holds what a clean install leaves there. A run killed
between packages leaves the main product installed without the rest; the
second run then repairs what is installed, and a third, forced repair
(/FORCEREPAIR) must install the rest.

    /usr/bin/python3 tools/robustness/interrupt.py [--seed 1] [--runs 10] [--time-limit 900]

Uses the Wine prefix in WINEPREFIX (default build/wineprefix) and removes
the sample product from it."""
import argparse
import pathlib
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


class Interruption:
    def __init__(self, seed, number):
        self.seed = seed
        self.number = number
        self.rng = harness.seeded(seed, "interrupt", number)
        self.moment = 0.0
        self.killed = []          # command lines of the programs ended
        self.first_ended = False  # the first run was over before the kill
        self.exit_code = None
        self.installed = {}
        self.cache_problems = []
        self.missing = []         # packages the second run left out
        self.findings = []

    def reproduce(self):
        return f"--seed {self.seed} --run {self.number}"


def interrupt_once(run, interruption, log=print):
    session = run.session
    folder = session.case_folder(f"interrupt-{interruption.number:04d}")
    setup = folder / "Setup.exe"
    shutil.copy(run.sample_setup, setup)
    command_line = f'"{session.windows_path(setup)}" /SILENT="1"'
    interruption.moment = kill_moment(interruption.rng, run.clean_seconds)
    environment = harness.env(RAW_COMMAND_LINE=command_line, WATCH_DIRECTORY=session.windows_path(folder))
    first = subprocess.Popen(["wine", str(harness.WATCH_RUN)], env=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(interruption.moment)
    interruption.first_ended = first.poll() is not None
    interruption.killed = harness.end_programs(session.prefix)
    first.kill()
    first.wait()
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
    killed = sorted({c.split("\\")[-1].split()[0] for c in interruption.killed if "watch_run" not in c})
    log(f"interruption {interruption.number:3} at {interruption.moment:4.2f}s "
        f"{'(first run already over) ' if interruption.first_ended else ''}"
        f"killed [{', '.join(killed)}] -> second run exit {code} in {seconds:.1f}s, "
        f"installed {sum(interruption.installed.values())}/{len(interruption.installed)}"
        f"{' (' + ', '.join(interruption.missing) + ' after /FORCEREPAIR)' if interruption.missing else ''}, "
        f"cache {'complete' if not interruption.cache_problems else 'INCOMPLETE'}")
    for kind, text in interruption.findings:
        log(f"    FINDING [{kind}] {text[:300]}")
    run.reset()
    shutil.rmtree(folder, ignore_errors=True)
    return interruption


def run_interruptions(seed, numbers, time_limit, log=print):
    start = time.monotonic()
    results = []
    with harness.Session() as session:
        run = harness.Harness(session, log=log)
        run.prepare()
        log(f"a clean silent install takes {run.clean_seconds:.1f}s and leaves {len(run.clean_cache)} entries "
            "in its cache")
        for number in numbers:
            if time.monotonic() - start > time_limit:
                log(f"time limit reached after {len(results)} interruptions")
                break
            results.append(interrupt_once(run, Interruption(seed, number), log))
    outcomes = Counter("FAILED" if r.findings else "recovered after /FORCEREPAIR" if r.missing else "recovered"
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
    options = parser.parse_args()
    numbers = options.run or list(range(options.runs))
    results = run_interruptions(options.seed, numbers, options.time_limit)
    return 1 if any(r.findings for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
