"""The sample written by an author who saves texts as UTF-8: every .icf and
.txt file of its payload rewritten as UTF-8 (with and without the
byte-order mark), packed again as it is and run."""
import shutil

import pytest
from PIL import ImageChops, ImageStat

from conftest import INSTALLER, PAYLOAD, pack, run_setup, windows
from wizard_driver import NEXT, PRODUCTS, SETUP, Wizard, installed, product_key_exists

TEXT_SUFFIXES = {".icf", ".txt"}


def utf8_setup(tmp_path, byte_order_mark):
    """Setup.exe of the sample with its texts as UTF-8, and the payload's
    rewritten files ({relative path: bytes})."""
    payload = tmp_path / "payload"
    shutil.copytree(PAYLOAD, payload)
    rewritten = {}
    for path in sorted(payload.rglob("*")):
        if path.suffix.lower() not in TEXT_SUFFIXES:
            continue
        data = path.read_bytes()
        assert data[:2] == b"\xff\xfe", f"{path} is not the UTF-16 the sample is built with"
        text = data[2:].decode("utf-16-le")
        converted = (b"\xef\xbb\xbf" if byte_order_mark else b"") + text.encode("utf-8")
        path.write_bytes(converted)
        rewritten[path.relative_to(payload).as_posix()] = converted
    assert "Installer/Configuration.icf" in rewritten and "Installer/Graphic/Skin.icf" in rewritten
    assert any(b"\xc3" in data for data in rewritten.values()), "some text beyond ASCII is in the test"
    setup = tmp_path / "Setup.exe"
    packed = pack(INSTALLER, payload, setup)
    assert packed.returncode == 0, packed.stdout + packed.stderr
    return setup, rewritten


@pytest.mark.parametrize("byte_order_mark", [False, True], ids=["utf8", "utf8-bom"])
def test_a_utf8_payload_installs_silently(tmp_path, clean, byte_order_mark):
    setup, rewritten = utf8_setup(tmp_path, byte_order_mark)

    # The packer stores the files byte for byte as the author wrote them.
    unpacked = tmp_path / "unpacked"
    code, completed = run_setup(setup, f'/UNPACK="{windows(unpacked)}" /S="1"', timeout=180)
    assert code == 0, completed.stdout
    for relative, data in rewritten.items():
        assert (unpacked / relative).read_bytes() == data, relative

    code, completed = run_setup(setup, '/SILENT="1"', timeout=240)
    assert code == 0, completed.stdout
    for name in PRODUCTS:
        assert installed(name), name
    assert product_key_exists()


def first_page(program, name):
    wizard = Wizard(program=program)
    try:
        page = wizard.page()
        wizard.hover(page, *NEXT)
        return wizard.shot(name, page)
    finally:
        wizard.close()


def test_the_wizard_shows_the_same_texts_from_utf8(tmp_path, clean):
    setup, _ = utf8_setup(tmp_path, byte_order_mark=False)
    reference = first_page(SETUP, "encoding-utf16-first-page")
    page = first_page(setup, "encoding-utf8-first-page")
    assert page.size == reference.size
    # Pixels that differ noticeably: none but a few from the pointer's glow
    # or a caret; a text drawn from other characters changes hundreds.
    difference = ImageChops.difference(page, reference).convert("L").point(lambda v: 255 if v > 40 else 0)
    changed = ImageStat.Stat(difference).sum[0] / 255
    assert changed < 0.001 * page.size[0] * page.size[1], f"{changed:.0f} pixels differ"
