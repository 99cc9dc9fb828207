"""Signed setup files, as a signing tool leaves them: the certificate table is
appended behind the payload, and the setup reads its payload only from the
part of the file the signature covers. The table itself is not covered by the
signature's digest: a marker and an archive put into the table of a signed
setup program without payload keep the signature valid, and must never be
taken for the signer's payload."""
import shutil
import struct

from conftest import BUILD, INSTALLER, MARKER, archive_part, run_setup, sign, signature_verifies, tree, windows

SAMPLE = BUILD / "sample"
SECURITY_DIRECTORY = 4


def security_entry(data):
    """The file offset of the PE headers' certificate table entry."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    return optional + (96 if magic == 0x10B else 112) + 8 * SECURITY_DIRECTORY


def plant_in_table(signed, planted):
    """Appends `planted` to the certificate table of a signed file, growing
    the table's size in the headers and its first entry's length with it,
    as somebody would who wants a signer check to pass on the result."""
    data = bytearray(signed.read_bytes())
    entry = security_entry(data)
    start, size = struct.unpack_from("<II", data, entry)
    assert start + size == len(data), "the table ends the signed file"
    planted += bytes(-len(planted) % 8)
    struct.pack_into("<I", data, entry + 4, size + len(planted))
    length = struct.unpack_from("<I", data, start)[0]
    struct.pack_into("<I", data, start, length + len(planted))
    signed.write_bytes(bytes(data + planted))


def test_a_signed_setup_unpacks_its_payload(tmp_path):
    signed = tmp_path / "Setup.exe"
    cert = sign(SAMPLE / "Setup.exe", signed, tmp_path)
    assert signature_verifies(signed, cert)
    start, size = struct.unpack_from("<II", signed.read_bytes(), security_entry(signed.read_bytes()))
    assert start >= (SAMPLE / "Setup.exe").stat().st_size and size > 0, "the table lies behind the payload"

    code, run = run_setup(signed, f'/UNPACK="{windows(tmp_path / "out")}" /S="1"')
    assert code == 0, run.stdout
    assert tree(tmp_path / "out") == tree(SAMPLE / "payload")


def test_a_payload_planted_in_the_certificate_table_is_never_read(tmp_path):
    planted = MARKER + archive_part(SAMPLE / "Setup.exe")
    # The control: the same bytes behind the plain program are a payload.
    unsigned = tmp_path / "Unsigned.exe"
    unsigned.write_bytes(INSTALLER.read_bytes() + planted)
    code, run = run_setup(unsigned, f'/UNPACK="{windows(tmp_path / "control")}" /S="1"')
    assert code == 0, run.stdout
    assert (tmp_path / "control" / "Installer" / "Configuration.icf").is_file()

    # Beside it, the files a setup without payload starts from.
    media = tmp_path / "media"
    shutil.copytree(SAMPLE / "payload" / "Installer", media / "Installer")
    setup = media / "Setup.exe"
    cert = sign(INSTALLER, setup, tmp_path)
    plant_in_table(setup, planted)
    assert signature_verifies(setup, cert), "a signer check still accepts the file"

    target = tmp_path / "out"
    target.mkdir()
    code, run = run_setup(setup, f'/UNPACK="{windows(target)}" /S="1"')
    assert "Unpacking failed. Nothing to unpack." in run.stdout, run.stdout
    assert code == 1603
    assert not any(target.iterdir())

