#!/usr/bin/env python3
"""Unpack benchmark: the real setup program unpacking its payload with
/UNPACK, side by side in one run with `7z x` of a stock 7-Zip archive of the
same files on the host and with a stock NSIS installer of the same files
(solid LZMA, 16 MB dictionary, amd64-unicode stub) installing silently under
the same Wine. Prints the times, their ratios and each Windows process's peak
memory, and checks the unpacked tree against the payload.

The payload is the sample's own files, ~100 MB in ~2000 small package files,
and with --package-megabytes one large package of real-looking data (Wine's
own system libraries and programs, generated text, incompressible bytes),
built at run time. With --program-megabytes and --text-megabytes the small
files are real ones instead, as pack.py gathers them (Wine's system32
libraries and the host's message catalogues).

    /usr/bin/python3 tools/bench/unpack.py [--files 2000] [--megabytes 100]
        [--program-megabytes 86 --text-megabytes 16]
        [--package-megabytes 1024] [--runs 3] [--peers 7z,nsis] [--block-megabytes N]
        [--packer-options "--level 9"]

--peers none measures the setup alone (its time and peak memory).

Needs the x64 build, a Wine session (see DEVELOPING.md, Benchmarks) and,
for the NSIS comparison, Debian's nsis package (makensis)."""
import argparse
import os
import pathlib
import random
import shutil
import statistics
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "bench"))
from conftest import INSTALLER, PACKER, RAW_RUN, wine_env  # noqa: E402
from extract import make_payload  # noqa: E402
from measure import pack_setup, require_build, tree_differences, unpack_setup  # noqa: E402
from peers import nsis_install, nsis_installer, seven_zip_archive, seven_zip_extract  # noqa: E402
from real_payload import SAMPLE_PAYLOAD, make_payload as make_real_payload  # noqa: E402


WORDS = ["setup", "package", "install", "cache", "folder", "version", "component", "registry", "feature",
         "<File Id=", "Source=", "KeyPath=\"yes\"/>", "error", "warning", "0x8007", "\n", "\n  "]


