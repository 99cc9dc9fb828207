#!/usr/bin/env python3
"""Runs the sample Setup.exe under Wine and clicks through its wizard as a
user would (or installs silently with --silent), then shows what happened:
the exit code, the installed products, the installation cache, the setup's
registry values, the setup's own log, the package logs and the screenshots of
each page.

    /usr/bin/python3 tools/demo.py [--silent]

Called by tools/demo.sh, which installs, builds and provides the display."""
import argparse
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from conftest import wine_env  # noqa: E402
from wizard_driver import (ACCEPT, NEXT, PRODUCTS, SCREENS, SETUP, Wizard, WizardError,  # noqa: E402
                           installed, remove_everything)

MAIN_PRODUCT = PRODUCTS["Orbilink"]
CACHE = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c" / "ProgramData" / "Installations" / MAIN_PRODUCT
EXIT_CODES = {0: "done", 3010: "done; Windows must restart to finish", 1602: "cancelled",
              1603: "failed", 1605: "nothing to do", 1610: "initialisation failed"}


def wine_output(*args):
    completed = subprocess.run(["wine", *args], env=wine_env(), stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, errors="replace")
    return completed.stdout.replace("\r", "")


def drive_the_wizard():
    wizard = Wizard()
    try:
        page = wizard.page()
        print(f"   the licence page is shown at {page[0]},{page[1]} ({page[2]}x{page[3]})")
        wizard.shot("demo-1-licence", page)
        wizard.click(page, *ACCEPT)
        print("   accepted the licence")
        wizard.shot("demo-2-accepted", page)
        wizard.click(page, *NEXT)
        print("   pressed Next: the install runs")
        wizard.shot("demo-3-progress", page)
        return wizard.exit_code()
    finally:
        wizard.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--silent", action="store_true", help='install with /SILENT="1" instead of clicking')
    options = parser.parse_args()

    print(f"== The sample product's setup file: {SETUP}")
    print("== Removing an earlier install of the sample product, so the demo starts afresh")
    remove_everything()
    shutil.rmtree(CACHE, ignore_errors=True)  # files other setups (the tests) left there

    try:
        if options.silent:
            print('== Installing silently: Setup.exe /SILENT="1" (no window at all)')
            wizard = Wizard('/SILENT="1"')
            try:
                code = wizard.exit_code()
            finally:
                wizard.close()
        else:
            print("== Running Setup.exe and clicking through its wizard")
            code = drive_the_wizard()
    except WizardError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1

    print(f"\n== Exit code {code}: {EXIT_CODES.get(code, 'see docs/command-line.md')}")
    print("\n== Products (as the Windows Installer knows them)")
    for name, code_ in PRODUCTS.items():
        print(f"   {name:9} {code_}  {'installed' if installed(name) else 'not installed'}")

    print(f"\n== The installation cache (repair and uninstall run from here): {CACHE}")
    if CACHE.is_dir():
        for entry in sorted(CACHE.iterdir()):
            files = sum(1 for f in entry.rglob("*") if f.is_file()) if entry.is_dir() else 1
            print(f"   {entry.name}{'/' if entry.is_dir() else ''}  ({files} file{'s' if files != 1 else ''})")
        setup_logs = sorted(CACHE.glob("Orbilink_*.log"))
        if setup_logs:
            # The copy of the setup's own log (the original is in Wine's
            # temporary folder): its decisions, without the file-by-file lines.
            print(f"\n== The setup's own log ({setup_logs[-1].name}, also in the temporary folder)")
            for line in setup_logs[-1].read_text(encoding="utf-8").splitlines():
                if not any(word in line for word in ("  Cache: ", "  Program ", "  Detected ")):
                    print(f"   {line[11:150]}")
        print("\n== Package logs")
        for log in sorted(set(CACHE.glob("*.log")) - set(setup_logs)):
            text = log.read_bytes().decode("utf-16", "replace") if log.read_bytes()[:2] == b"\xff\xfe" \
                else log.read_bytes().decode("utf-8", "replace")
            lines = [line for line in text.splitlines() if line.strip()]
            print(f"   {log.name}: {len(lines)} lines; last: {lines[-1][:100] if lines else ''}")

    print("\n== The setup's registry values")
    print("   " + wine_output("reg", "query", rf"HKLM\SOFTWARE\Varda Networks\Installer\{MAIN_PRODUCT}")
          .strip().replace("\n", "\n   "))

    if not options.silent:
        print(f"\n== Screenshots of the pages: {SCREENS}/demo-*.png")
    print("\n== To pack your own payload into a setup file:")
    print("   wine build/x64/tools/packer/packer.exe --program build/x64/app/Installer.exe \\")
    print("        --payload <payload folder> --output <Setup.exe>")
    print("   (the payload folder is laid out like build/x64/sample/payload; see docs/authoring.md)")
    return 0 if code in (0, 3010) else 1


if __name__ == "__main__":
    sys.exit(main())
