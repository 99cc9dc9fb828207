#!/usr/bin/env python3
"""Side-by-side benchmark: this setup against the stock tools, in one run, on
the same real files (the sample's payload, the Wine prefix's system32
programs and libraries, the host's .mo message catalogues; built at run
time, each file once). It makes

- this setup with the packer's default (and with --level N when asked),
- an NSIS installer of the same files (solid LZMA, amd64-unicode stub, a
  Modern UI licence page as its first page; /S installs silently),
- 7z archives of them on the host (-mx=5 and -mx=9),

then measures in turns (each tool takes each place in the order in turn):
unpacking (Setup.exe /UNPACK, the NSIS installer /S, `7z x` of the -mx=9
archive) with the peak memory of both Windows processes, and the time to
the first window (the setup's first page, the NSIS licence page, an empty
Win32 window). It prints one Markdown table of medians and their ratios.

Checks, in the same run: every unpacked and installed tree is the payload
byte for byte, and stock 7-Zip lists, tests and extracts Setup.exe with the
payload's files. Exits 1 when a check fails.

    /usr/bin/python3 tools/bench/compare.py [--runs 5] [--build-runs 1] [--level 9]
        [--program-megabytes 86] [--text-megabytes 16]

Needs the x64 build, a Wine session with a display (see DEVELOPING.md,
Benchmarks), 7z and xdotool on the host and Debian's nsis (makensis)."""
import argparse
import collections
import datetime
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "bench"))
from conftest import INSTALLER, PACKER, RAW_RUN  # noqa: E402
from measure import EMPTY, pack_setup, require_build, time_to_window, tree_differences, unpack_setup  # noqa: E402
from peers import (NSIS_TITLE, makensis_or_exit, nsis_install, nsis_installer, seven_zip_archive,  # noqa: E402
                   seven_zip_extract)
from real_payload import SAMPLE_PAYLOAD, files_and_bytes, make_payload  # noqa: E402
from wizard_driver import remove_everything  # noqa: E402

WIZARD = (611, 550, "Varda Orbilink")
MIB = 1 << 20


def in_turns(names, run):
    """The names in the order of run `run`: each takes each place in turn."""
    shift = run % len(names)
    return names[shift:] + names[:shift]


def version(command):
    """The first line a tool prints of itself."""
    return subprocess.run(command, capture_output=True, text=True).stdout.strip().splitlines()[0]


class Bench:
    """The files of one run and what was measured of them."""

    def __init__(self, scratch, options):
        self.scratch = scratch
        self.options = options
        self.payload = scratch / "payload"
        self.setups = {"default": scratch / "BenchSetup.exe"}
        if options.level is not None:
            self.setups[f"--level {options.level}"] = scratch / f"BenchSetup{options.level}.exe"
        self.archives = {level: scratch / f"bench-mx{level}.7z" for level in (5, 9)}
        self.out = {name: scratch / f"out-{name}" for name in ("setup", "nsis", "7z", "by-7z")}
        self.nsis = None
        self.times = collections.defaultdict(list)
        self.failures = []

    def build(self):
        """Makes every setup file and archive, --build-runs times in turns;
        the seconds each took."""
        makers = {f"setup {name}": (self.pack, name) for name in self.setups}
        makers["nsis"] = (self.make_nsis,)
        makers.update({f"7z -mx={level}": (self.make_archive, level) for level in self.archives})
        for run in range(self.options.build_runs):
            for name in in_turns(list(makers), run):
                maker, *arguments = makers[name]
                self.times[f"build {name}"].append(maker(*arguments))

    def pack(self, name):
        options = [] if name == "default" else name.split()
        return pack_setup(self.payload, self.setups[name], *options)

    def make_nsis(self):
        self.nsis, seconds = nsis_installer(self.payload, self.scratch, self.out["nsis"])
        return seconds

    def make_archive(self, level):
        self.archives[level].unlink(missing_ok=True)
        return seven_zip_archive(self.payload, self.archives[level], level)

    def check_trees(self, what, folder):
        differences = tree_differences(self.payload, folder)
        if differences:
            self.failures.append(f"{what} is not the payload: " + "; ".join(differences[:5]))

    def check_stock_7zip(self):
        """Stock 7-Zip lists, tests and extracts the default setup file."""
        setup = self.setups["default"]
        listed = subprocess.run(["7z", "l", "-slt", str(setup)], capture_output=True, text=True)
        paths = {line[7:].replace("\\", "/") for line in listed.stdout.splitlines() if line.startswith("Path = ")}
        missing = [p.relative_to(self.payload).as_posix() for p in self.payload.rglob("*")
                   if p.is_file() and p.relative_to(self.payload).as_posix() not in paths]
        if listed.returncode != 0 or missing:
            self.failures.append(f"7z l {setup.name} (exit {listed.returncode}) does not list "
                                 f"{len(missing)} files: {missing[:3]}")
        tested = subprocess.run(["7z", "t", str(setup)], capture_output=True, text=True)
        if tested.returncode != 0 or "Everything is Ok" not in tested.stdout:
            self.failures.append(f"7z t {setup.name} failed: {tested.stdout[-500:]}{tested.stderr[-500:]}")
        extracted = subprocess.run(["7z", "x", "-y", "-bd", f"-o{self.out['by-7z']}", str(setup)],
                                   capture_output=True, text=True)
        if extracted.returncode != 0:
            self.failures.append(f"7z x {setup.name} failed: {extracted.stderr[-500:]}")
        self.check_trees(f"7z x of {setup.name}", self.out["by-7z"])

    def unpack_in_turns(self, run):
        for name in in_turns(["setup", "nsis", "7z"], run):
            shutil.rmtree(self.out[name], ignore_errors=True)
            if name == "setup":
                seconds, peak = unpack_setup(self.setups["default"], self.out[name])
                self.check_trees(f"/UNPACK's tree (run {run + 1})", self.out[name])
            elif name == "nsis":
                seconds, peak = nsis_install(self.nsis)
                self.check_trees(f"the NSIS installer's tree (run {run + 1})", self.out[name])
            else:
                seconds, peak = seven_zip_extract(self.archives[9], self.out[name]), None
            self.times[f"unpack {name}"].append(seconds)
            if peak is not None:
                self.times[f"peak {name}"].append(peak / 1024)

    def windows_in_turns(self, run):
        programs = {"setup": (self.setups["default"], *WIZARD), "nsis": (self.nsis, None, None, NSIS_TITLE),
                    "empty": (EMPTY, WIZARD[0], WIZARD[1], "Empty window")}
        for name in in_turns(list(programs), run):
            self.times[f"window {name}"].append(time_to_window(*programs[name])[0])


