#!/usr/bin/env python3
"""Seeded robustness run: damages the sample setup's inputs one at a time,
runs each damaged setup (or the launcher) under Wine and reports crashes,
hangs, runs without a clear outcome and writes outside the installation
cache, the unpack folder and the temporary folders.

    /usr/bin/python3 tools/robustness/mutate.py [--seed 1] [--cases 70] [--time-limit 1200]
        [--kinds archive,config,...] [--case N ...]

Cases take the kinds in turn; case N of a seed is always the same damage,
so `--seed S --case N` repeats one. Uses the Wine prefix in WINEPREFIX
(default build/wineprefix) and removes the sample product from it."""
import argparse
import functools
import re
import pathlib
import shutil
import sys
import time
from collections import Counter

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness  # noqa: E402
import mutators  # noqa: E402

KINDS = ["archive", "config", "skin", "language", "png", "cmdline", "launcher"]
SILENT = '/SILENT="1"'
COMMAND_LINES = [
    SILENT,
    SILENT + ' /LANG="1031"',
    SILENT + ' /EXCLUDE="DIALER.MSI;CONNECTSETUP.EXE"',
    SILENT + ' /TARGET="target"',
    SILENT + ' /LOG="OFF" /DISABLE="AUTORUN;WEBUPDATE"',
    SILENT + ' /MSI_CUSTOM_OPTIONS="ORBILINK.MSI;ALLUSERS=1"',
    SILENT + ' /PATCH="update.msp"',
    SILENT + ' /REINSTALLMODE="vomus" /FORCEREPAIR',
    SILENT + ' /MERGE="merge.icf"',
    '/UNPACK="unpacked"',
    '/U',
    SILENT + ' /X',
]
LAUNCHER_SETTINGS = (
    "; Varda Orbilink medium\n[installer]\n"
    "componentGUID={6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E21}\n"
    "installerEXE=Setup\\Setup.exe\n"
    "productVersion=2.1.14\n"
    "productUpgradeCode={6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E01}\n"
    "productClassName=Orbilink\n"
    "launchParameters=/exit-after=20000\n"
    "driverUpgradeCode={6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E02}\n"
    "driverVersion=1.4.0\n"
    "updateCommand=/X\n").encode()


class Case:
    def __init__(self, seed, index):
        self.seed = seed
        self.index = index
        self.kind = KINDS[index % len(KINDS)]
        self.number = index // len(KINDS)
        self.name = f"case-{index:05d}"
        self.rng = harness.seeded(seed, self.kind, self.number)
        self.what = ""
        self.writes_in_folder = False  # the command line names a folder (UNPACK, TARGET)
        self.expects_install = False

    def reproduce(self):
        return f"--seed {self.seed} --case {self.index}"


