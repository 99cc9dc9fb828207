"""The administrators' documents say what the programs do: the options and
exit codes of docs/command-line.md are those the setup prints for /?, the
keys of docs/launcher.md are those the launcher reads, and the command
lines of docs/deployment.md run against the sample and end as written."""
import re
import shutil
import subprocess

from conftest import BUILD, ROOT, run_setup, wine_env
from wizard_driver import SETUP

DOCS = ROOT / "docs"
OPTION = re.compile(r"/[A-Z_?]+")


def table_rows(text, first_header):
    """The cells of the rows of the Markdown table whose header row starts
    with `first_header`."""
    rows, inside = [], False
    for line in text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            inside = False
        elif cells[0] == first_header:
            inside = True
        elif inside and not set(cells[0]) <= set("-: "):
            rows.append(cells)
    return rows


def usage():
    code, run = run_setup(SETUP, "/?", timeout=60)
    assert code == 0, run.stdout
    return run.stdout.replace("\r\n", "\n")


def options_of_usage(text):
    """{option name: set of short names} from the option lines of /?."""
    options = {}
    for line in text.split("\n\n")[0].splitlines()[1:]:
        short = re.search(r"\((/[A-Z]+)\)", line)
        form = re.match(r"  (/\S.*?)(?:\s{2,}|$)", re.sub(r"\(/[A-Z]+\)", "", line))
        if not form:
            continue  # a meaning's second line
        for name in OPTION.findall(form.group(1)):
            options.setdefault(name, set()).update({short.group(1)} if short else set())
    return options


def options_of_document(text):
    options = {}
    for cells in table_rows(text, "Option"):
        for name in OPTION.findall(cells[0]):
            options.setdefault(name, set()).update(OPTION.findall(cells[1]))
    return options


def exit_codes_of_usage(text):
    return {int(code) for code in re.findall(r"^  (\d+) ", text.split("Exit codes:")[1], re.MULTILINE)}


def test_the_option_table_is_what_the_setup_prints():
    printed = usage()
    documented = options_of_document((DOCS / "command-line.md").read_text())
    assert len(documented) >= 15, documented
    assert documented == options_of_usage(printed)


def test_the_exit_code_table_is_what_the_setup_prints_and_defines():
    documented = {int(cells[0]) for cells in table_rows((DOCS / "command-line.md").read_text(), "Code")}
    defined = {int(value) for value in
               re.findall(r"constexpr int \w+ = (\d+);", (ROOT / "base" / "ExitCodes.h").read_text())}
    assert documented == exit_codes_of_usage(usage()) == defined


def launcher_keys():
    """The [installer] keys the launcher's sources ask for."""
    keys = set()
    for source in (ROOT / "launcher").glob("*.cpp"):
        text = source.read_text()
        keys |= set(re.findall(r'\bget\("(\w+)"\)', text))
        keys |= set(re.findall(r'GetValue\("installer",\s*"(\w+)"\)', text))
    return keys


def test_the_launcher_keys_are_those_it_reads():
    text = (DOCS / "launcher.md").read_text()
    documented = {cells[0].strip("`") for cells in table_rows(text, "Key")}
    read = launcher_keys()
    assert len(read) >= 10, read
    assert documented == read
    example = text.split("```ini")[1].split("```")[0].split("[installer]")[1]
    used = {line.split("=")[0].strip() for line in example.splitlines() if "=" in line}
    assert used <= read, used - read


def command_blocks(text):
    """(commands, expected output) for each ```cmd block and the ```text
    block after it."""
    found = re.findall(r"```cmd\n(.*?)```\s*```text\n(.*?)```", text, re.DOTALL)
    assert len(found) == text.count("```cmd"), "a cmd block without its output"
    return found


def run_batch(folder, commands):
    """The lines run by Wine's cmd as a batch file, started in `folder`;
    the batch prints the exit code itself (%ERRORLEVEL%), so nothing is
    read from the shell."""
    batch = folder / "example.cmd"
    batch.write_text(commands.replace("\n", "\r\n"))
    completed = subprocess.run(["wine", "cmd", "/q", "/c", batch.name], cwd=folder, env=wine_env(),
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    return completed.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def test_the_deployment_examples_end_as_written(clean, tmp_path):
    """Install, repair, removal and a removal of what is no longer there,
    in the document's order."""
    shutil.copy(SETUP, tmp_path / "Setup.exe")
    blocks = command_blocks((DOCS / "deployment.md").read_text())
    assert len(blocks) >= 3
    for commands, expected in blocks:
        assert run_batch(tmp_path, commands).split() == expected.split(), commands
