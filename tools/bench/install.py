#!/usr/bin/env python3
"""Install-overhead benchmark: the sample setup installing its three MSI
packages silently (/SILENT="1", the program package excluded) against
`msiexec /i <package> /qn` of the same packages in sequence under the same
Wine. Prints both times, their ratio and the setup process's peak memory.

    /usr/bin/python3 tools/bench/install.py [--runs 3]"""
import argparse
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "bench"))
from measure import timed  # noqa: E402
from conftest import BUILD, RAW_RUN, wine_env, windows  # noqa: E402
from wizard_driver import SETUP, installed, remove_everything  # noqa: E402

PACKAGES = ["Orbilink.msi", "Driver.msi", "Dialer.msi"]
MSI_FOLDER = BUILD / "samples" / "msi"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    ours, theirs, peaks = [], [], []
    for _ in range(options.runs):
        remove_everything()
        env = dict(wine_env(), RAW_COMMAND_LINE=f'"{windows(SETUP)}" /SILENT="1" /EXCLUDE="ConnectSetup.exe"')
        seconds, peak, output = timed(["wine", str(RAW_RUN)], env, SETUP.name)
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
        if not all(installed(name) for name in ("Orbilink", "Driver", "Dialer")):
            sys.exit("install: msiexec did not install the packages")
    # The sample runs eight custom-action programs around its packages; their
    # own cost is part of the configured work, not of the setup.
    start = time.monotonic()
    for _ in range(8):
        subprocess.run(["wine", str(BUILD / "samples" / "LogAction.exe")], env=wine_env(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    actions = time.monotonic() - start
    remove_everything()
    o, t = statistics.median(ours), statistics.median(theirs)
    print(f"silent setup {o:.2f} s, msiexec in sequence {t:.2f} s (medians of {options.runs}); "
          f"ratio {o / t:.2f} (target under 1.15)")
    print(f"the sample's eight custom-action programs alone take {actions:.2f} s; without them the setup "
          f"takes {o - actions:.2f} s, ratio {(o - actions) / t:.2f}")
    print(f"peak memory of the setup process: {max(peaks) / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