class Mutation:
    """Builds and runs the damaged input of each case."""

    def __init__(self, run):
        self.run = run
        self.payload = run.session.folder / "payload"
        shutil.copytree(harness.SAMPLE_PAYLOAD, self.payload)
        self.sample_bytes = run.sample_setup.read_bytes()
        self.archive_at = harness.archive_offset(self.sample_bytes)

    def damaged_setup(self, relative, damage):
        """The sample setup packed with one payload file damaged; the file
        is put back afterwards."""
        path = self.payload / relative
        original = path.read_bytes()
        try:
            damaged, what = damage(path.read_bytes())
            path.write_bytes(damaged)
            output = self.run.session.folder / "damaged.exe"
            self.run.pack(self.payload, output)
            data = output.read_bytes()
            output.unlink()
            return data, what
        finally:
            path.write_bytes(original)

    def case(self, case):
        rng = case.rng
        kind = case.kind
        silent = True
        line = SILENT
        extra = {}
        if kind == "archive":
            archive, what = mutators.damage_archive(rng, self.sample_bytes[self.archive_at:])
            setup, case.what = self.sample_bytes[:self.archive_at] + archive, f"archive: {what}"
            case.expects_install = True
        elif kind in ("config", "skin", "language", "png"):
            relative, line = self.target(case)
            damage = mutators.damage_png if kind == "png" else mutators.damage_utf16_file
            setup, what = self.damaged_setup(relative, lambda data: damage(rng, data))
            case.what = f"{relative}: {what}"
            # Some runs show the wizard, so that drawing and texts meet the damage.
            silent = rng.random() < (0.3 if kind == "png" else 0.7)
            if not silent:
                line = line.replace(SILENT, "").strip()
            case.expects_install = silent
        elif kind == "cmdline":
            setup = self.sample_bytes
            line, case.what, extra = self.command_line(case)
            silent = line.startswith(SILENT + " ") or line == SILENT
            silent = silent and "/S=" not in line.upper()[len(SILENT):] and "/SILENT=" not in line.upper()[len(SILENT):]
            # An unpack or install folder named on the command line lies in
            # the case's folder (relative names start there): writes there
            # are what was asked for.
            case.writes_in_folder = re.search(r"/(U|UNPACK|T|TARGET)\b", line.upper()) is not None
        else:
            damaged, what = mutators.damage_8bit_file(rng, LAUNCHER_SETTINGS)
            case.what = f"autorun.inf: {what}"
            return self.run.run_launcher_case(case, damaged)
        return self.run.run_setup_case(case, setup, line, silent, extra)

    def target(self, case):
        """(payload file to damage, command line) of a file case."""
        rng = case.rng
        if case.kind == "config":
            return "Installer/Configuration.icf", SILENT
        if case.kind == "skin":
            return "Installer/Graphic/Skin.icf", SILENT
        if case.kind == "language":
            pick = rng.random()
            if pick < 0.6:
                return "Installer/Language/Installer_eng.txt", SILENT
            if pick < 0.8:
                return "Installer/Language/Installer_ger.txt", SILENT + ' /LANG="1031"'
            package = rng.choice(["Orbilink", "Driver", "Dialer", "Connect"])
            return f"Packages/{package}/Language/{package}_2057.txt", SILENT
        images = sorted(p.relative_to(self.payload).as_posix() for p in self.payload.rglob("*.png"))
        return rng.choice(images), SILENT

    def command_line(self, case):
        rng = case.rng
        base = rng.choice(COMMAND_LINES)
        extra = {}
        if "MERGE" in base:
            config = (self.payload / "Installer" / "Configuration.icf").read_bytes()
            merge, what = mutators.damage_utf16_file(rng, config)
            extra["merge.icf"] = merge
            return base, f"command line {base!r}, merge file: {what}", extra
        for _ in range(20):
            line, what = mutators.damage_command_line(rng, base)
            # Keep damaged paths off drive Z: (the Linux root) and off
            # network and device paths: the run must stay in its folders.
            upper = line.upper()
            # A command line cannot carry NUL or unpaired surrogates.
            if "\0" in line or any(0xD800 <= ord(c) <= 0xDFFF for c in line):
                continue
            if "Z:" not in upper and "\\\\" not in line and "//" not in line:
                return line, f"command line {base!r}: {what}", extra
        return base, f"command line {base!r} (undamaged)", extra


def summarise(outcomes, seconds, log=print):
    log("")
    log(f"cases run: {len(outcomes)} in {seconds:.0f} s")
    by_kind = {}
    for outcome in outcomes:
        by_kind.setdefault(outcome.case.kind, Counter())[outcome.kind] += 1
    for kind in KINDS:
        if kind in by_kind:
            parts = ", ".join(f"{name} {count}" for name, count in by_kind[kind].most_common())
            log(f"  {kind:9} {sum(by_kind[kind].values()):4}: {parts}")
    findings = [(outcome, f) for outcome in outcomes for f in outcome.findings]
    log(f"findings: {len(findings)}")
    for outcome, (kind, text) in findings:
        log(f"  [{kind}] {outcome.case.reproduce()} ({outcome.case.kind}) {outcome.case.what[:160]}")
        log(f"      {text[:300]}")
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, default=70)
    parser.add_argument("--time-limit", type=float, default=1200, help="seconds; no new case starts after it")
    parser.add_argument("--case-time-limit", type=float, default=90, help="seconds before a run counts as hung")
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--case", type=int, action="append", help="run only this case number (repeatable)")
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    kinds = set(options.kinds.split(","))
    indexes = options.case or [i for i in range(options.cases * len(KINDS)) if KINDS[i % len(KINDS)] in kinds]
    indexes = indexes[:options.cases] if not options.case else indexes
    outcomes = run_cases(options.seed, indexes, options.time_limit, options.case_time_limit, options.verbose)
    return 1 if any(outcome.findings for outcome in outcomes) else 0


def run_cases(seed, indexes, time_limit, case_time_limit=90, verbose=True, log=functools.partial(print, flush=True)):
    start = time.monotonic()
    outcomes = []
    with harness.Session() as session:
        run = harness.Harness(session, case_time_limit, log=log)
        run.prepare()
        mutation = Mutation(run)
        for index in indexes:
            if time.monotonic() - start > time_limit:
                log(f"time limit reached after {len(outcomes)} cases")
                break
            case = Case(seed, index)
            try:
                outcome = mutation.case(case)
            except Exception as error:  # the harness's own trouble: report it, go on
                log(f"{case.name} {case.kind}: the harness failed: {error!r} ({case.what[:100]})")
                run.reset()
                continue
            outcomes.append(outcome)
            if verbose or outcome.findings:
                log(f"{case.name} {case.kind:8} {outcome.seconds:5.1f}s {str(outcome)[:70]:70} | {case.what[:110]}")
                for kind, text in outcome.findings:
                    log(f"    FINDING [{kind}] {text[:300]}")
        summarise(outcomes, time.monotonic() - start, log)
    return outcomes


if __name__ == "__main__":
    sys.exit(main())
