#!/usr/bin/env python3
"""Seeded robustness run: damages the sample setup's inputs one at a time,
runs each damaged setup (or the launcher) under Wine and reports crashes,
hangs, runs without a clear outcome, writes outside the product's
installation cache, the unpack folder and the temporary folders, and
registry changes outside the product's keys. The "server" kind serves the
web update's address with answers that are no newer setup (cut, stalled,
refused, redirected, wrongly or not digested, damaged, the sample itself):
each run must refuse them, say why in its log, delete what it downloaded
and install as usual. Its cases take turns: the unsigned sample asking its
https:// address (the digest's checks), and the sample signed by the
vendor's test certificate asking the same server over plain http:// (the
signature's checks).

    /usr/bin/python3 tools/robustness/mutate.py [--seed 1] [--cases 70] [--time-limit 1200]
        [--kinds archive,config,...] [--case N ...]

Cases take the kinds in turn; case N of a seed is always the same damage,
so `--seed S --case N` repeats one. Uses the Wine prefix in WINEPREFIX
(default build/wineprefix) and removes the sample product from it."""
import argparse
import functools
import re
import pathlib
import tempfile
import shutil
import sys
import time
from collections import Counter

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness  # noqa: E402
import mutators  # noqa: E402
import trust_kit  # noqa: E402

KINDS = ["archive", "config", "skin", "language", "png", "cmdline", "launcher", "licence", "font", "transform",
         "server"]
SILENT = '/SILENT="1"'
COMMAND_LINES = [
    SILENT,
    SILENT + ' /LANG="1031"',
    SILENT + ' /EXCLUDE="DIALER.MSI;CONNECTSETUP.EXE"',
    SILENT + ' /TARGET="target"',
    SILENT + ' /LOG="OFF" /DISABLE="AUTORUN;WEBUPDATE"',
    SILENT + ' /MSI_CUSTOM_OPTIONS="ORBILINK.MSI;ALLUSERS=1"',
    SILENT + ' /PATCH="update.msp"',
    SILENT + ' /REINSTALLMODE="vomus" /FORCEREPAIR',
    SILENT + ' /MERGE="merge.icf"',
    '/UNPACK="unpacked"',
    '/U',
    SILENT + ' /X',
]
# The licence files by language, with the command line that selects it.
LICENCES = [("Installer/Eula/Licence_eng.rtf", '/LANG="2057"'), ("Installer/Eula/Licence_ger.rtf", '/LANG="1031"'),
            ("Installer/Eula/Licence_ara.rtf", '/LANG="1025"')]
# The wizard's pages and the command of the licence page's link: sent by
# watch_run, it opens the licence as a click on the link does.
SHOW_LICENCE = {"WATCH_COMMAND": "InstallerPage:664"}
LICENCE_DIALOG = " VLicenceDlgClass "
FONT = "Installer/Graphic/DejaVuSans.ttf"
# Packages that may ask for transforms: (section, folder, database).
MSI_PACKAGES = [("PKG1", "Orbilink", "Orbilink.msi"), ("PKG2", "Driver", "Driver.msi"), ("PKG3", "Dialer", "Dialer.msi")]
WEB_UPDATE = "Web update: "
# What a web update may take beyond the waits the server's answers impose:
# each request, and once the setup's own signature check, the digest of the
# download and the reading of its version.
WEB_UPDATE_LEEWAY = 3.0
REQUEST_LEEWAY = 0.5
LAUNCHER_SETTINGS = (
    "; Varda Orbilink medium\n[installer]\n"
    "componentGUID={6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E21}\n"
    "installerEXE=Setup\\Setup.exe\n"
    "productVersion=2.1.14\n"
    "productUpgradeCode={6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E01}\n"
    "productClassName=Orbilink\n"
    "launchParameters=/exit-after=20000\n"
    "driverUpgradeCode={6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E02}\n"
    "driverVersion=1.4.0\n"
    "updateCommand=/X\n").encode()