def make_large_package(folder, megabytes):
    """One package of about `megabytes` MB: two fifths Windows executables
    (Wine's system folder, copied round after round), two fifths text, one
    fifth incompressible bytes."""
    rng = random.Random(1024)
    target = megabytes * 1024 * 1024
    package = folder / "Packages" / "Large"
    system = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c" / "windows" / "system32"
    programs = sorted(p for p in system.iterdir() if p.suffix.lower() in (".dll", ".exe") and p.is_file())
    written = 0
    round_ = 0
    while written < target * 2 // 5:
        for program in programs:
            if written >= target * 2 // 5:
                break
            destination = package / "Setup" / f"bin{round_:02d}" / program.name
            destination.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(program, destination)
            written += destination.stat().st_size
        round_ += 1
    for number in range(max(1, megabytes // 64)):
        lines = []
        size = 0
        share = target * 2 // 5 // max(1, megabytes // 64)
        while size < share:
            line = " ".join(rng.choice(WORDS) for _ in range(12)) + f" {rng.randrange(100000)}\n"
            lines.append(line)
            size += len(line)
        path = package / "Setup" / "docs" / f"manual-{number:03d}.xml"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(lines))
        written += size
    data = package / "Setup" / "data.cab"
    data.write_bytes(rng.randbytes(max(0, target - written)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--package-megabytes", type=int, default=0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--peers", default="7z,nsis", help="7z, nsis, both (the default) or none")
    parser.add_argument("--block-megabytes", type=int, default=0, help="the packer's block size in MB (0: the packer's default)")
    parser.add_argument("--program-megabytes", type=int, default=0, help="real programs instead of generated files")
    parser.add_argument("--text-megabytes", type=int, default=0, help="real message catalogues beside them")
    parser.add_argument("--packer-options", default="", help="more packer options, split at spaces")
    options = parser.parse_args()
    require_build("unpack", PACKER, INSTALLER, RAW_RUN, SAMPLE_PAYLOAD)
    with tempfile.TemporaryDirectory(prefix="bench-unpack-", dir=ROOT / "build") as scratch:
        scratch = pathlib.Path(scratch)
        payload = scratch / "payload"
        real = options.program_megabytes or options.text_megabytes
        if real:
            make_real_payload(payload, options.program_megabytes << 20, options.text_megabytes << 20)
        else:
            shutil.copytree(SAMPLE_PAYLOAD, payload)
            make_payload(payload, options.files, options.megabytes)
        if options.package_megabytes:
            make_large_package(payload, options.package_megabytes)
        payload_bytes = sum(p.stat().st_size for p in payload.rglob("*") if p.is_file())
        # A name of this run's own: peak memory is sampled by process name,
        # and other runs on the machine may be running a Setup.exe too.
        setup = scratch / f"Setup-{os.getpid()}.exe"
        blocks = ["--block-megabytes", str(options.block_megabytes)] if options.block_megabytes else []
        pack_setup(payload, setup, *blocks, *options.packer_options.split())
        peers = options.peers.split(",")
        archive = scratch / "stock.7z" if "7z" in peers else None
        if archive:
            seven_zip_archive(payload, archive, 5)
        ours_folder = scratch / "out-setup"
        theirs_folder = scratch / "out-7z"
        nsis_folder = scratch / "out-nsis"
        nsis = None
        if "nsis" in peers and shutil.which("makensis"):
            nsis, _ = nsis_installer(payload, scratch, nsis_folder)

        ours, theirs, nsis_times, peaks, nsis_peaks = [], [], [], [], []
        for _ in range(options.runs):
            for folder in (ours_folder, theirs_folder, nsis_folder):
                shutil.rmtree(folder, ignore_errors=True)
            seconds, peak = unpack_setup(setup, ours_folder)
            ours.append(seconds)
            peaks.append(peak)
            if archive:
                theirs.append(seven_zip_extract(archive, theirs_folder))
            if nsis:
                seconds, peak = nsis_install(nsis)
                nsis_times.append(seconds)
                nsis_peaks.append(peak)
        same = not tree_differences(payload, ours_folder)
        setup_mb = setup.stat().st_size / 1048576
        archive_mb = archive.stat().st_size / 1048576 if archive else 0
        nsis_mb = nsis.stat().st_size / 1048576 if nsis else 0

    o = statistics.median(ours)
    what = (f"{options.program_megabytes} MB of real programs, {options.text_megabytes} MB of real catalogues"
            if real else f"{options.files} small package files")
    print(f"payload: {payload_bytes / 1048576:.1f} MiB ({what}"
          f"{f', one package of {options.package_megabytes} MB' if options.package_megabytes else ''}"
          f" and the sample's); Setup.exe {setup_mb:.1f} MiB"
          f"{f', stock 7z archive {archive_mb:.1f} MiB' if archive else ''}"
          f"{f', NSIS installer {nsis_mb:.1f} MiB' if nsis else ''}")
    print(f"Setup.exe /UNPACK under Wine (median of {options.runs}): {o:.2f} s  [{', '.join(f'{s:.2f}' for s in ours)}]")
    if archive:
        t = statistics.median(theirs)
        print(f"7z x of the stock archive on the host: {t:.2f} s  [{', '.join(f'{s:.2f}' for s in theirs)}]")
        print(f"ratio to 7z x: {o / t:.2f}")
    if nsis:
        n = statistics.median(nsis_times)
        print(f"NSIS installer /S under Wine:          {n:.2f} s  [{', '.join(f'{s:.2f}' for s in nsis_times)}]")
        print(f"ratio to NSIS: {o / n:.2f}; NSIS peak memory {max(nsis_peaks) / 1024:.0f} MiB")
    elif "nsis" in options.peers.split(","):
        print("NSIS: makensis is missing (apt-get install nsis); not compared")
    print(f"peak memory of the setup process: {max(peaks) / 1024:.0f} MiB")
    print(f"unpacked tree identical to the payload: {'yes' if same else 'NO'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
