#!/usr/bin/env python3
"""Install-overhead benchmark: the sample setup installing its three MSI
packages silently (/SILENT="1", the program package excluded) against
`msiexec /i <package> /qn` of the same packages in sequence under the same
Wine. Prints both times, their ratio and the setup process's peak memory.

    /usr/bin/python3 tools/bench/install.py [--runs 3]"""
import argparse
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from conftest import BUILD, RAW_RUN, wine_env, windows  # noqa: E402
from wizard_driver import SETUP, installed, remove_everything  # noqa: E402

PACKAGES = ["Orbilink.msi", "Driver.msi", "Dialer.msi"]
MSI_FOLDER = BUILD / "samples" / "msi"


def timed(command, env):
    """(seconds, peak resident KiB) of one run."""
    start = time.monotonic()
    completed = subprocess.run(["/usr/bin/time", "-v", *command], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    seconds = time.monotonic() - start
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", completed.stderr).group(1))
    return seconds, peak, completed.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    ours, theirs, peaks = [], [], []
    for _ in range(options.runs):
        remove_everything()
        env = dict(wine_env(), RAW_COMMAND_LINE=f'"{windows(SETUP)}" /SILENT="1" /EXCLUDE="ConnectSetup.exe"')
        seconds, peak, output = timed(["wine", str(RAW_RUN)], env)
        if "exit 0" not in output or not all(installed(name) for name in ("Orbilink", "Driver", "Dialer")):
            sys.exit(f"install: the silent setup did not install the packages ({output.strip()})")
        ours.append(seconds)
        peaks.append(peak)
        remove_everything()
        start = time.monotonic()
        for package in PACKAGES:
            subprocess.run(["wine", "msiexec", "/i", str(MSI_FOLDER / package), "/qn"], env=wine_env(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        theirs.append(time.monotonic() - start)
    remove_everything()
    o, t = statistics.median(ours), statistics.median(theirs)
    print(f"silent setup {o:.2f} s, msiexec in sequence {t:.2f} s (medians of {options.runs}); "
          f"ratio {o / t:.2f} (target under 1.15)")
    print(f"peak memory of the setup process: {max(peaks) / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