class Case:
    def __init__(self, seed, index):
        self.seed = seed
        self.index = index
        self.kind = KINDS[index % len(KINDS)]
        self.number = index // len(KINDS)
        self.name = f"case-{index:05d}"
        self.rng = harness.seeded(seed, self.kind, self.number)
        self.what = ""
        self.writes_in_folder = False  # the command line names a folder (UNPACK, TARGET)
        self.asked_for = ()  # other folders of the run folder the command line asks for
        self.expects_install = False
        self.must_install = False  # a silent run of an input the setup reads as it is
        self.downloads = False  # a web update server answers: its download folder may be made

    def reproduce(self):
        return f"--seed {self.seed} --case {self.index}"


class Mutation:
    """Builds and runs the damaged input of each case."""

    def __init__(self, run):
        self.run = run
        self.payload = run.session.folder / "payload"
        shutil.copytree(harness.SAMPLE_PAYLOAD, self.payload)
        self.sample_bytes = run.sample_setup.read_bytes()
        self.archive_at = harness.archive_offset(self.sample_bytes)
        self.update_address, self.update_timeout = self.web_update_settings()
        self.signed_setup = self.signed_plain_http_setup()

    def web_update_settings(self):
        """(the address of the setup on the server, the seconds the setup
        waits for it) from the sample's [WEB UPDATE] section."""
        text = mutators.utf16_text((self.payload / "Installer" / "Configuration.icf").read_bytes())
        section = text.partition("[WEB UPDATE]")[2].partition("\n[")[0]
        values = {key.strip().upper(): value.strip() for key, _, value in
                  (line.partition("=") for line in section.splitlines() if "=" in line)}
        return values["SERVER"].rstrip("/") + "/" + values["FILENAME"], int(values["TIMEOUT"])

    def signed_plain_http_setup(self):
        """The sample asking its address over plain http://, signed by the
        vendor's test certificate: (setup bytes, address)."""
        address = self.update_address.replace("https://", "http://", 1)
        config_path = "Installer/Configuration.icf"
        text = mutators.utf16_text((self.payload / config_path).read_bytes())
        server = address.rsplit("/", 1)[0]
        text = re.sub(r"(?m)^SERVER=.*$", lambda _: f"SERVER={server}", text, count=1)
        unsigned = self.setup_with({config_path: mutators.encode_utf16(text)})
        with tempfile.TemporaryDirectory() as folder:
            source = pathlib.Path(folder) / "unsigned.exe"
            source.write_bytes(unsigned)
            signed = trust_kit.sign(source, pathlib.Path(folder) / "Setup.exe", self.run.session.pki.signers["vendor"])
            return signed.read_bytes(), address

    def damaged_setup(self, relative, damage):
        """The sample setup packed with one payload file damaged; the file
        is put back afterwards."""
        damaged, what = damage((self.payload / relative).read_bytes())
        return self.setup_with({relative: damaged}), what

    def setup_with(self, files):
        """The sample setup packed with payload files replaced or added
        ({relative path: content}); the payload is put back afterwards."""
        originals = {relative: (self.payload / relative).read_bytes() if (self.payload / relative).exists() else None
                     for relative in files}
        try:
            for relative, data in files.items():
                (self.payload / relative).write_bytes(data)
            output = self.run.session.folder / "damaged.exe"
            self.run.pack(self.payload, output)
            data = output.read_bytes()
            output.unlink()
            return data
        finally:
            for relative, original in originals.items():
                if original is None:
                    (self.payload / relative).unlink()
                else:
                    (self.payload / relative).write_bytes(original)

    def case(self, case):
        rng = case.rng
        kind = case.kind
        silent = True
        line = SILENT
        extra = {}
        watch_env = None
        if kind == "archive":
            archive, what = mutators.damage_archive(rng, self.sample_bytes[self.archive_at:])
            setup, case.what = self.sample_bytes[:self.archive_at] + archive, f"archive: {what}"
            case.expects_install = True
        elif kind in ("config", "skin", "language", "png"):
            relative, line = self.target(case)
            damage = mutators.damage_png if kind == "png" else mutators.damage_utf16_file
            setup, what = self.damaged_setup(relative, lambda data: damage(rng, data))
            case.what = f"{relative}: {what}"
            # Some runs show the wizard, so that drawing and texts meet the damage.
            silent = rng.random() < (0.3 if kind == "png" else 0.7)
            if not silent:
                line = line.replace(SILENT, "").strip()
            case.expects_install = silent
            # Only the text re-encoded, nothing else changed: it installs.
            case.must_install = silent and what.endswith("(readable)")
        elif kind == "cmdline":
            setup = self.sample_bytes
            line, case.what, extra = self.command_line(case)
            silent = line.startswith(SILENT + " ") or line == SILENT
            silent = silent and "/S=" not in line.upper()[len(SILENT):] and "/SILENT=" not in line.upper()[len(SILENT):]
            # An unpack or install folder named on the command line lies in
            # the case's folder (relative names start there): writes there
            # are what was asked for.
            case.writes_in_folder = re.search(r"/(U|UNPACK|T|TARGET)\b", line.upper()) is not None
        elif kind == "licence":
            # The licence is read only when it is opened from the licence
            # page: most cases show the wizard and open it; the silent ones
            # check that an install never needs it.
            relative, language = rng.choice(LICENCES)
            setup, what = self.damaged_setup(relative, lambda data: mutators.damage_rtf(rng, data))
            case.what = f"{relative}: {what}"
            silent = rng.random() < 0.2
            line = f"{SILENT} {language}" if silent else language
            watch_env = None if silent else SHOW_LICENCE
            case.expects_install = silent
        elif kind == "font":
            # The skin's font is loaded by every run that does not need the
            # system's (Arabic); the wizard draws its texts with it.
            setup, what = self.damaged_setup(FONT, lambda data: mutators.damage_font(rng, data))
            case.what = f"{FONT}: {what}"
            silent = rng.random() < 0.5
            line = SILENT if silent else ""
            case.expects_install = silent
        elif kind == "transform":
            setup, line = self.transform_setup(case)
        elif kind == "server":
            return self.server_case(case)
        else:
            damaged, what = mutators.damage_8bit_file(rng, LAUNCHER_SETTINGS)
            case.what = f"autorun.inf: {what}"
            return self.run.run_launcher_case(case, damaged)
        outcome = self.run.run_setup_case(case, setup, line, silent, extra, watch_env)
        if kind == "licence" and not silent:
            # Say whether the damaged licence was read at all.
            shown = any(LICENCE_DIALOG in entry for entry in outcome.lines)
            outcome.detail += " (licence opened)" if shown else " (licence not opened)"
        return outcome

    def server_case(self, case):
        """A silent run of the sample while the web update server gives
        answers that are no newer setup: the run must refuse them for the
        reason they give, within the waits they impose, delete what it
        downloaded and install as usual."""
        signed = case.number % 2 == 1
        setup, address = self.signed_setup if signed else (self.sample_bytes, self.update_address)
        answers, what = mutators.damage_server(case.rng, setup, harness.archive_offset(setup), address,
                                               self.update_timeout, signed=signed)
        how = "signed setup, http" if signed else "https"
        case.what = f"web update server ({how}): {what}"
        case.expects_install = True
        case.downloads = True
        # A silent run shows its window while it waits for the server: as
        # long as the answers may keep it waiting, that is no hang.
        longest = WEB_UPDATE_LEEWAY + sum(REQUEST_LEEWAY + answer.longest_wait(self.update_timeout)
                                          for answer in answers.routes.values())
        with harness.UpdateServer(address, answers.routes, self.run.session.pki) as server:
            outcome = self.run.run_setup_case(case, setup, SILENT, True, wait_ms=20000 + 1000 * longest)
        if any(text.startswith("Restarting from") for _, text in outcome.log):
            outcome.finding("not newer, yet run", "the setup restarted from what it downloaded")
        if any(kind in ("crash", "hang") for kind, _ in outcome.findings):
            return outcome  # the run did not end by itself: its log and install are cut short
        if outcome.kind != "installed fine":
            outcome.finding("no install", f"the run ended with {outcome}, not with the normal install")
        lines = [(when, text[len(WEB_UPDATE):]) for when, text in outcome.log if text.startswith(WEB_UPDATE)]
        verdicts = [(when, text) for when, text in lines if text.startswith(("no update:", "refused and deleted:"))]
        if not verdicts:
            outcome.finding("unclear outcome", f"the setup's log has no verdict on the web update: "
                                               f"{[text for _, text in lines][-3:]}")
            return outcome
        when, verdict = verdicts[-1]
        outcome.detail += f" ({verdict})"
        if answers.expect and not any(reason in verdict for reason in answers.expect):
            outcome.finding("wrong reason", f"the log says {verdict!r}, the answers call for "
                                            f"{' or '.join(map(repr, answers.expect))}")
        asking = next((at for at, text in lines if text.startswith("asking ")), None)
        not_found = mutators.Answer(status=404)
        allowed = WEB_UPDATE_LEEWAY + sum(REQUEST_LEEWAY + answers.routes.get(path, not_found).longest_wait(
            self.update_timeout) for _, path in server.asked)
        if asking is not None and when - asking > allowed:
            outcome.finding("slow web update", f"{when - asking:.1f} s from asking to {verdict!r}; the answers "
                                               f"allow {allowed:.1f} s (time-out {self.update_timeout} s)")
        return outcome

    def transform_setup(self, case):
        """(setup, command line) of a transform case. The sample has no
        transforms: a package is made to ask for them (TRANSFORMSREQUIRED=1),
        and the transform of the language the run selects, which the setup
        hands to the Windows Installer, is damaged or missing."""
        rng = case.rng
        section, folder, database = rng.choice(MSI_PACKAGES)
        language, line = rng.choice([(2057, SILENT), (1031, SILENT + ' /LANG="1031"'), (1025, SILENT + ' /LANG="1025"')])
        config_path = "Installer/Configuration.icf"
        text = mutators.utf16_text((self.payload / config_path).read_bytes())
        head, _, rest = text.partition(f"[{section}]")
        body, _, tail = rest.partition("\n[")
        body = "\n".join(entry for entry in body.split("\n") if not entry.upper().startswith("TRANSFORMSREQUIRED"))
        body = body.rstrip("\r\n") + "\r\nTRANSFORMSREQUIRED=1\r\n\r\n"
        config = mutators.encode_utf16(head + f"[{section}]" + body + ("[" + tail if tail else ""))
        setup_folder = f"Packages/{folder}/Setup/"
        files = {config_path: config}
        if rng.random() < 0.15:
            what = "missing"
        else:
            damaged, what = mutators.damage_transform(rng, (self.payload / setup_folder / database).read_bytes())
            # The setup caches the transforms of all its languages and uses
            # the selected one's.
            for other in (2057, 1031, 1025):
                files[f"{setup_folder}{other}.mst"] = damaged
        case.what = f"{setup_folder}{language}.mst ({section} asks for transforms): {what}"
        case.expects_install = False
        return self.setup_with(files), line

    def target(self, case):
        """(payload file to damage, command line) of a file case."""
        rng = case.rng
        if case.kind == "config":
            return "Installer/Configuration.icf", SILENT
        if case.kind == "skin":
            return "Installer/Graphic/Skin.icf", SILENT
        if case.kind == "language":
            pick = rng.random()
            if pick < 0.6:
                return "Installer/Language/Installer_eng.txt", SILENT
            if pick < 0.8:
                return "Installer/Language/Installer_ger.txt", SILENT + ' /LANG="1031"'
            package = rng.choice(["Orbilink", "Driver", "Dialer", "Connect"])
            return f"Packages/{package}/Language/{package}_2057.txt", SILENT
        images = sorted(p.relative_to(self.payload).as_posix() for p in self.payload.rglob("*.png"))
        return rng.choice(images), SILENT

    def command_line(self, case):
        rng = case.rng
        # Half the cases name a share or a device in a path option.
        if rng.random() < 0.5:
            line, what = mutators.special_path_line(rng, SILENT)
            folder = re.search(r'/(?:T|TARGET)="([^"]*)"', line)
            case.asked_for = tuple(filter(None, [wine_msi_folder(folder.group(1)) if folder else None]))
            return line, f"command line: {what}", {}
        base = rng.choice(COMMAND_LINES)
        extra = {}
        if "MERGE" in base:
            config = (self.payload / "Installer" / "Configuration.icf").read_bytes()
            merge, what = mutators.damage_utf16_file(rng, config)
            extra["merge.icf"] = merge
            return base, f"command line {base!r}, merge file: {what}", extra
        for _ in range(20):
            line, what = mutators.damage_command_line(rng, base)
            # Keep damaged paths off drive Z: (the Linux root): the run must
            # stay in the prefix. Network and device paths stay in.
            upper = line.upper()
            # A command line cannot carry NUL or unpaired surrogates.
            if "\0" in line or any(0xD800 <= ord(c) <= 0xDFFF for c in line):
                continue
            # Wine's \\?\unix\ prefix names a Linux path as well.
            if "Z:" not in upper and "?\\UNIX" not in upper.replace("/", "\\"):
                return line, f"command line {base!r}: {what}", extra
        return base, f"command line {base!r} (undamaged)", extra


