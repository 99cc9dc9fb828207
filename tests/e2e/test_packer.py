"""The packer and the extractor end to end: a payload folder packed into a
setup file comes back byte-identical through the setup's own extractor."""
import random
import shutil
import subprocess

import pytest

from conftest import BUILD, INSTALLER, MARKER, PACKER, PAYLOAD, PROBE, archive_part, pack, run_setup, run_windows, \
    sign, signature_verifies, tree, windows

DEFAULT_SKIN = PACKER.parent / "Skin"


@pytest.fixture
def payload(tmp_path):
    """A payload folder shaped like a real one, with the awkward cases: an
    empty file, an empty folder, non-ASCII names, binary and compressible
    data, two package blocks."""
    root = tmp_path / "payload"
    rng = random.Random(7)
    files = {
        "Installer/Configuration.icf": "[GENERAL]\r\nPRODUCTNAME=Example\r\n".encode("utf-16"),
        "Installer/Graphic/Skin.icf": b"skin " * 300,
        "Installer/Graphic/back.png": bytes(rng.getrandbits(8) for _ in range(30000)),
        "Installer/Language/Installer_1033.txt": "Welcome to Ünïcode".encode("utf-16"),
        "Installer/Eula/Eula_1033.rtf": b"{\\rtf1 licence}",
        "Installer/Eula/empty.txt": b"",
        "Installer/CommonCustomActions/PreInstall.exe": b"MZ" + bytes(3000),
        "Packages/Main/Setup/Main.msi": bytes(rng.getrandbits(8) for _ in range(200000)),
        "Packages/Main/Setup/1031.mst": b"transform" * 1000,
        "Packages/Tools/Setup/tools-setup.exe": b"MZ" + bytes(5000),
        "Packages/Tools/Graphic/Ikon ö.ico": b"icon",
        "Notices.txt": b"third-party notices\n",
    }
    for name, data in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    (root / "Packages" / "Main" / "CustomActions").mkdir(parents=True)
    return root


def packed_tree(payload):
    """What a setup packed from `payload` holds: the payload, and the files of
    the default skin beside the packer that its Installer/Graphic/ lacks."""
    expected = tree(payload)
    own = {name.lower() for name in expected}
    for path in sorted(DEFAULT_SKIN.rglob("*")):
        name = "Installer/Graphic/" + path.relative_to(DEFAULT_SKIN).as_posix()
        if name.lower() not in own:
            expected[name] = None if path.is_dir() else path.read_bytes()
    return expected


def extract_all(setup, destination):
    result = run_windows(setup, "extract-all", destination)
    assert "open 0" in result.stdout, result.stdout + result.stderr
    assert "result 0" in result.stdout, result.stdout + result.stderr
    return result


def test_round_trip_is_byte_identical(payload, tmp_path):
    setup = tmp_path / "Setup.exe"
    packed = pack(PROBE, payload, setup)
    assert packed.returncode == 0, packed.stderr
    # The fixture brings two skin files of its own; the rest come from the
    # default skin, and still the setup's own files are one block.
    added = len([path for path in DEFAULT_SKIN.iterdir() if path.name not in ("Skin.icf", "back.png")])
    assert added > 0
    assert f"{12 + added} files" in packed.stdout and f"({added} files from the default skin)" in packed.stdout
    assert "4 blocks" in packed.stdout
    assert not list(tmp_path.glob("*.partial"))

    extract_all(setup, tmp_path / "out")
    assert tree(tmp_path / "out") == packed_tree(payload)
    assert (tmp_path / "out" / "Installer" / "Graphic" / "Skin.icf").read_bytes() == b"skin " * 300, "its own wins"


