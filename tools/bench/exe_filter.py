#!/usr/bin/env python3
"""The packer's x86 filter measured: the sample's payload with one package of
real 64-bit programs (the Wine prefix's system32 libraries and programs) and
some text, packed with and without the filter (--exe-filter). Prints the
time to pack, the size of each setup file, the share the filter saves, and
the time of /UNPACK of each (checked against the payload).

    /usr/bin/python3 tools/bench/exe_filter.py [--megabytes 100] [--text-megabytes 10] [--runs 3]

Needs the x64 build and a Wine session (see DEVELOPING.md, Benchmarks)."""
import argparse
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
from measure import pack_setup, require_build, tree_differences, unpack_setup  # noqa: E402
from real_payload import SAMPLE_PAYLOAD  # noqa: E402
from unpack import WORDS  # noqa: E402

KINDS = {"with the filter (--exe-filter)": ["--exe-filter"], "without": []}


def make_programs_package(folder, program_bytes, text_bytes):
    """Packages/Programs: the prefix's system32 programs in name order up to
    `program_bytes`, then generated text files of `text_bytes` in all."""
    system = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c" / "windows" / "system32"
    setup = folder / "Packages" / "Programs" / "Setup"
    setup.mkdir(parents=True)
    written = 0
    for program in sorted(system.iterdir()):
        if written >= program_bytes:
            break
        if program.suffix.lower() in (".dll", ".exe") and program.is_file():
            shutil.copyfile(program, setup / program.name)
            written += program.stat().st_size
    rng = random.Random(2026)
    docs = folder / "Packages" / "Programs" / "Docs"
    docs.mkdir()
    for number in range(max(1, text_bytes >> 20)):
        lines = [" ".join(rng.choice(WORDS) for _ in range(12)) + f" {rng.randrange(100000)}\n"
                 for _ in range(12000)]
        (docs / f"manual-{number:03d}.xml").write_text("".join(lines)[:1 << 20])
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--text-megabytes", type=int, default=10)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    require_build("exe_filter", PACKER, INSTALLER, RAW_RUN, SAMPLE_PAYLOAD)
    with tempfile.TemporaryDirectory(prefix="bench-exe-filter-", dir=ROOT / "build") as scratch:
        scratch = pathlib.Path(scratch)
        payload = scratch / "payload"
        shutil.copytree(SAMPLE_PAYLOAD, payload)
        programs = make_programs_package(payload, (options.megabytes - options.text_megabytes) << 20,
                                         options.text_megabytes << 20)
        payload_bytes = sum(p.stat().st_size for p in payload.rglob("*") if p.is_file())
        print(f"payload: {payload_bytes} bytes, of which {programs} in programs")
        sizes = {}
        for kind, pack_options in KINDS.items():
            setup = scratch / "Setup.exe"
            packed = pack_setup(payload, setup, *pack_options)
            sizes[kind] = setup.stat().st_size
            out = scratch / "out"
            times = []
            for _ in range(options.runs):
                shutil.rmtree(out, ignore_errors=True)
                times.append(unpack_setup(setup, out)[0])
            same = not tree_differences(payload, out)
            print(f"{kind}: packed in {packed:.1f} s, Setup.exe {sizes[kind]} bytes; /UNPACK median of "
                  f"{options.runs} {statistics.median(times):.2f} s [{', '.join(f'{s:.2f}' for s in times)}]; "
                  f"unpacked tree identical: {'yes' if same else 'NO'}")
            if not same:
                return 1
    with_filter, without = sizes.values()
    print(f"the filter saves {without - with_filter} bytes, {100 * (without - with_filter) / without:.2f}% "
          f"of the setup file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
