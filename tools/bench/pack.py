#!/usr/bin/env python3
"""Pack benchmark: the packer on real files (the Wine prefix's system32
programs and libraries, the host's .mo message catalogues) with one thread
and with its default (one per core), against `7z a -mx=9` of the same files
on the host, in the same run. Prints the times, the sizes and their ratios,
and checks that both setup files are the same bytes.

    /usr/bin/python3 tools/bench/pack.py [--program-megabytes 60] [--text-megabytes 20]
        [--level 5] [--block-megabytes 24]

Needs the x64 build and a Wine session (see DEVELOPING.md, Benchmarks)."""
import argparse
import os
import pathlib
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "bench"))
from conftest import INSTALLER  # noqa: E402
from measure import pack_setup  # noqa: E402
from peers import seven_zip_archive  # noqa: E402
from real_payload import files_and_bytes, make_payload  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-megabytes", type=int, default=60)
    parser.add_argument("--text-megabytes", type=int, default=20)
    parser.add_argument("--level", type=int, default=5)
    parser.add_argument("--block-megabytes", type=int, default=24)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="bench-pack-", dir=ROOT / "build") as scratch:
        scratch = pathlib.Path(scratch)
        payload = scratch / "payload"
        make_payload(payload, options.program_megabytes << 20, options.text_megabytes << 20)
        files, payload_bytes = files_and_bytes(payload)
        print(f"payload: {payload_bytes} bytes in {files} files; "
              f"level {options.level}, blocks of {options.block_megabytes} MB; {os.cpu_count()} cores")
        common = ["--level", str(options.level), "--block-megabytes", str(options.block_megabytes), "--skip-checks"]
        one = scratch / "One.exe"
        seconds_one = pack_setup(payload, one, "--threads", "1", *common)
        every = scratch / "Every.exe"
        seconds_every = pack_setup(payload, every, *common)
        archive = scratch / "stock.7z"
        seconds_7z = seven_zip_archive(payload, archive, 9)
        same = one.read_bytes() == every.read_bytes()
        size, size_7z = every.stat().st_size, archive.stat().st_size
        print(f"packer, 1 thread:      {seconds_one:6.1f} s, Setup.exe {one.stat().st_size} bytes")
        print(f"packer, default:       {seconds_every:6.1f} s, Setup.exe {size} bytes")
        print(f"7z a -mx=9 (host):     {seconds_7z:6.1f} s, archive {size_7z} bytes")
        print(f"speed-up of the default over 1 thread: {seconds_one / seconds_every:.2f}")
        program = INSTALLER.stat().st_size
        print(f"time ratio to 7z -mx=9: {seconds_every / seconds_7z:.2f}; size ratio: {size / size_7z:.3f} "
              f"({(size - program) / size_7z:.3f} without the {program}-byte setup program)")
        print(f"the two setup files are the same bytes: {'yes' if same else 'NO'}")
        return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
