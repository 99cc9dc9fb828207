#!/usr/bin/env python3
"""Start-up benchmark: the time from starting a setup file with a ~100 MB
payload to its first page on the screen, against an empty Win32 program that
opens one window under the same Wine (the floor). Also the setup process's
peak memory by then. With --web-update, the same setup is started in turn
with its web update off (/DISABLE=WEBUPDATE), asking a server that is not
there, and asking one that accepts the request and never answers (over
HTTPS, with the tests' certificates, trust_kit): the first page must not
wait for the check. With --stalls, the setup runs under stall_probe, which
times how long its windows take to answer: the longest stall from its start
to the first page, and in the second after it.

    /usr/bin/python3 tools/bench/startup.py [--megabytes 100] [--runs 5] [--web-update | --stalls]

Needs the x64 build and a display (run it inside tools/wine-env.sh's
start_virtual_display, or see DEVELOPING.md, Benchmarks)."""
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
from conftest import BUILD, INSTALLER, PACKER, wine_env, windows  # noqa: E402
from extract import make_payload  # noqa: E402
from measure import EMPTY, pack_setup, require_build, time_to_window  # noqa: E402
from real_payload import SAMPLE_PAYLOAD  # noqa: E402
from trust_kit import TrustedPki  # noqa: E402
from update_server import Server  # noqa: E402
from wizard_driver import remove_everything, stop, visible_windows  # noqa: E402


PROBE = BUILD / "tests" / "stall_probe.exe"


def stalls_to_first_page(setup):
    """(longest stall before the first page, longest in the second after it)
    in ms, of one start under stall_probe; stalls under 20 ms count as 0."""
    env = dict(wine_env(), RAW_COMMAND_LINE=f'"{windows(setup)}"')
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(["wine", str(PROBE)], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.DEVNULL)
        try:
            start = time.monotonic()
            while not any(rect[2:] == (611, 550) for rect in visible_windows("Varda Orbilink")):
                if time.monotonic() - start > 120:
                    raise RuntimeError(f"{setup.name} showed no page")
                time.sleep(0.02)
            page_at = time.time()
            time.sleep(1)
        finally:
            stop(setup.name)
            process.wait()
            time.sleep(0.5)
        out.seek(0)
        lines = out.read().decode("utf-8", "replace").splitlines()
    # A stall is reported with the time it began; one that began before the
    # page was seen held the page back.
    stalls = [(float(w[1]), float(w[2])) for w in (line.split() for line in lines) if len(w) == 3 and w[0] == "stall"]
    before = max((ms for at, ms in stalls if at < page_at), default=0.0)
    after = max((ms for at, ms in stalls if page_at <= at < page_at + 1), default=0.0)
    return before, after


def compare_web_update(setup, runs, pki):
    """Medians of the first page's time with the web update off, without a
    server and with a stalling one."""
    times = {"off": [], "no server": [], "stalling server": []}

    def measure(name):
        if name == "off":
            return time_to_window(setup, 611, 550, "Varda Orbilink", "/DISABLE=WEBUPDATE")[0]
        if name == "no server":
            return time_to_window(setup, 611, 550, "Varda Orbilink")[0]
        # Accepts the request and answers nothing while the page comes.
        server = Server(pki).start()
        server.routes["/orbilink/Setup.exe"] = (200, b"", {"stall": 30})
        try:
            return time_to_window(setup, 611, 550, "Varda Orbilink")[0]
        finally:
            server.close()

    names = list(times)
    for run in range(runs):
        # Each variant takes each place in the order in turn.
        for name in names[run % 3:] + names[:run % 3]:
            times[name].append(measure(name))
    off = statistics.median(times["off"])
    print(f"first page with the web update off after {off:.2f} s (median of {runs})")
    for name, label in (("no server", "a server that is not there"), ("stalling server", "a server that never answers")):
        median = statistics.median(times[name])
        print(f"first page with the web update asking {label} after {median:.2f} s; ratio to off {median / off:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--web-update", action="store_true",
                        help="compare the first page's time with the web update off, without and with a stalling server")
    parser.add_argument("--stalls", action="store_true",
                        help="the longest stall of the setup's windows before its first page, under stall_probe")
    options = parser.parse_args()
    require_build("startup", PACKER, INSTALLER, EMPTY, PROBE, SAMPLE_PAYLOAD)
    remove_everything()
    with tempfile.TemporaryDirectory() as temp:
        temp = pathlib.Path(temp)
        payload = temp / "payload"
        shutil.copytree(SAMPLE_PAYLOAD, payload)
        make_payload(payload / "Packages" / "Bulk", 500, options.megabytes)
        setup = temp / "BigSetup.exe"
        pack_setup(payload, setup, "--level", "1")
        size_mb = setup.stat().st_size / 1024 / 1024
        if options.web_update:
            print(f"setup file {size_mb:.0f} MiB (payload {options.megabytes} MiB of files plus the sample)")
            with TrustedPki(temp / "pki") as pki:
                compare_web_update(setup, options.runs, pki)
            return
        if options.stalls:
            measured = [stalls_to_first_page(setup) for _ in range(options.runs)]
            before = statistics.median(m[0] for m in measured)
            after = statistics.median(m[1] for m in measured)
            print(f"setup file {size_mb:.0f} MiB (payload {options.megabytes} MiB of files plus the sample)")
            print(f"longest stall of the setup's windows before the first page: median {before:.0f} ms "
                  f"[{', '.join(f'{m[0]:.0f}' for m in measured)}]; in the second after it: median {after:.0f} ms "
                  f"[{', '.join(f'{m[1]:.0f}' for m in measured)}] (under 20 ms counts as 0)")
            return
        floor, ours, peaks = [], [], []
        for _ in range(options.runs):
            floor.append(time_to_window(EMPTY, 611, 550, "Empty window")[0])
            seconds, peak = time_to_window(setup, 611, 550, "Varda Orbilink")
            ours.append(seconds)
            peaks.append(peak)
    f, o = statistics.median(floor), statistics.median(ours)
    print(f"setup file {size_mb:.0f} MiB (payload {options.megabytes} MiB of files plus the sample)")
    print(f"first page after {o:.2f} s (median of {options.runs}); empty window after {f:.2f} s; "
          f"ratio {o / f:.2f} (target under 2)")
    print(f"peak memory of the setup process by its first page: {max(peaks) / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