def wine_msi_folder(path):
    """Where Wine's Windows Installer puts a network install folder, below
    the run folder: it folds doubled backslashes, so \\\\server\\share\\x
    becomes \\server\\share\\x on the current drive, drive R: of the case. The
    setup hands the folder on as given; the writes there are the ones asked
    for. None for a path that is no share."""
    path = path.replace("/", "\\")
    if not path.startswith("\\\\") or path[2:3] in ("?", "."):
        return None
    parts = []
    for part in path.split("\\"):
        if part == "..":
            parts = parts[:-1]
        elif part not in ("", "."):
            parts.append(part.lower())
    return "/".join(parts) + "/" if parts else None


def summarise(outcomes, seconds, log=print):
    log("")
    log(f"cases run: {len(outcomes)} in {seconds:.0f} s")
    by_kind = {}
    for outcome in outcomes:
        by_kind.setdefault(outcome.case.kind, Counter())[outcome.kind] += 1
    for kind in KINDS:
        if kind in by_kind:
            parts = ", ".join(f"{name} {count}" for name, count in by_kind[kind].most_common())
            log(f"  {kind:9} {sum(by_kind[kind].values()):4}: {parts}")
    findings = [(outcome, f) for outcome in outcomes for f in outcome.findings]
    log(f"findings: {len(findings)}")
    for outcome, (kind, text) in findings:
        log(f"  [{kind}] {outcome.case.reproduce()} ({outcome.case.kind}) {outcome.case.what[:160]}")
        log(f"      {text[:300]}")
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, default=70)
    parser.add_argument("--time-limit", type=float, default=1200, help="seconds; no new case starts after it")
    parser.add_argument("--case-time-limit", type=float, default=90, help="seconds before a run counts as hung")
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--case", type=int, action="append", help="run only this case number (repeatable)")
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    kinds = set(options.kinds.split(","))
    indexes = options.case or [i for i in range(options.cases * len(KINDS)) if KINDS[i % len(KINDS)] in kinds]
    indexes = indexes[:options.cases] if not options.case else indexes
    outcomes = run_cases(options.seed, indexes, options.time_limit, options.case_time_limit, options.verbose)
    return 1 if any(outcome.findings for outcome in outcomes) else 0


