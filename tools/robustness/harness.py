r"""Runs damaged sample setups (and the launcher) under Wine, one case at a
time, and judges each run: did it end in time, without a crash, with a
defined outcome, and without writing anywhere it has no business writing?

A run folder of the harness's own becomes drive R: of the Wine prefix, and
every case gets a folder there; damaged command lines are kept away from
drive Z: (the Linux root), so whatever a case writes lands where a snapshot
sees it. The registry is compared the same way: HKLM\Software, HKCU\Software
and HKCU\Environment are saved before and after every case."""
import os
import pathlib
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from collections import namedtuple
from http.server import BaseHTTPRequestHandler

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from conftest import BUILD, MARKER, PACKER, INSTALLER, wine_env  # noqa: E402
import trust_kit  # noqa: E402
from update_server import Listener  # noqa: E402

import mutators  # noqa: E402

WATCH_RUN = BUILD / "tests" / "watch_run.exe"
SAVE_KEYS = BUILD / "tests" / "save_keys.exe"
LAUNCHER = BUILD / "launcher" / "launcher.exe"
STAND_IN_SETUP = BUILD / "samples" / "LogAction.exe"
SAMPLE_PAYLOAD = BUILD / "sample" / "payload"
PRODUCT_CODES = {
    "Orbilink": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}",
    "Driver": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E12}",
    "Dialer": "{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E13}",
}
MAKER_KEY = r"HKLM\SOFTWARE\Varda Networks"
DRIVE = "r:"

# Exit codes the setup program defines (docs/command-line.md, "Exit codes"); the Windows
# Installer's own codes of a failing package lie in 1600..1799.
DEFINED_EXIT_CODES = {0: "done", 3010: "done, restart needed", 1602: "cancelled", 1603: "failed (1603)",
                      1605: "nothing to do", 1610: "initialisation failed", 1618: "already running",
                      1638: "newer installed", 5: "not administrator"}
INITIALISATION_FAILED = "Initializing failed. Cannot proceed."
# Where a setup may write: the temporary folders, and below the common
# Installations folder only the main product's own cache folder (and the
# Installations folder itself, made by the first run).
INSTALLATIONS = "programdata/installations/"
TEMP = "users/root/temp/"
ALWAYS_ALLOWED = (TEMP, "users/public/temp/", "windows/temp/")
CACHE_ALLOWED = (INSTALLATIONS + PRODUCT_CODES["Orbilink"].lower() + "/",)
# Where the web update puts what it downloads; a run may leave the folder,
# never a download in it (what is not taken is deleted). It used to be a
# folder of the user's, and is now a private Update-<random> folder in the
# product's installation cache, removed afterwards.
DOWNLOADS = "users/root/appdata/local/setup updates/"
DOWNLOADED = ("setup.exe", "setup.exe.part")
UPDATE_FOLDERS = CACHE_ALLOWED[0] + "update-"
# The setup's log, in its temporary folder.
# (Package logs kept beside it carry its name and one of their own.)
SETUP_LOG = re.compile(r"orbilink_\d{8}_\d{6}_[0-9a-f]{8}\.log")
LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.(\d{3})  +(.*)$")
# Wine's own churn in drive_c, whatever the program does.
WINE_CHURN = ("windows/system32/config/", "users/root/appdata/local/microsoft/windows/", "windows/logs/")
# The registry keys compared before and after each case.
REGISTRY_KEYS = (r"HKLM\Software", r"HKCU\Software", r"HKCU\Environment")
# Windows programs of the prefix that belong to Wine itself, not to a case.
WINE_SERVICES = ("services.exe", "winedevice.exe", "plugplay.exe", "explorer.exe", "rpcss.exe", "svchost.exe",
                 "tabtip.exe", "conhost.exe", "wineserver", "rundll32.exe", "msiexec.exe /v")


def env(**extra):
    result = wine_env()
    result.update({k: str(v) for k, v in extra.items()})
    return result


def quiet(command, timeout=120, **kwargs):
    return subprocess.run(command, env=kwargs.pop("environment", env()), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout, **kwargs)