def table(bench):
    """The Markdown table: a row a pair, this setup's median against the peer's."""
    t = {name: statistics.median(values) for name, values in bench.times.items()}
    size = {f"setup {name}": path.stat().st_size / MIB for name, path in bench.setups.items()}
    size["nsis"] = bench.nsis.stat().st_size / MIB
    size.update({f"7z -mx={level}": path.stat().st_size / MIB for level, path in bench.archives.items()})
    stock = [("nsis", "NSIS installer"), ("7z -mx=5", "`7z a -mx=5` (host)"), ("7z -mx=9", "`7z a -mx=9` (host)")]
    groups = []
    for name in bench.setups:
        label = "" if name == "default" else f", `{name}`"
        groups.append((f"`Setup.exe` size{label}", size[f"setup {name}"], "MiB",
                       [(peer, size[key]) for key, peer in stock]))
        groups.append((f"time to build it{label}", t[f"build setup {name}"], "s",
                       [(peer, t[f"build {key}"]) for key, peer in stock]))
    groups.append(("unpack: `Setup.exe /UNPACK`", t["unpack setup"], "s",
                   [("NSIS silent install (`/S`)", t["unpack nsis"]),
                    ("`7z x` of the -mx=9 archive (host)", t["unpack 7z"])]))
    groups.append(("first window: the first page", t["window setup"], "s",
                   [("NSIS MUI2 licence page", t["window nsis"]), ("an empty Win32 window", t["window empty"])]))
    groups.append(("peak memory of `/UNPACK`", t["peak setup"], "MiB", [("NSIS silent install", t["peak nsis"])]))
    lines = ["| Measure | This setup | Peer | Peer's figure | This setup ÷ peer |", "|---|---|---|---|---|"]
    for measure, ours, unit, peers in groups:
        for index, (peer, theirs) in enumerate(peers):
            first = index == 0
            lines.append(f"| {measure if first else ''} | {f'{ours:.2f} {unit}' if first else ''} | {peer} | "
                         f"{theirs:.2f} {unit} | {ours / theirs:.2f}× |")
    return "\n".join(lines)


def report(bench, options):
    files, payload_bytes = files_and_bytes(bench.payload)
    print(f"Payload: {payload_bytes / MIB:.1f} MiB in {files} files (the sample's, {options.program_megabytes} MiB "
          f"of the Wine prefix's system32 programs and libraries, {options.text_megabytes} MiB of the host's "
          f".mo catalogues). {os.cpu_count()} cores, {version(['wine', '--version'])}, "
          f"NSIS {version(['makensis', '-VERSION'])}, {version(['7z']).split(' : ')[0]}, "
          f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC. Medians of {options.runs} runs "
          f"in turns ({options.build_runs} build{'s' if options.build_runs > 1 else ''} of each).")
    print()
    print(table(bench))
    print()
    print("Runs:")
    print("```")
    for name, values in bench.times.items():
        print(f"{name:18} {' '.join(f'{value:.2f}' for value in values)}")
    print("```")
    print()
    print("Checks: " + ("every unpacked and installed tree is the payload byte for byte; stock 7-Zip lists, "
                        "tests and extracts `Setup.exe`." if not bench.failures else "FAILED"))
    for failure in bench.failures:
        print(f"- {failure}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each unpack and first window")
    parser.add_argument("--build-runs", type=int, default=1, help="builds of each setup file and archive")
    parser.add_argument("--level", type=int, help="also pack a setup with this --level")
    parser.add_argument("--program-megabytes", type=int, default=86)
    parser.add_argument("--text-megabytes", type=int, default=16)
    options = parser.parse_args()
    require_build("compare", PACKER, INSTALLER, RAW_RUN, EMPTY, SAMPLE_PAYLOAD)
    for tool in ("7z", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"compare: {tool} is missing on the host")
    makensis_or_exit("compare")
    remove_everything()
    with tempfile.TemporaryDirectory(prefix="bench-compare-", dir=ROOT / "build") as scratch:
        bench = Bench(pathlib.Path(scratch), options)
        make_payload(bench.payload, options.program_megabytes * MIB, options.text_megabytes * MIB)
        bench.build()
        bench.check_stock_7zip()
        for run in range(options.runs):
            bench.unpack_in_turns(run)
            bench.windows_in_turns(run)
        report(bench, options)
    return 1 if bench.failures else 0


if __name__ == "__main__":
    sys.exit(main())