def test_archive_is_a_standard_7z_archive(payload, tmp_path):
    setup = tmp_path / "Setup.exe"
    assert pack(PROBE, payload, setup).returncode == 0
    archive = tmp_path / "payload.7z"
    archive.write_bytes(archive_part(setup))
    tested = subprocess.run(["7z", "t", str(archive)], capture_output=True, text=True)
    assert tested.returncode == 0 and "Everything is Ok" in tested.stdout, tested.stdout
    listed = subprocess.run(["7z", "l", "-slt", str(archive)], capture_output=True, text=True).stdout
    assert "Method = LZMA" in listed
    subprocess.run(["7z", "x", "-y", f"-o{tmp_path / 'by7z'}", str(archive)], check=True, capture_output=True)
    assert tree(tmp_path / "by7z") == packed_tree(payload)


def listing(archive):
    """{path: 7-Zip's fields} of every file with bytes, from its listing."""
    listed = subprocess.run(["7z", "l", "-slt", str(archive)], capture_output=True, text=True).stdout
    files = {}
    for entry in listed.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in entry.splitlines() if " = " in line)
        if fields.get("Block"):
            files[fields["Path"].replace("\\", "/")] = fields
    return files


def blocks_of(archive):
    """{path: block number} of every file with bytes."""
    return {path: int(fields["Block"]) for path, fields in listing(archive).items()}


def test_blocks_keep_what_the_wizard_reads_together_and_packages_bounded(payload, tmp_path):
    rng = random.Random(11)
    for number in range(3):
        (payload / "Packages" / "Main" / "Setup" / f"data{number}.cab").write_bytes(rng.randbytes(700 * 1024))
    setup = tmp_path / "Setup.exe"
    packed = pack(PROBE, payload, setup, "--block-megabytes", "1")
    assert packed.returncode == 0, packed.stderr
    archive = tmp_path / "payload.7z"
    archive.write_bytes(archive_part(setup))
    blocks = blocks_of(archive)
    setup_block = blocks["Installer/Configuration.icf"]
    # The package's icon goes with the setup's own files; its programs do not.
    assert blocks["Packages/Tools/Graphic/Ikon ö.ico"] == setup_block
    assert blocks["Packages/Tools/Setup/tools-setup.exe"] != setup_block
    # 2.3 MB of one package in blocks of at most 1 MB (a larger file alone).
    main = {blocks[f"Packages/Main/Setup/data{n}.cab"] for n in range(3)}
    assert len(main) == 3 and setup_block not in main
    extract_all(setup, tmp_path / "out")
    assert tree(tmp_path / "out") == packed_tree(payload)


def test_a_signed_setup_still_reads_its_payload(payload, tmp_path):
    setup = tmp_path / "Setup.exe"
    assert pack(PROBE, payload, setup).returncode == 0
    signed = tmp_path / "Setup-signed.exe"
    cert = sign(setup, signed, tmp_path)
    assert signed.stat().st_size > setup.stat().st_size, "the signature is appended"
    assert signature_verifies(signed, cert)

    extract_all(signed, tmp_path / "out")
    assert tree(tmp_path / "out") == packed_tree(payload)


def test_a_program_without_payload_reads_files_beside_it(tmp_path):
    media = tmp_path / "media"
    media.mkdir()
    shutil.copy(PROBE, media / "Setup.exe")
    (media / "Installer").mkdir()
    (media / "Installer" / "Configuration.icf").write_bytes(b"unpacked copy")
    read = run_windows(media / "Setup.exe", "read", "Installer\\Configuration.icf")
    assert "open 2" in read.stdout and "unpacked copy" in read.stdout and "result 0" in read.stdout
    assert "result 7" in run_windows(media / "Setup.exe", "extract-all", tmp_path / "out").stdout


def test_no_program_of_ours_holds_the_marker():
    """The first marker in a setup file marks its payload, so no program
    image, 64-bit or 32-bit, may contain it."""
    programs = [p for flavour in (BUILD, BUILD.parent / "x86") for p in flavour.glob("**/*.exe")
                if "CMakeFiles" not in p.parts and p.parent.name != "sample"]  # packed setups carry one
    assert PROBE in programs
    for program in programs:
        assert MARKER not in program.read_bytes(), program


@pytest.mark.parametrize("case", ["no payload folder", "empty payload folder", "no program",
                                  "not a program", "program already packed", "signed program", "output folder missing",
                                  "output is a folder", "bad level"])
