#!/usr/bin/env python3
"""Unpack benchmark: the real setup program unpacking its payload with
/UNPACK (the sample's own files plus ~100 MB of package files in ~2000
files) against the host's 7z extracting the same archive. Prints both times,
their ratio and the setup process's peak memory, and checks the unpacked
tree against the payload.

    /usr/bin/python3 tools/bench/unpack.py [--files 2000] [--megabytes 100] [--runs 3]

Needs the x64 build and a Wine session (see the README's Benchmarks section)."""
import argparse
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "bench"))
from conftest import BUILD, MARKER, PACKER, RAW_RUN, wine_env, windows  # noqa: E402
from extract import make_payload  # noqa: E402
from measure import timed  # noqa: E402

INSTALLER = BUILD / "app" / "Installer.exe"
SAMPLE_PAYLOAD = BUILD / "sample" / "payload"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    for needed in (PACKER, INSTALLER, RAW_RUN, SAMPLE_PAYLOAD):
        if not needed.exists():
            sys.exit(f"unpack: {needed} is missing; run: bash tools/build.sh x64")
    env = wine_env()
    with tempfile.TemporaryDirectory(prefix="bench-unpack-") as scratch:
        scratch = pathlib.Path(scratch)
        payload = scratch / "payload"
        shutil.copytree(SAMPLE_PAYLOAD, payload)
        make_payload(payload, options.files, options.megabytes)
        payload_bytes = sum(p.stat().st_size for p in payload.rglob("*") if p.is_file())
        setup = scratch / "Setup.exe"
        subprocess.run(["wine", str(PACKER), "--program", str(INSTALLER), "--payload", str(payload),
                        "--output", str(setup)], env=env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = setup.read_bytes()
        archive = scratch / "payload.7z"
        archive.write_bytes(data[data.find(MARKER) + len(MARKER):])
        del data

        ours_folder = scratch / "out-setup"
        theirs_folder = scratch / "out-7z"
        ours, theirs, peaks = [], [], []
        for _ in range(options.runs):
            for folder in (ours_folder, theirs_folder):
                shutil.rmtree(folder, ignore_errors=True)
            run_env = dict(env, RAW_COMMAND_LINE=f'"{windows(setup)}" /UNPACK="{windows(ours_folder)}"')
            seconds, peak, output = timed(["wine", str(RAW_RUN)], run_env, setup.name)
            if "exit 0" not in output:
                sys.exit(f"unpack: the setup did not unpack its payload ({output.strip()})")
            ours.append(seconds)
            peaks.append(peak)
            start = time.monotonic()
            subprocess.run(["7z", "x", "-y", "-bd", f"-o{theirs_folder}", str(archive)], check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            theirs.append(time.monotonic() - start)
        same = subprocess.run(["diff", "-r", "-q", str(payload), str(ours_folder)],
                              capture_output=True).returncode == 0
        archive_mb = archive.stat().st_size / 1048576

    o, t = statistics.median(ours), statistics.median(theirs)
    print(f"payload: {payload_bytes / 1048576:.1f} MiB in {options.files} package files plus the sample's, "
          f"archive {archive_mb:.1f} MiB")
    print(f"Setup.exe /UNPACK under Wine (median of {options.runs}): {o:.2f} s  [{', '.join(f'{s:.2f}' for s in ours)}]")
    print(f"7z x on the host             (median of {options.runs}): {t:.2f} s  [{', '.join(f'{s:.2f}' for s in theirs)}]")
    print(f"ratio: {o / t:.2f} (target at most 1.5)")
    print(f"peak memory of the setup process: {max(peaks) / 1024:.0f} MiB")
    print(f"unpacked tree identical to the payload: {'yes' if same else 'NO'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
