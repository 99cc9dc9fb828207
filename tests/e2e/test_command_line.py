"""The sample setup's command line as administrators type it: option names in
any case, values kept as typed, quoted or not, a folder's trailing backslash
before the closing quote, and the usage text of /? and /HELP."""
import pytest

from conftest import PAYLOAD, run_setup, windows
from wizard_driver import CACHE, PRODUCTS, SETUP, installed_versions, registry_value

MAIN = PRODUCTS["Orbilink"]
PRODUCT_KEY = rf"HKLM\SOFTWARE\Varda Networks\Installer\{MAIN}"



@pytest.mark.parametrize("option", ["/?", "/Help"])
def test_help_prints_the_usage_and_starts_nothing(clean, option):
    code, run = run_setup(SETUP, f'{option} /SILENT="1"', timeout=60)
    assert code == 0, run.stdout
    for text in ("/TARGET=", "/T)", "/SILENT=1", "/UNPACK=", "/MSI_CUSTOM_OPTIONS=", "/FORCEREPAIR", "/HELP",
                 "Exit codes:", "3010", "1602", "1603", "1605", "1610", "1618", "1638"):
        assert text in run.stdout, (text, run.stdout)
    assert not CACHE.exists(), "asking for help created the installation cache"
    assert not installed_versions()


def test_a_target_with_a_trailing_backslash_installs_silently_there(clean, tmp_path):
    # The folder's name keeps its case; the /SILENT after it is read.
    target = f"{windows(tmp_path)}\\Varda Apps\\"
    code, run = run_setup(SETUP, f'/target="{target}" /Silent="1"', timeout=150)
    assert code == 0, run.stdout
    assert (tmp_path / "Varda Apps" / "Orbilink.exe").is_file()
    assert registry_value(PRODUCT_KEY, "TargetFolder") == target
    assert MAIN in installed_versions()


def test_an_unquoted_unpack_folder_is_written_as_typed(tmp_path):
    code, run = run_setup(SETUP, f'/unpack={windows(tmp_path)}\\Unpacked\\Media /S=1', timeout=60)
    assert code == 0, run.stdout
    assert "Unpacking started. Please wait." in run.stdout
    media = tmp_path / "Unpacked" / "Media"
    for relative in ("Installer/Configuration.icf", "Packages/Orbilink/Setup/Orbilink.msi"):
        assert (media / relative).read_bytes() == (PAYLOAD / relative).read_bytes(), relative