def test_packer_refuses_bad_input_and_leaves_no_output(case, payload, tmp_path):
    program, folder, output, extra = PROBE, payload, tmp_path / "Setup.exe", []
    expected = {
        "no payload folder": "payload folder not found",
        "empty payload folder": "holds no files",
        "no program": "program not found",
        "not a program": "not a Windows program",
        "program already packed": "already carries a payload",
        # Its payload would lie behind the certificate table, where the setup never looks.
        "signed program": "the program is signed",
        "output folder missing": "cannot create the output file",
        "output is a folder": "is a folder",
        "bad level": "--level takes a number",
    }[case]
    if case == "no payload folder":
        folder = tmp_path / "missing"
    elif case == "empty payload folder":
        folder = tmp_path / "empty"
        (folder / "sub").mkdir(parents=True)
    elif case == "no program":
        program = tmp_path / "missing.exe"
    elif case == "not a program":
        program = tmp_path / "text.exe"
        program.write_text("hello")
    elif case == "program already packed":
        program = tmp_path / "Packed.exe"
        assert pack(PROBE, payload, program).returncode == 0
    elif case == "signed program":
        program = tmp_path / "Signed.exe"
        sign(PROBE, program, tmp_path)
    elif case == "output folder missing":
        output = tmp_path / "no" / "such" / "Setup.exe"
    elif case == "output is a folder":
        output = tmp_path / "Setup.exe"
        output.mkdir()
    elif case == "bad level":
        extra = ["--level", "12"]

    result = pack(program, folder, output, *extra)
    assert result.returncode != 0
    assert expected in result.stderr, result.stderr
    assert output.is_dir() if case == "output is a folder" else not output.exists()
    if output.parent.exists():
        assert not list(output.parent.glob("*.partial"))


def test_packing_again_replaces_the_output(payload, tmp_path):
    setup = tmp_path / "Setup.exe"
    assert pack(PROBE, payload, setup).returncode == 0
    (payload / "Notices.txt").write_bytes(b"changed")
    assert pack(PROBE, payload, setup).returncode == 0, "an existing output is replaced"
    extract_all(setup, tmp_path / "out")
    assert (tmp_path / "out" / "Notices.txt").read_bytes() == b"changed"


def programs_payload(tmp_path):
    """The sample's payload (one of its packages is a single program, in a
    small block) with a package of one real program large enough to be
    unpacked as a stream, small files beside it that cut CALL and JMP
    instructions at their ends, text, a program among the files the wizard
    shows, and a package of the same program twice."""
    payload = tmp_path / "payload"
    shutil.copytree(PAYLOAD, payload)
    tools = payload / "Packages" / "Tools"
    (tools / "Setup").mkdir(parents=True)
    (tools / "Docs").mkdir()
    (tools / "Graphic").mkdir()
    shutil.copy(BUILD / "tests/app/app_tests.exe", tools / "Setup")
    twins = payload / "Packages" / "Twins"
    twins.mkdir()
    for name in ("first.exe", "second.dll"):
        shutil.copy(BUILD / "tests/payload/payload_tests.exe", twins / name)
    calls = b"\xe8\x12\x34\x00\x00\xe9\x00\x00\xff\xff" * 8
    at = 0
    for length in range(1, 12):
        (tools / "Setup" / f"edge-{length:02}.sys").write_bytes(calls[at:at + length])
        at += length
    (tools / "Docs" / "notes.txt").write_text("".join(f"line {i}: {i * 7919 % 104729}\n" for i in range(50000)))
    shutil.copy(BUILD / "tests/payload/payload_probe.exe", tools / "Graphic" / "icons.dll")
    return payload