class Session:
    """The Wine prefix with its persistent server, a display, drive R: for
    the run folder, no crash dialog (a crash must end the program, not wait
    on the screen), and the web update's test certificates (trust_kit) with
    their root trusted while the session lasts."""

    def __init__(self):
        self.display = None
        self.prefix = pathlib.Path(env()["WINEPREFIX"])
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="robustness-"))
        # Registry snapshots go outside the run folder: they are no writes of a case.
        self.registry_folder = pathlib.Path(tempfile.mkdtemp(prefix="robustness-registry-"))
        self.pki_folder = pathlib.Path(tempfile.mkdtemp(prefix="robustness-pki-"))
        self.pki = None
        self.drive = self.prefix / "dosdevices" / DRIVE
        self.ports = {}

    def __enter__(self):
        for program in (WATCH_RUN, SAVE_KEYS, PACKER, INSTALLER, LAUNCHER, STAND_IN_SETUP):
            if not program.exists():
                sys.exit(f"{program} is missing: build first (bash tools/build.sh x64)")
        if not (self.prefix / "system.reg").exists():
            sys.exit(f"no Wine prefix at {self.prefix}: create it with WINEPREFIX={self.prefix} bash tools/bootstrap.sh")
        if not os.environ.get("DISPLAY"):
            from conftest import start_virtual_display
            self.display = start_virtual_display()
        quiet(["wineserver", "-p"])
        quiet(["wine", "cmd", "/c", "exit"])
        quiet(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
               "/d", "0", "/f"])
        self.pki = trust_kit.make_pki(self.pki_folder)
        trust_kit.trust_root(self.pki, env())
        if self.drive.is_symlink() or self.drive.exists():
            self.drive.unlink()
        self.drive.symlink_to(self.folder)
        # Damaged command lines name serial and printer ports (COM1,
        # LPT1.txt): Wine links them to the machine's devices. They lead to
        # the null device for the run, so that nothing reaches real hardware.
        self.ports = {}
        for link in sorted((self.prefix / "dosdevices").iterdir()):
            if link.is_symlink() and re.fullmatch(r"(com|lpt)\d+", link.name):
                self.ports[link] = os.readlink(link)
                link.unlink()
                link.symlink_to("/dev/null")
        return self

    def __exit__(self, *exc):
        if self.pki:
            trust_kit.untrust_root(self.pki, env())
        if self.drive.is_symlink():
            self.drive.unlink()
        for link, target in self.ports.items():
            if link.is_symlink():
                link.unlink()
            link.symlink_to(target)
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.registry_folder, ignore_errors=True)
        shutil.rmtree(self.pki_folder, ignore_errors=True)
        if self.display:
            quiet(["wineserver", "-k"])
            self.display.terminate()
            self.display.wait()

    def case_folder(self, name):
        folder = self.folder / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        return folder

    def windows_path(self, path):
        return "R:\\" + str(pathlib.Path(path).relative_to(self.folder)).replace("/", "\\")

    def registry(self):
        """A snapshot of REGISTRY_KEYS (see parse_saved_key)."""
        files = [self.registry_folder / f"key{i}.txt" for i in range(len(REGISTRY_KEYS))]
        arguments = []
        for key, file in zip(REGISTRY_KEYS, files):
            arguments += [key, "Z:" + str(file).replace("/", "\\")]
        # Now and then the registry refuses a save while a case's program
        # is still ending; a snapshot taken a moment later is as good.
        for attempt in range(3):
            completed = subprocess.run(["wine", str(SAVE_KEYS), *arguments], env=env(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
            if completed.returncode == 0:
                break
            time.sleep(0.5)
        else:
            said = completed.stderr.decode("utf-8", "replace").strip()
            raise RuntimeError(f"saving the registry keys failed ({completed.returncode}): {said}")
        result = {}
        for key, file in zip(REGISTRY_KEYS, files):
            result.update(parse_saved_key(key, file.read_text(encoding="utf-8", errors="replace")))
            file.unlink()
        return result


# ---------------------------------------------------------------- processes


def prefix_programs(prefix):
    """{pid: command line} of the Windows programs running in this prefix
    that are not Wine's own services."""
    found = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            # Only Wine's loader runs Windows programs; the shell and tools
            # that share the environment are not the harness's to end.
            if "wine" not in os.readlink(entry / "exe"):
                continue
            environment = (entry / "environ").read_bytes().split(b"\0")
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue
        if f"WINEPREFIX={prefix}".encode() not in environment:
            continue
        lowered = command.lower().replace("\\", "/")
        if not command or any(service in lowered for service in WINE_SERVICES):
            continue
        found[int(entry.name)] = command
    return found


def end_programs(prefix, spare=()):
    """Ends every program of the prefix except Wine's services; returns
    their command lines."""
    ended = []
    for pid, command in prefix_programs(prefix).items():
        if pid in spare:
            continue
        try:
            os.kill(pid, signal.SIGKILL)
            ended.append(command)
        except ProcessLookupError:
            pass
    return ended


# ---------------------------------------------------------------- files


def snapshot(folder):
    """{relative lower-case path: (size, mtime) or None for a folder}."""
    result = {}
    folder = pathlib.Path(folder)
    for base, folders, files in os.walk(folder):
        relative = os.path.relpath(base, folder).replace(os.sep, "/")
        prefix = "" if relative == "." else relative.lower() + "/"
        for name in folders:
            result[prefix + name.lower() + "/"] = None
        for name in files:
            try:
                status = os.lstat(os.path.join(base, name))
            except OSError:
                continue
            result[prefix + name.lower()] = (status.st_size, status.st_mtime_ns)
    return result


def changes(before, after):
    """Paths added, changed or removed between two snapshots."""
    added = [p for p in after if p not in before]
    removed = [p for p in before if p not in after]
    changed = [p for p in after if p in before and after[p] is not None and after[p] != before[p]]
    return sorted(added + changed + removed)


def real_path(folder, relative):
    """The path below `folder` whose lower-case form is `relative` (Windows
    names are case-insensitive, Linux ones are not); None when absent."""
    path = pathlib.Path(folder)
    for part in relative.strip("/").split("/"):
        match = next((child for child in path.iterdir() if child.name.lower() == part), None) \
            if path.is_dir() else None
        if match is None:
            return None
        path = match
    return path


def under(path, prefixes):
    return any(path.startswith(p) or path + "/" == p for p in prefixes)


def allowed_anywhere(path):
    """Whether every run may write `path` (below drive C:): the temporary
    folders, the installation cache."""
    return under(path, ALWAYS_ALLOWED + CACHE_ALLOWED + WINE_CHURN) or path == INSTALLATIONS


# ---------------------------------------------------------------- registry
#
# save_keys writes each key in Wine's own registry text form:
#
#   [Classes\\Installer\\Products\\...] 1797361511
#   #time=1dd8cc735bda7a0
#   "Name"="text"
#   @=dword:00000001
#   "Data"=hex:01,02,\
#     03
#
# A snapshot is {lower-case key path: (key path, the key's value lines)};
# values are read one by one only for the keys that differ.

RegistryChange = namedtuple("RegistryChange", "key how names")


def parse_saved_key(root, text):
    keys = {}
    for block in text.split("\n["):
        head, _, body = block.partition("\n")
        end = head.rfind("]")
        if end < 0 or head.startswith("WINE REGISTRY"):
            continue
        name = head[:end].lstrip("[").replace("\\\\", "\\")
        path = root + ("\\" + name if name else "")
        # The time of the last change is no content of the key.
        lines = "\n".join(line for line in body.split("\n") if line and not line.startswith("#time="))
        keys[path.lower()] = (path, lines)
    return keys


def key_values(lines):
    """{value name: value text} of a key's value lines."""
    values = {}
    pending = ""
    for raw in lines.split("\n"):
        line = pending + raw.lstrip() if pending else raw
        # Only binary data goes on over lines: a value line that ends in a
        # backslash (a text value ends in its quote).
        if line.startswith(('"', "@")) and line.endswith("\\"):
            pending = line[:-1]
            continue
        pending = ""
        if line.startswith("@="):
            values["@"] = line[2:]
        elif line.startswith('"'):
            at = 1
            while at < len(line) and line[at] != '"':
                at += 2 if line[at] == "\\" else 1
            values[line[:at + 1].lower()] = line[at + 2:]
        elif line.startswith("#"):
            values[line.partition("=")[0]] = line
    return values


def present_keys(snapshot):
    """Every key of a snapshot with all the keys above it: a key with
    subkeys and no values has no block of its own in the saved form."""
    present = set()
    for key in snapshot:
        while key not in present:
            present.add(key)
            key = key.rpartition("\\")[0]
            if not key:
                break
    return present


def registry_changes(before, after):
    """New, changed and removed keys between two registry snapshots."""
    was, now = present_keys(before), present_keys(after)
    result = []
    for key in sorted(set(before) | set(after)):
        path = (after.get(key) or before.get(key))[0]
        old, new = before.get(key, (path, ""))[1], after.get(key, (path, ""))[1]
        if key not in was:
            result.append(RegistryChange(path, "new", sorted(key_values(new))))
        elif key not in now:
            result.append(RegistryChange(path, "removed", []))
        elif old != new:
            old, values = key_values(old), key_values(new)
            names = sorted(n for n in set(values) | set(old) if values.get(n) != old.get(n))
            if names:
                result.append(RegistryChange(path, "changed", names))
    return result


def below_key(key, prefixes):
    key = key.lower()
    return any(key == p or key.startswith(p + "\\") for p in prefixes)


def describe_registry(changes):
    parts = []
    for change in changes:
        names = ", ".join(n.strip('"') for n in change.names[:3]) + (" ..." if len(change.names) > 3 else "")
        parts.append(f"{change.how} {change.key}" + (f" ({names})" if names and change.how == "changed" else ""))
    return parts


# ---------------------------------------------------------------- web update server


class UpdateServer:
    """The web update server of one case, on the host, port and scheme of
    the setup's address (HTTPS with the session's test certificate):
    answers GET requests from a table {path: mutators.Answer}, every other
    path with 404, each on a thread of its own, and records when which path
    was asked for. Stalls end when the server stops, and it stops only when
    every answer is over."""

    def __init__(self, address, routes, pki=None):
        parts = urllib.parse.urlsplit(address)
        self.routes = routes
        self.asked = []  # (time.monotonic(), path)
        self.stopping = threading.Event()
        owner = self

        class Handler(BaseHTTPRequestHandler):
            timeout = 30  # a write the setup never reads ends too

            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.asked.append((time.monotonic(), self.path))
                try:
                    owner.answer(self, owner.routes.get(self.path) or mutators.Answer(b"not here", status=404))
                except OSError:  # the setup gave up on the answer
                    pass

        tls = pki.server_context() if parts.scheme == "https" else None
        self.http = Listener((parts.hostname, parts.port or (443 if tls else 80)), Handler, tls)
        self.http.daemon_threads = False
        self.http.block_on_close = True
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)

    def answer(self, handler, answer):
        if self.stopping.wait(answer.stall):
            return
        handler.send_response(answer.status)
        for name, value in answer.headers:
            handler.send_header(name, value)
        if answer.length is not False:
            handler.send_header("Content-Length", str(len(answer.body) if answer.length is None else answer.length))
        handler.end_headers()
        at = 0
        for size, pause in answer.pieces:
            handler.wfile.write(answer.body[at:at + size])
            at += size
            if self.stopping.wait(pause):
                return
        handler.wfile.write(answer.body[at:])

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.http.shutdown()
        self.http.server_close()
        self.thread.join()


def setup_log(drive_c):
    """The lines of the setup logs in the temporary folder as (seconds since
    the epoch, text), in the order they were written. The folder is the
    user's when the prefix sets TMP for the user, else Windows' own (both
    are emptied before each case)."""
    folders = [real_path(drive_c, TEMP), real_path(drive_c, "windows/temp/")]
    lines = []
    for path in (path for folder in folders if folder for path in folder.iterdir()):
        if not SETUP_LOG.fullmatch(path.name.lower()):
            continue
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            match = LOG_LINE.match(line)
            if match:
                when = time.mktime(time.strptime(match.group(1), "%Y-%m-%d %H:%M:%S")) + int(match.group(2)) / 1000
                lines.append((when, match.group(3)))
    return sorted(lines, key=lambda line: line[0])


# ---------------------------------------------------------------- one run


class Outcome:
    """What one run did, and whether anything about it is a finding."""

    def __init__(self, case):
        self.case = case
        self.kind = ""          # a short name for the summary
        self.detail = ""
        self.findings = []      # (kind, text)
        self.exit_code = None
        self.windows = []
        self.answered = []
        self.waiting = None
        self.seconds = 0.0
        self.lines = []         # what watch_run printed
        self.log = []           # the setup's log: (time, text)

    def finding(self, kind, text):
        self.findings.append((kind, text))

    def __str__(self):
        return f"{self.kind}{': ' + self.detail if self.detail else ''}"


def run_watched(session, command_line, folder, time_limit, wait_ms, extra_env=None):
    """Runs a Windows command line through watch_run; returns (exit code or
    None, watch lines, stderr text, seconds, whether it had to be killed)."""
    out_path = session.folder / f"{folder.name}.out"
    err_path = session.folder / f"{folder.name}.err"
    environment = env(RAW_COMMAND_LINE=command_line, WATCH_DIRECTORY=session.windows_path(folder),
                      WATCH_WAIT_MS=wait_ms, **(extra_env or {}))
    start = time.monotonic()
    killed = False
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        process = subprocess.Popen(["wine", str(WATCH_RUN)], env=environment, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        try:
            process.wait(timeout=time_limit)
        except subprocess.TimeoutExpired:
            killed = True
            end_programs(session.prefix)
            process.kill()
            process.wait()
    seconds = time.monotonic() - start
    lines = out_path.read_bytes().decode("utf-8", "replace").splitlines()
    stderr = err_path.read_bytes().decode("utf-8", "replace")
    out_path.unlink()
    err_path.unlink()
    codes = [int(line.split()[1]) for line in lines if line.startswith("exit ")]
    return (codes[-1] if codes and not killed else None), lines, stderr, seconds, killed


def judge_run(outcome, code, lines, stderr, killed, silent):
    outcome.exit_code = code
    outcome.windows = [line for line in lines if line.startswith("window ")]
    outcome.answered = [line for line in lines if line.startswith("answered ")]
    waiting = [line for line in lines if line.startswith("waiting ")]
    outcome.waiting = waiting[0] if waiting else None
    crashed = "Unhandled exception" in stderr or "Backtrace" in stderr or \
        (code is not None and code >= 0x80000000 and code != 0xFFFFFFFF)
    # A message box's texts are its buttons and its message: keep the message.
    boxes = [" ".join(part for part in line.split('"')[3].split(" | ") if part not in ("OK", "Cancel", "Yes", "No"))
             if line.count('"') >= 4 else line for line in outcome.windows if " #32770 " in line]
    if crashed:
        first = next((line for line in stderr.splitlines() if "exception" in line.lower()), "")
        outcome.kind = "crash"
        outcome.detail = f"exit {code:#x}" if code is not None else first
        outcome.finding("crash", f"exit {code if code is None else hex(code)}; {first.strip()[:200]}")
    elif killed:
        outcome.kind = "hang"
        outcome.finding("hang", f"no end within the time limit; windows seen: {outcome.windows[-3:]}")
    elif outcome.waiting:
        if silent:
            outcome.kind = "silent run left waiting"
            outcome.finding("hang", f"a silent run kept a window open: {outcome.waiting}")
        else:
            outcome.kind = "wizard shown"
            outcome.detail = outcome.waiting.split('"')[1] if '"' in outcome.waiting else ""
    elif code in DEFINED_EXIT_CODES or (code is not None and 1600 <= code <= 1799):
        outcome.kind = f"exit {code}"
        outcome.detail = DEFINED_EXIT_CODES.get(code, "package failed")
        if boxes:
            outcome.detail += f" + message {boxes[0]!r}"
        # A start-up failure says so on the screen, unless the run is silent:
        # then nobody could click the message away and the exit code says it.
        if code == 1610 and not silent and not any(INITIALISATION_FAILED in box for box in boxes):
            outcome.finding("unclear outcome", "exit 1610 without the message " + repr(INITIALISATION_FAILED))
    else:
        outcome.kind = "unclear"
        outcome.finding("unclear outcome", f"exit {code}")


class Harness:
    """One session's worth of cases; keeps the prefix clean between them."""

    def __init__(self, session, time_limit=90, log=print):
        self.session = session
        self.time_limit = time_limit
        self.log = log
        self.drive_c = session.prefix / "drive_c"
        self.sample_setup = None
        self.footprint = ()
        self.registry_footprint = ()    # keys an install makes, with everything below them
        self.registry_changed = frozenset()  # keys that were there and an install changes
        self.registry_churn = ()        # keys Wine changes in any run
        self.registry_seconds = []      # time of each registry snapshot
        self.clean_cache = {}
        self.clean_seconds = 0.0

    # -- the clean state every case starts from

    def installed(self, name):
        from wizard_driver import packed
        key = rf"HKLM\Software\Classes\Installer\Products\{packed(PRODUCT_CODES[name])}"
        return quiet(["wine", "reg", "query", key]).returncode == 0

    def cache_folder(self):
        return self.drive_c / "ProgramData" / "Installations" / PRODUCT_CODES["Orbilink"]

    def remove_products(self):
        for code in PRODUCT_CODES.values():
            quiet(["wine", "msiexec", "/x", code, "/qn"], timeout=300)
        quiet(["wine", "reg", "delete", MAKER_KEY, "/f"])

    def clear_working_folders(self):
        for folder in ("ProgramData/Installations", "users/root/Temp", "windows/temp"):
            path = self.drive_c / folder
            if path.exists():
                for child in path.iterdir():
                    if child.is_dir() and not child.is_symlink():
                        shutil.rmtree(child, ignore_errors=True)
                    else:
                        child.unlink(missing_ok=True)
        # Every case starts without the web update's download folder.
        downloads = real_path(self.drive_c, DOWNLOADS)
        if downloads:
            shutil.rmtree(downloads, ignore_errors=True)

    def prepare(self):
        """Packs the sample once, installs it cleanly to learn where an
        installed product's files go, and removes it again."""
        end_programs(self.session.prefix)
        self.remove_products()
        self.clear_working_folders()
        folder = self.session.case_folder("baseline")
        self.sample_setup = self.session.folder / "Setup.exe"
        self.pack(SAMPLE_PAYLOAD, self.sample_setup)
        shutil.copy(self.sample_setup, folder / "Setup.exe")
        setup = self.session.windows_path(folder / "Setup.exe")
        # Wine's own registry churn: what a run that changes no setting
        # (an unpack) still changes.
        churn = set()
        for _ in range(2):
            registry = self.timed_registry()
            run_watched(self.session, f'"{setup}" /UNPACK="unpacked"', folder, self.time_limit, 20000)
            churn |= {change.key.lower() for change in registry_changes(registry, self.timed_registry())}
            shutil.rmtree(folder / "unpacked", ignore_errors=True)
        self.registry_churn = tuple(sorted(churn))
        before, registry = snapshot(self.drive_c), self.timed_registry()
        code, lines, stderr, self.clean_seconds, _ = run_watched(self.session, f'"{setup}" /SILENT="1"', folder,
                                                                 self.time_limit, 20000)
        if code != 0 or not self.installed("Orbilink"):
            sys.exit(f"the undamaged sample does not install silently (exit {code}): {lines} {stderr[-500:]}")
        # The registry footprint: keys the install made (with all below
        # them) and keys it changed.
        installed = [change for change in registry_changes(registry, self.timed_registry())
                     if change.key.lower() not in churn]
        self.registry_footprint = tuple(sorted(c.key.lower() for c in installed if c.how == "new"))
        self.registry_changed = frozenset(c.key.lower() for c in installed if c.how != "new")
        written = [p for p in changes(before, snapshot(self.drive_c))
                   if not under(p, ALWAYS_ALLOWED + WINE_CHURN) and not p.startswith(INSTALLATIONS)]
        # The product's own places: the top two levels of what it wrote.
        roots = set()
        for path in written:
            parts = path.rstrip("/").split("/")
            if len(parts) >= 2:
                roots.add("/".join(parts[:2]) + "/")
        self.footprint = tuple(sorted(roots))
        self.clean_cache = cache_contents(self.cache_folder())
        self.log(f"an installed sample writes (besides the cache and temporary folders): {', '.join(self.footprint)}")
        self.log(f"and {len(self.registry_footprint)} new and {len(self.registry_changed)} changed registry keys; "
                 f"Wine itself changes "
                 f"{', '.join(self.registry_churn) or 'none'}")
        self.reset()
        shutil.rmtree(folder, ignore_errors=True)

    def reset(self, products_touched=True):
        end_programs(self.session.prefix)
        if products_touched:
            self.remove_products()
            # The program package's own files are not a Windows Installer
            # product; take them away by hand.
            for root in self.footprint:
                if root.startswith("programdata/"):
                    path = real_path(self.drive_c, root)
                    if path:
                        shutil.rmtree(path, ignore_errors=True)
        self.clear_working_folders()

    def timed_registry(self):
        start = time.monotonic()
        result = self.session.registry()
        self.registry_seconds.append(time.monotonic() - start)
        return result

    def stray_registry(self, before, footprint=None):
        """Registry changes of a case outside the product's keys and Wine's churn."""
        footprint, changed = (self.registry_footprint, self.registry_changed) if footprint is None else (footprint, ())
        return [change for change in registry_changes(before, self.timed_registry())
                if not below_key(change.key, footprint) and change.key.lower() not in changed
                and change.key.lower() not in self.registry_churn]

    def pack(self, payload, output):
        # The damage is the point of a case: the packer's checks, which would
        # refuse much of it, are tested on their own; here the setup meets it.
        completed = quiet(["wine", str(PACKER), "--program", str(INSTALLER), "--payload", str(payload),
                           "--output", str(output), "--skip-checks"])
        if completed.returncode != 0 or not pathlib.Path(output).exists():
            raise RuntimeError(f"packing {payload} failed ({completed.returncode})")

    # -- one case

    def run_setup_case(self, case, setup_bytes, command_line, silent, extra_files=None, watch_env=None, wait_ms=None):
        """Runs a (damaged) setup file with a command line and judges it;
        `watch_env` goes to watch_run (WATCH_COMMAND), and a window that
        stays `wait_ms` unchanged counts as waiting (the default suits the
        run's kind)."""
        folder = self.session.case_folder(case.name)
        setup = folder / "Setup.exe"
        setup.write_bytes(setup_bytes)
        for name, data in (extra_files or {}).items():
            (folder / name).write_bytes(data)
        own_files = {"setup.exe"} | {name.lower() for name in (extra_files or {})}
        outcome = Outcome(case)
        registry = self.timed_registry()
        before_c, before_run = snapshot(self.drive_c), snapshot(self.session.folder)
        full_line = f'"{self.session.windows_path(setup)}" {command_line}'
        code, lines, stderr, outcome.seconds, killed = run_watched(
            self.session, full_line, folder, self.time_limit, wait_ms or (20000 if silent else 5000), watch_env)
        outcome.lines = lines
        outcome.log = setup_log(self.drive_c)
        # Programs the setup started and left running (the product, a
        # package's program) are part of its outcome, not of the next case.
        left = end_programs(self.session.prefix)
        judge_run(outcome, code, lines, stderr, killed, silent)
        if left and outcome.kind not in ("hang", "crash"):
            outcome.detail += f" (left running: {', '.join(sorted({c.split()[-1][-40:] for c in left}))})"
        after_c = snapshot(self.drive_c)
        written_c = [p for p in changes(before_c, after_c) if not allowed_anywhere(p)]
        if getattr(case, "downloads", False):
            # The case has a web update server: its download folder may stay
            # behind, a download in it may not.
            leftover = [p for p in written_c if p in after_c and p.startswith(DOWNLOADS) and
                        p[len(DOWNLOADS):] in DOWNLOADED]
            leftover += [p for p in after_c if p.startswith(UPDATE_FOLDERS) and p not in before_c]
            # A run ended by the harness had no chance to delete it.
            if leftover and not (killed or outcome.waiting):
                outcome.finding("download left", ", ".join(leftover))
            written_c = [p for p in written_c if p != DOWNLOADS and p not in leftover]
        product_writes = [p for p in written_c if under(p, self.footprint)]
        stray = [p for p in written_c if p not in product_writes]
        asked_for = case.writes_in_folder
        run_written = [p for p in changes(before_run, snapshot(self.session.folder))
                       if not p.startswith(f"{case.name.lower()}.") and
                       not (p.startswith(case.name.lower() + "/") and
                            (asked_for or p.split("/", 1)[1] in own_files or p.split("/", 1)[1] == ""))]
        # A folder the command line asks for, with the folders above it.
        asked = getattr(case, "asked_for", ())
        stray += ["R:/" + p for p in run_written if p != case.name.lower() + "/" and
                  not any(p.startswith(a) or (p.endswith("/") and a.startswith(p)) for a in asked)]
        if stray:
            outcome.finding("stray write", ", ".join(stray[:8]) + (" ..." if len(stray) > 8 else ""))
        stray_keys = self.stray_registry(registry)
        if stray_keys:
            outcome.finding("stray registry write", "; ".join(describe_registry(stray_keys)[:6]) +
                            (" ..." if len(stray_keys) > 6 else ""))
        installed = product_writes and self.installed("Orbilink")
        if outcome.kind == "exit 0" and case.expects_install and not installed:
            outcome.finding("success without install", "exit 0, but the main product is not registered")
        if getattr(case, "must_install", False) and not installed:
            outcome.finding("readable file refused", f"{outcome.kind}: a file in an encoding the setup reads")
        if installed and outcome.kind in ("exit 0", "exit 3010"):
            outcome.kind = "installed fine"
        self.reset(products_touched=bool(product_writes) or bool(left))
        shutil.rmtree(folder, ignore_errors=True)
        return outcome

    def run_launcher_case(self, case, settings_bytes):
        folder = self.session.case_folder(case.name)
        shutil.copy(LAUNCHER, folder / "launcher.exe")
        (folder / "Setup").mkdir()
        shutil.copy(STAND_IN_SETUP, folder / "Setup" / "Setup.exe")
        (folder / "autorun.inf").write_bytes(settings_bytes)
        outcome = Outcome(case)
        registry = self.timed_registry()
        before_c, before_run = snapshot(self.drive_c), snapshot(self.session.folder)
        messages, actions = folder / "messages.log", folder / "actions.log"
        code, lines, stderr, outcome.seconds, killed = run_watched(
            self.session, f'"{self.session.windows_path(folder / "launcher.exe")}"', folder, self.time_limit, 5000,
            {"LAUNCHER_MESSAGE_LOG": self.session.windows_path(messages),
             "VARDA_ACTION_LOG": self.session.windows_path(actions)})
        # The launcher starts the setup and ends: give that a moment.
        for _ in range(20):
            if actions.exists() or not prefix_programs(self.session.prefix):
                break
            time.sleep(0.1)
        time.sleep(0.3)
        end_programs(self.session.prefix)
        judge_run(outcome, code, lines, stderr, killed, silent=True)
        if outcome.kind == "exit 0":
            if messages.exists():
                text = messages.read_text(errors="replace").strip().splitlines()
                outcome.kind, outcome.detail = "message", (text[0] if text else "")[:60]
            elif actions.exists():
                started = actions.read_text(errors="replace").split()
                outcome.kind, outcome.detail = "started", " ".join(started[:3])[:60]
            else:
                outcome.kind = "quiet end"
        elif outcome.kind.startswith("exit"):
            outcome.finding("unclear outcome", f"the launcher ended with {code}")
        written_c = [p for p in changes(before_c, snapshot(self.drive_c)) if not allowed_anywhere(p)]
        own = {"launcher.exe", "autorun.inf", "setup/", "setup/setup.exe", "messages.log", "actions.log", ""}
        run_written = [p for p in changes(before_run, snapshot(self.session.folder))
                       if not p.startswith(f"{case.name.lower()}.") and
                       not (p.startswith(case.name.lower() + "/") and p.split("/", 1)[1] in own)]
        stray = written_c + ["R:/" + p for p in run_written if p != case.name.lower() + "/"]
        if stray:
            outcome.finding("stray write", ", ".join(stray[:8]))
        # The launcher installs nothing: the product's keys are no place of its.
        stray_keys = self.stray_registry(registry, footprint=())
        if stray_keys:
            outcome.finding("stray registry write", "; ".join(describe_registry(stray_keys)[:6]))
        self.reset(products_touched=False)
        shutil.rmtree(folder, ignore_errors=True)
        return outcome


def cache_contents(folder):
    """{relative path: content} of an installation cache. The logs are not
    part of it: each run writes its own package logs, only for the packages
    it ran, and a copy of the setup's log."""
    folder = pathlib.Path(folder)
    contents = {}
    if folder.exists():
        for path in sorted(folder.rglob("*")):
            key = path.relative_to(folder).as_posix()
            if path.is_dir():
                contents[key + "/"] = None
            elif path.suffix.lower() != ".log":
                contents[key] = path.read_bytes()
    return contents


def archive_offset(data):
    at = data.find(MARKER)
    if at < 0:
        raise RuntimeError("no payload marker in the sample setup")
    return at + len(MARKER)


def seeded(seed, kind, number):
    """The random source of one case: the same seed, kind and number give
    the same damage on every machine."""
    return random.Random(f"{seed}:{kind}:{number}")
