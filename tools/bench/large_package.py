#!/usr/bin/env python3
"""Large-package benchmark: the sample setup with one package grown to about
a gigabyte (the sample's program package, ConnectSetup.exe, carrying
real-looking data behind its image: Windows executables, generated text and
incompressible bytes, built at run time), measured in two runs:

- a silent install (/SILENT="1"): its wall time and the setup process's peak
  memory while it caches and installs every package;
- an install through the wizard, clicked through as a user does, with
  stall_probe timing how long the wizard's window takes to answer: the
  longest stall while the progress page shows and the large package is being
  cached, and the longest before it.

    /usr/bin/python3 tools/bench/large_package.py [--megabytes 1024] [--pack-only]
        [--packer-options "--threads 1"]

--pack-only stops after packing: it prints the packing time and the setup
file's size, and skips both installs.

Needs the x64 build and a Wine session with the virtual display (see the
DEVELOPING.md, Benchmarks)."""
import argparse
import os
import pathlib
import shutil
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "bench"))
from conftest import BUILD, INSTALLER, PACKER, RAW_RUN, wine_env, windows  # noqa: E402
from measure import pack_setup, require_build, timed  # noqa: E402
from real_payload import SAMPLE_PAYLOAD  # noqa: E402
from unpack import make_large_package  # noqa: E402
from wizard_driver import (CONNECT_MARKER, PRODUCTS, Wizard, installed, remove_everything,  # noqa: E402
                           stop)

PROBE = BUILD / "tests" / "stall_probe.exe"
LARGE = pathlib.Path("Packages") / "Connect" / "Setup" / "ConnectSetup.exe"


def grow_program(payload, megabytes, scratch):
    """Appends about `megabytes` MB of real-looking data to the program package."""
    make_large_package(scratch, megabytes)
    with open(payload / LARGE, "ab") as program:
        for piece in sorted(p for p in (scratch / "Packages" / "Large").rglob("*") if p.is_file()):
            with open(piece, "rb") as data:
                shutil.copyfileobj(data, program, 1 << 20)
    shutil.rmtree(scratch / "Packages")


def everything_installed():
    return all(installed(name) for name in PRODUCTS) and CONNECT_MARKER.exists()


def clean():
    remove_everything()
    CONNECT_MARKER.unlink(missing_ok=True)
    cache = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c" / "ProgramData" / "Installations"
    shutil.rmtree(cache, ignore_errors=True)


def silent_install(setup):
    clean()
    env = dict(wine_env(), RAW_COMMAND_LINE=f'"{windows(setup)}" /SILENT="1"')
    seconds, peak, output = timed(["wine", str(RAW_RUN)], env, setup.name)
    stop("Orbilink.exe")
    if "exit 0" not in output or not everything_installed():
        sys.exit(f"large_package: the silent install did not install everything ({output.strip()})")
    return seconds, peak


def wizard_install(setup):
    """(longest stall before the progress page, longest while it shows, probes,
    seconds on the progress page)."""
    clean()
    wizard = Wizard(program=setup, runner=PROBE)
    try:
        page = wizard.page(seconds=120)
        wizard.install(page)
        progress_from = time.time()
        lines = wizard.output_lines(seconds=1800)
        progress_seconds = time.time() - progress_from
    finally:
        wizard.close()
        stop("Orbilink.exe")
    if "exit 0" not in lines or not everything_installed():
        sys.exit(f"large_package: the wizard's install did not install everything ({lines[-3:]})")
    stalls = [(float(w[1]), float(w[2])) for w in (line.split() for line in lines) if w and w[0] == "stall"]
    summary = next(line.split() for line in lines if line.startswith("probes "))
    before = max((ms for at, ms in stalls if at < progress_from), default=0.0)
    during = max((ms for at, ms in stalls if at >= progress_from), default=0.0)
    return before, during, int(summary[1]), progress_seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--pack-only", action="store_true", help="pack and time it, install nothing")
    parser.add_argument("--packer-options", default="", help="more packer options, split at spaces")
    options = parser.parse_args()
    require_build("large_package", PACKER, INSTALLER, RAW_RUN, PROBE, SAMPLE_PAYLOAD)
    with tempfile.TemporaryDirectory(prefix="bench-large-", dir=ROOT / "build") as scratch:
        scratch = pathlib.Path(scratch)
        payload = scratch / "payload"
        shutil.copytree(SAMPLE_PAYLOAD, payload)
        grow_program(payload, options.megabytes, scratch)
        # A name of this run's own: peak memory is sampled by process name,
        # and other runs on the machine may be running a Setup.exe too.
        setup = scratch / f"Setup-{os.getpid()}.exe"
        packed_seconds = pack_setup(payload, setup, *options.packer_options.split())
        print(f"payload: the sample with {LARGE.name} grown to {(payload / LARGE).stat().st_size / 1048576:.0f} MiB; "
              f"Setup.exe {setup.stat().st_size / 1048576:.1f} MiB, packed in {packed_seconds:.0f} s")
        if options.pack_only:
            return 0

        seconds, peak = silent_install(setup)
        print(f"silent install: {seconds:.1f} s, peak memory of the setup process {peak / 1024:.0f} MiB")

        before, during, probes, progress_seconds = wizard_install(setup)
        print(f"wizard install: {probes} probes of the wizard's window; longest stall "
              f"{during:.0f} ms while the progress page showed ({progress_seconds:.0f} s), "
              f"{before:.0f} ms before it (stalls under 20 ms are not reported and count as 0)")
    clean()
    return 0


if __name__ == "__main__":
    sys.exit(main())