def test_programs_pass_the_x86_filter_and_unpack_byte_identical(tmp_path):
    payload = programs_payload(tmp_path)
    archives = {}
    for kind, options in {"filtered": ["--exe-filter"], "plain": []}.items():
        setup = tmp_path / f"Setup-{kind}.exe"
        packed = pack(INSTALLER, payload, setup, *options)
        assert packed.returncode == 0, packed.stdout + packed.stderr
        archives[kind] = tmp_path / f"payload-{kind}.7z"
        archives[kind].write_bytes(archive_part(setup))

    # Which files' blocks pass the filter, as stock 7-Zip lists them.
    filtered = {
        "Packages/Connect/Setup/ConnectSetup.exe": True,
        "Packages/Tools/Setup/app_tests.exe": True,
        "Packages/Tools/Setup/edge-07.sys": True,
        "Packages/Twins/first.exe": False,  # the same code twice: the filter would cost
        "Packages/Tools/Docs/notes.txt": False,
        "Packages/Orbilink/Setup/Orbilink.msi": False,
        "Installer/Configuration.icf": False,
        "Packages/Tools/Graphic/icons.dll": False,  # stays with what the wizard shows
    }
    listed = listing(archives["filtered"])
    unfiltered = listing(archives["plain"])
    for path, bcj in filtered.items():
        assert listed[path]["Method"].startswith("BCJ LZMA:") == bcj, (path, listed[path]["Method"])
        assert "BCJ" not in unfiltered[path]["Method"], path
    assert listed["Packages/Tools/Setup/app_tests.exe"]["Block"] != listed["Packages/Tools/Docs/notes.txt"]["Block"]
    assert listed["Packages/Tools/Graphic/icons.dll"]["Block"] == listed["Installer/Configuration.icf"]["Block"]
    assert archives["filtered"].stat().st_size < archives["plain"].stat().st_size

    tested = subprocess.run(["7z", "t", str(archives["filtered"])], capture_output=True, text=True)
    assert tested.returncode == 0 and "Everything is Ok" in tested.stdout, tested.stdout
    subprocess.run(["7z", "x", "-y", f"-o{tmp_path / 'by7z'}", str(archives["filtered"])], check=True, capture_output=True)
    assert tree(tmp_path / "by7z") == packed_tree(payload)

    code, run = run_setup(tmp_path / "Setup-filtered.exe", f'/UNPACK="{windows(tmp_path / "out")}" /S="1"', timeout=180)
    assert code == 0, run.stdout
    assert tree(tmp_path / "out") == packed_tree(payload)


@pytest.mark.parametrize("case", ["no program beside it", "program beside it", "no skin anywhere", "skin of its own"])
def test_a_packer_alone_in_its_folder(case, payload, tmp_path):
    """The packer takes its setup program and default skin from its own
    folder; here that folder holds neither, unless the case puts a program
    there."""
    lone = tmp_path / "lone"
    lone.mkdir()
    shutil.copy(PACKER, lone / "packer.exe")
    setup = tmp_path / "Setup.exe"
    program = ["--program", PROBE]
    if case == "no program beside it":
        program = []
    elif case == "program beside it":
        program = []
        shutil.copy(PROBE, lone / "Installer.exe")
    elif case == "no skin anywhere":
        (payload / "Installer" / "Graphic" / "Skin.icf").unlink()
    # The payload is no product (the checks are test_packer_checks.py's).
    result = run_windows(lone / "packer.exe", *program, "--payload", payload, "--output", setup, "--skip-checks")

    if case == "no program beside it":
        assert result.returncode == 2, result.stdout + result.stderr
        assert "no --program given" in result.stderr and "lone\\Installer.exe" in result.stderr, result.stderr
    elif case == "no skin anywhere":
        assert result.returncode == 1, result.stdout + result.stderr
        assert "the skin is missing" in result.stderr and "lone\\Skin" in result.stderr, result.stderr
    else:
        assert result.returncode == 0, result.stdout + result.stderr
        assert "(0 files from the default skin)" in result.stdout
        assert setup.read_bytes().startswith(PROBE.read_bytes())
        extract_all(setup, tmp_path / "out")
        assert tree(tmp_path / "out") == tree(payload)
    assert setup.exists() == (case in ("program beside it", "skin of its own"))
