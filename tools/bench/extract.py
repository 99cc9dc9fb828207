#!/usr/bin/env python3
"""Extraction benchmark: a ~100 MB payload of ~2000 files in one solid block,
unpacked by the setup's extractor (ExtractAll, under Wine) and by the host's
7z. Prints both times, their ratio and the extracting process's peak memory.

    python3 tools/bench/extract.py [--files 2000] [--megabytes 100] [--runs 3]
"""
import argparse
import pathlib
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from conftest import MARKER, PACKER, PROBE, wine_env  # noqa: E402

WORDS = [b"setup ", b"package ", b"install ", b"cache ", b"folder ", b"skin ",
         b"language ", b"repair ", b"product ", b"version\n"]


def make_payload(folder, files, megabytes):
    """Files of mixed sizes; most compress like program data, a tenth is random."""
    rng = random.Random(2026)
    total = megabytes * 1024 * 1024
    sizes = [rng.randint(1, 100) for _ in range(files)]
    scale = total / sum(sizes)
    for index, weight in enumerate(sizes):
        size = max(1, int(weight * scale))
        path = folder / "Packages" / "Product" / f"dir{index % 40:02d}" / f"file{index:04d}.bin"
        path.parent.mkdir(parents=True, exist_ok=True)
        if index % 10 == 0:
            data = rng.randbytes(size)
        else:
            chunks = []
            length = 0
            while length < size:
                word = WORDS[rng.randrange(len(WORDS))] + str(rng.randrange(1000)).encode()
                chunks.append(word)
                length += len(word)
            data = b"".join(chunks)[:size]
        path.write_bytes(data)


def timed(command, env=None):
    """(seconds, peak resident kilobytes) of one run of command."""
    start = time.monotonic()
    completed = subprocess.run(["/usr/bin/time", "-v", *command], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if completed.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}\n{completed.stderr[-2000:]}")
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", completed.stderr).group(1))
    return seconds, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    for needed in (PACKER, PROBE):
        if not needed.exists():
            sys.exit(f"{needed} is missing: run bash tools/build.sh x64")

    env = wine_env()
    subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with tempfile.TemporaryDirectory(prefix="bench-extract-") as scratch:
        scratch = pathlib.Path(scratch)
        payload = scratch / "payload"
        make_payload(payload, options.files, options.megabytes)
        payload_bytes = sum(p.stat().st_size for p in payload.rglob("*") if p.is_file())

        setup = scratch / "Setup.exe"
        start = time.monotonic()
        packed = subprocess.run(["wine", str(PACKER), "--program", str(PROBE), "--payload", str(payload),
                                 "--output", str(setup), "--skip-checks"], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True)
        pack_seconds = time.monotonic() - start
        if packed.returncode != 0:
            sys.exit(packed.stderr)
        data = setup.read_bytes()
        archive = scratch / "payload.7z"
        archive.write_bytes(data[data.find(MARKER) + len(MARKER):])
        del data
        block = subprocess.run(["7z", "l", "-slt", str(archive)], capture_output=True, text=True).stdout
        blocks = int(re.search(r"^Blocks = (\d+)", block, re.M).group(1))

        ours, theirs = [], []
        for run in range(options.runs):
            for folder in ("out-ours", "out-7z"):
                shutil.rmtree(scratch / folder, ignore_errors=True)
            ours.append(timed(["wine", str(setup), "extract-all", str(scratch / "out-ours")], env=env))
            theirs.append(timed(["7z", "x", "-y", "-bd", f"-o{scratch / 'out-7z'}", str(archive)]))
        archive_mb = archive.stat().st_size / 1048576
        same = subprocess.run(["diff", "-r", "-q", str(payload), str(scratch / "out-ours")],
                              capture_output=True).returncode == 0

    ours_time = statistics.median(t for t, _ in ours)
    theirs_time = statistics.median(t for t, _ in theirs)
    peak_mb = max(p for _, p in ours) / 1024
    block_mb = payload_bytes / (1024 * 1024) / blocks
    print(f"payload: {options.files} files, {payload_bytes / 1048576:.1f} MiB, {blocks} solid block(s), "
          f"archive {archive_mb:.1f} MiB, packed in {pack_seconds:.1f} s")
    print(f"ExtractAll under Wine (median of {options.runs}): {ours_time:.2f} s  "
          f"[{', '.join(f'{t:.2f}' for t, _ in ours)}]")
    print(f"7z x on the host     (median of {options.runs}): {theirs_time:.2f} s  "
          f"[{', '.join(f'{t:.2f}' for t, _ in theirs)}]")
    print(f"ratio: {ours_time / theirs_time:.2f} (target at most 1.5)")
    print(f"peak memory of the extracting process: {peak_mb:.0f} MiB; largest solid block {block_mb:.0f} MiB; "
          f"peak/block {peak_mb / block_mb:.2f} (target under 2)")
    print(f"extracted tree identical to the payload: {'yes' if same else 'NO'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