def run_cases(seed, indexes, time_limit, case_time_limit=90, verbose=True, log=functools.partial(print, flush=True)):
    start = time.monotonic()
    outcomes = []
    with harness.Session() as session:
        run = harness.Harness(session, case_time_limit, log=log)
        run.prepare()
        mutation = Mutation(run)
        for index in indexes:
            if time.monotonic() - start > time_limit:
                log(f"time limit reached after {len(outcomes)} cases")
                break
            case = Case(seed, index)
            try:
                outcome = mutation.case(case)
            except Exception as error:  # the harness's own trouble: report it, go on
                log(f"{case.name} {case.kind}: the harness failed: {error!r} ({case.what[:100]})")
                run.reset()
                continue
            outcomes.append(outcome)
            if verbose or outcome.findings:
                log(f"{case.name} {case.kind:8} {outcome.seconds:5.1f}s {str(outcome)[:70]:70} | {case.what[:110]}")
                for kind, text in outcome.findings:
                    log(f"    FINDING [{kind}] {text[:300]}")
        summarise(outcomes, time.monotonic() - start, log)
        taken = run.registry_seconds
        if taken:
            log(f"registry snapshots: {len(taken)}, {sum(taken) / len(taken):.2f} s each on average "
                f"(two a case), longest {max(taken):.2f} s")
    return outcomes


if __name__ == "__main__":
    sys.exit(main())
